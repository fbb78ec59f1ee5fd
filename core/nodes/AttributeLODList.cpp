/*
 * Stores counted attributes by LOD and, when needed, by data type, style ID and style LOD. A list
 * first holds one item directly, and turns into an array of items, an array with a slot per LOD or
 * an array of item lists when an added entry no longer fits. The first key other than the base
 * pair moves the contents into a style list of their own, and the outer list then holds style
 * lists. The flags decide how the data pointer and LOD field are read, so all three must change
 * together. Containers and iterators are views that read the list through those flags.
 */
#include "core/nodes/AttributeLODList.h"

#include "core/nodes/AttributeStyleList.h"
#include "core/nodes/CacheSupport.h"
#include "core/style/StyleFragment.h"
#include "platform/devices/fragments/FragmentGraph.h"

#include <bit>
#include <cstring>
#include <new>

namespace Vyx
{
namespace Graphics
{
using Objects::ARefCounted;
using Objects::UString;

namespace
{
// Returns null instead of throwing when memory runs out, so a caller can report failure and leave
// its list as it was.
void** NewPointers(int n)
{
    void** p = new (std::nothrow) void*[n];
    if (p)
        std::memset(p, 0, sizeof(void*) * n);
    return p;
}

// Frees the array but not what its slots point to. Arrays are allocated as void*[] whatever they
// hold, so the cast matches the allocation.
void FreePointers(void* p)
{
    delete[] static_cast<void**>(p);
}

// The cast turns a negative LOD into a huge number, so one comparison rejects both ends. The limit
// of 15 matches the 16 bits of the LOD mask.
bool ValidLOD(int lod)
{
    return static_cast<unsigned>(lod) <= 15u;
}
} // namespace

// ---------------------------------------------------------------------------
// Ids

UString* AttributeLODList::BaseDataID()
{
    // IDs are compared by pointer in this code, which relies on interning giving equal text the
    // same string object.
    static UString* id = CacheSupport::Intern(u"BaseData");
    return id;
}

UString* AttributeLODList::UnstylizedID()
{
    static UString* id = CacheSupport::Intern(u"Unstylized");
    return id;
}

UString* AttributeLODList::AttachedDataID()
{
    static UString* id = CacheSupport::Intern(u"Attached");
    return id;
}

// ---------------------------------------------------------------------------
// AttributeLODList

AttributeLODList::AttributeLODList() : mLOD(0), mFlags(0), mCount(0), mData(nullptr), mCapacity(0) {}

AttributeLODList::~AttributeLODList()
{
    ClearAll();
}

void AttributeLODList::IsTemporary(bool on)
{
    if (on)
        mFlags |= eTemporary;
    else
        mFlags &= static_cast<unsigned short>(~eTemporary);
}

AttributeStyleList* AttributeLODList::StyleList(int k) const
{
    if (!IsStylized() || k < 0 || k >= mCount)
        return nullptr;
    return static_cast<AttributeStyleList**>(mData)[k];
}

// Turns a key lookup's result into a list: 0 is this list, k + 1 is style list k, and -1 is none.
// Index 2, for example, reads slot 1.
AttributeLODList* AttributeLODList::ListAt(int index)
{
    if (index == 0)
        return this;
    if (index < 0)
        return nullptr;
    return StyleList(index - 1);
}

// Doubles the room, with at least one slot: a count of 0 gives 1 and a count of 3 gives 6. The old
// array is freed only once the new one exists, so a failure leaves the list intact. Pointers into
// the old array are invalid afterwards.
bool AttributeLODList::GrowArray()
{
    int n = mCount * 2;
    int capacity = n > 1 ? n : 1;
    void** array = NewPointers(capacity);
    if (!array)
        return false;
    if (mData && mCount > 0)
        std::memcpy(array, mData, sizeof(void*) * mCount);
    FreePointers(mData);
    mData = array;
    mCapacity = capacity;
    return true;
}

// Slots are in ascending LOD order, so an entry's position is the number of mask bits below its
// LOD. With LODs 1, 2 and 4 (mask 10110 in binary), LOD 4 keeps the bits 0110 and gets position 2.
// For an absent LOD this is where it would be inserted.
int AttributeLODList::FindIndex(int lod) const
{
    if (lod <= 0)
        return 0;
    unsigned below = lod >= 16 ? 0xFFFFu : ((1u << lod) - 1u);
    return std::popcount(static_cast<unsigned>(mLOD) & below);
}

int AttributeLODList::FindHighestLOD() const
{
    for (int k = 15; k >= 0; --k)
        if (mLOD & (1u << k))
            return k;
    // An empty mask answers 15, the same as a list whose highest LOD is 15.
    return 15;
}

// Searches outward from the wanted LOD and tries the higher neighbour first, so with LODs 1 and 3
// stored a request for 2 gives 3. A negative LOD asks for the highest one. Outside the mask forms
// the list has a single LOD, which is the answer whatever was asked.
int AttributeLODList::FindClosestLOD(int lod) const
{
    if (!IsLODForm())
        return mLOD;
    // A mask form can be empty after its last LOD was cleared. The wanted LOD is then returned
    // although nothing is stored there.
    if (mLOD == 0)
        return lod < 0 ? 15 : lod;
    if (lod < 0)
        return FindHighestLOD();
    for (int d = 0; lod - d >= 0 || lod + d <= 15; ++d)
    {
        int up = lod + d;
        if (up <= 15 && (mLOD & (1u << up)))
            return up;
        int down = lod - d;
        if (d != 0 && down >= 0 && down <= 15 && (mLOD & (1u << down)))
            return down;
    }
    return lod;
}

// Moves the directly held item into slot 0 of an array, along with its reference. For the same LOD
// the field stays a number; otherwise it becomes a mask, so LOD 3 turns into 8.
bool AttributeLODList::ConvertItemToItems(bool sameLOD)
{
    void** array = NewPointers(2);
    if (!array)
        return false;
    array[0] = mData;
    mData = array;
    mCapacity = 2;
    if (sameLOD)
    {
        mFlags |= eItems;
    }
    else
    {
        mFlags |= eLODMask;
        mLOD = static_cast<unsigned short>(1u << mLOD);
    }
    return true;
}

// Gathers the items, which share one LOD, into one item list in slot 0, to make room for a second
// LOD. Both allocations come before any change, so a failure here leaves the old form in place.
bool AttributeLODList::ConvertItemsToLists()
{
    ItemLODList* list = CacheSupport::NewItemList(mCount);
    void** array = NewPointers(2);
    if (!list || !array)
    {
        CacheSupport::DestroyItemList(list);
        FreePointers(array);
        return false;
    }
    ARefCounted** items = static_cast<ARefCounted**>(mData);
    // Each item is added before it is released, so its count does not drop to zero on the way.
    for (int i = 0; i < mCount; ++i)
    {
        CacheSupport::AddToItemList(list, items[i]); // the list takes its reference
        items[i]->ReleaseRef();                      // and the array gives its own up
    }
    FreePointers(mData);
    array[0] = list;
    mData = array;
    mCapacity = 2;
    mCount = 1;
    mLOD = static_cast<unsigned short>(1u << mLOD);
    mFlags = static_cast<unsigned short>((mFlags & ~eLODLists) | eLODLists);
    return true;
}

// Wraps each LOD's single item in a list of its own. The mask and slot order stay valid, so the
// existing array is reused in place.
bool AttributeLODList::ConvertLODsToLists()
{
    void** array = static_cast<void**>(mData);
    ItemLODList** made = reinterpret_cast<ItemLODList**>(NewPointers(mCount > 0 ? mCount : 1));
    if (!made)
        return false;
    // All the lists are made before a slot is overwritten; otherwise a failure halfway would leave
    // items and lists mixed in one array.
    for (int i = 0; i < mCount; ++i)
    {
        made[i] = CacheSupport::NewItemList(1);
        if (!made[i])
        {
            for (int j = 0; j < i; ++j)
                CacheSupport::DestroyItemList(made[j]);
            FreePointers(made);
            return false;
        }
    }
    for (int i = 0; i < mCount; ++i)
    {
        ARefCounted* item = static_cast<ARefCounted*>(array[i]);
        CacheSupport::AddToItemList(made[i], item);
        item->ReleaseRef();
        array[i] = made[i];
    }
    FreePointers(made);
    mCapacity = mCount;
    mFlags |= eLODLists;
    return true;
}

// Adds a reference to the item at one LOD, first changing the form if the item does not fit the
// present one. Items A and B at LOD 2 followed by C at LOD 4 become two item lists with mask 10100
// in binary, A and B in slot 0 and C in slot 1. A stylized list refuses items, since they belong
// in its style lists.
bool AttributeLODList::Add(ARefCounted* item, int lod)
{
    if (IsStylized() || !item || !ValidLOD(lod))
        return false;
    unsigned form = mFlags & eLODLists;
    if (form == 0 && mCount == 1)
    {
        if (!ConvertItemToItems(lod == mLOD))
            return false;
    }
    else if (form == eItems && lod != mLOD)
    {
        if (!ConvertItemsToLists())
            return false;
    }
    else if (form == eLODMask && (mLOD & (1u << lod)))
    {
        if (!ConvertLODsToLists())
            return false;
    }

    unsigned bit = 1u << lod;
    // The flags are read again because a conversion above may have changed the form.
    switch (mFlags & eLODLists)
    {
    case 0:
        // The pointer is the item itself here, not an array, so a single entry needs no
        // allocation.
        mData = item;
        item->AddRef();
        mCount = 1;
        mLOD = static_cast<unsigned short>(lod);
        return true;
    case eItems:
        if (mCount >= mCapacity && !GrowArray())
            return false;
        static_cast<ARefCounted**>(mData)[mCount++] = item;
        item->AddRef();
        return true;
    case eLODMask:
    {
        if (mCount >= mCapacity && !GrowArray())
            return false;
        int pos = FindIndex(lod);
        void** array = static_cast<void**>(mData);
        // Higher LODs move up one slot to keep the order. Adding LOD 3 to LODs 2 and 4 gives
        // position 1 and shifts LOD 4 to slot 2. The capacity check above guarantees the free slot
        // this needs.
        std::memmove(array + pos + 1, array + pos, sizeof(void*) * (mCount - pos));
        array[pos] = item;
        item->AddRef();
        mLOD = static_cast<unsigned short>(mLOD | bit);
        ++mCount;
        return true;
    }
    default: // a list per LOD
    {
        int pos = FindIndex(lod);
        if (!(mLOD & bit))
        {
            if (mCount >= mCapacity && !GrowArray())
                return false;
            // The list is made before the slots shift, so on failure the mask and the array still
            // agree.
            ItemLODList* list = CacheSupport::NewItemList(0);
            if (!list)
                return false;
            void** array = static_cast<void**>(mData);
            std::memmove(array + pos + 1, array + pos, sizeof(void*) * (mCount - pos));
            array[pos] = list;
            mLOD = static_cast<unsigned short>(mLOD | bit);
            ++mCount;
        }
        return CacheSupport::AddToItemList(static_cast<ItemLODList**>(mData)[pos], item);
    }
    }
}

// Hands the present contents, with their form and flags, to a base style list with style LOD 1,
// which becomes slot 0. No reference counts change, because ownership of the data pointer moves as
// a whole. An empty list just gets an empty array.
bool AttributeLODList::ConvertToStylized()
{
    if (mCount > 0)
    {
        AttributeStyleList* base = AttributeStyleList::New(BaseDataID(), UnstylizedID(), 1);
        void** array = NewPointers(2);
        if (!base || !array)
        {
            AttributeStyleList::Destroy(base);
            FreePointers(array);
            return false;
        }
        base->mLOD = mLOD;
        base->mFlags = mFlags;
        base->mCount = mCount;
        base->mCapacity = mCapacity;
        base->mData = mData;
        array[0] = base;
        mData = array;
        mCapacity = 2;
        mCount = 1;
    }
    else
    {
        void** array = NewPointers(1);
        if (!array)
            return false;
        if (mFlags & eLODLists)
            FreePointers(mData); // an emptied array form
        mData = array;
        mCapacity = 1;
        mCount = 0;
    }
    // The outer list keeps neither a LOD nor the temporary flag; from here on both belong to the
    // style lists.
    mLOD = 0;
    mFlags = eStylized;
    return true;
}

// Finds the list for a key as an index for ListAt, and with create set makes it if absent.
// Creating a key other than the base pair converts a compact list first: the old contents take
// index 1 and the new list index 2. Returns -1 when the key is absent or memory runs out.
int AttributeLODList::FindIndex(UString* dataType, UString* styleID, unsigned styleLOD, bool create)
{
    if (!styleID)
        styleID = UnstylizedID();
    if (!IsStylized())
    {
        // The compact form answers for the base pair without looking at the style LOD.
        if (dataType == BaseDataID() && styleID == UnstylizedID())
            return 0;
        if (!create || !ConvertToStylized())
            return -1;
    }
    AttributeStyleList** lists = static_cast<AttributeStyleList**>(mData);
    for (int k = 0; k < mCount; ++k)
        if (lists[k]->DataType() == dataType && lists[k]->StyleID() == styleID &&
            lists[k]->StyleLOD() == styleLOD)
            return k + 1;
    if (!create)
        return -1;
    AttributeStyleList* list = AttributeStyleList::New(dataType, styleID, styleLOD);
    if (!list)
        return -1;
    if (mCount >= mCapacity && !GrowArray())
    {
        AttributeStyleList::Destroy(list);
        return -1;
    }
    // The member is read again because growing replaces the array that the local pointer refers
    // to.
    static_cast<AttributeStyleList**>(mData)[mCount++] = list;
    return mCount;
}

// Replaces a negative LOD with the highest stored one, or with the single LOD of a form without a
// mask.
int AttributeLODList::ResolveLOD(int lod) const
{
    if (lod >= 0)
        return lod;
    return IsLODForm() ? FindHighestLOD() : mLOD;
}

// The stored position is right only until a lower LOD is added or removed, or the form changes.
void AttributeLODList::Fill(CacheContainer& container, UString* dataType, UString* styleID, int lod)
{
    container.mDataType = dataType;
    container.mStyleID = styleID;
    container.mList = this;
    container.mLOD = lod;
    container.mIndex = IsLODForm() ? FindIndex(lod) : 0;
}

// Looks up an exact key and LOD without creating anything, and leaves the container untouched on
// failure. Success does not promise entries: an empty compact list still answers for LOD 0, and
// the container then counts 0.
bool AttributeLODList::GetCacheContainer(CacheContainer& container, UString* dataType, UString* styleID,
                                         int lod, unsigned styleLOD)
{
    UString* sid = styleID ? styleID : UnstylizedID();
    AttributeLODList* list = nullptr;
    if (IsStylized())
    {
        list = ListAt(FindIndex(dataType, sid, styleLOD, false));
        if (!list)
            return false;
    }
    else
    {
        if (dataType != BaseDataID() || sid != UnstylizedID())
            return false;
        list = this;
    }
    if (lod >= 0)
    {
        if (list->IsLODForm() ? (!ValidLOD(lod) || !(list->mLOD & (1u << lod))) : lod != list->mLOD)
            return false;
    }
    else
    {
        lod = list->ResolveLOD(lod);
    }
    list->Fill(container, dataType, styleID, lod);
    return true;
}

// Creates the list for the key if needed, but adds no entry and no mask bit for the LOD. That
// happens when an attribute is added through the container. If no list can be made, the container
// is left as it was.
void AttributeLODList::AddCacheContainer(CacheContainer& container, UString* dataType, UString* styleID,
                                         int lod, unsigned styleLOD)
{
    AttributeLODList* list = ListAt(FindIndex(dataType, styleID, styleLOD, true));
    if (!list)
        return;
    list->Fill(container, dataType, styleID, list->ResolveLOD(lod));
}

bool AttributeLODList::GetClosestCacheContainer(CacheContainer& container, UString* dataType,
                                                UString* styleID, int lod, unsigned styleLOD)
{
    AttributeLODList* list = nullptr;
    int found = lod;
    if (!IsStylized())
    {
        if (dataType != BaseDataID() || styleID != UnstylizedID())
            return false;
        list = this;
        found = FindClosestLOD(lod);
    }
    else if (styleLOD == 0)
    {
        // Style LOD 0 stands for any style LOD here, so all lists with this type and style
        // compete. The nearest LOD wins, then the lower style LOD: for LOD 3, candidates at LOD 2
        // with style LOD 4 and at LOD 4 with style LOD 1 tie at distance 1, and the second is
        // chosen.
        AttributeStyleList* best = nullptr;
        int bestDistance = 99999;
        AttributeStyleList** lists = static_cast<AttributeStyleList**>(mData);
        for (int k = 0; k < mCount; ++k)
        {
            AttributeStyleList* candidate = lists[k];
            if (candidate->DataType() != dataType || candidate->StyleID() != styleID)
                continue;
            int closest = candidate->FindClosestLOD(lod);
            int distance = closest > lod ? closest - lod : lod - closest;
            if (!best || distance < bestDistance ||
                (distance == bestDistance && candidate->StyleLOD() < best->StyleLOD()))
            {
                best = candidate;
                bestDistance = distance;
                found = closest;
            }
        }
        if (!best)
            return false;
        list = best;
    }
    else
    {
        list = ListAt(FindIndex(dataType, styleID ? styleID : UnstylizedID(), styleLOD, false));
        if (!list)
            return false;
        found = list->FindClosestLOD(lod);
    }
    list->Fill(container, dataType, styleID, found);
    return true;
}

// A negative LOD asks only whether the key has a list, not which LODs it holds.
bool AttributeLODList::IsValid(UString* dataType, UString* styleID, int lod, unsigned styleLOD)
{
    UString* sid = styleID ? styleID : UnstylizedID();
    AttributeLODList* list = nullptr;
    if (IsStylized())
    {
        list = ListAt(FindIndex(dataType, sid, styleLOD, false));
        if (!list)
            return false;
    }
    else
    {
        if (dataType != BaseDataID() || sid != UnstylizedID() || mCount == 0)
            return false;
        list = this;
    }
    if (lod < 0)
        return true;
    if (list->IsLODForm())
        return ValidLOD(lod) && (list->mLOD & (1u << lod)) != 0;
    return lod == list->mLOD;
}

// The list is found or created before the item and LOD are checked, so a rejected item can leave a
// new empty list behind. A negative LOD is rejected, not resolved.
bool AttributeLODList::AddCache(UString* dataType, UString* styleID, ARefCounted* item, int lod,
                                bool temporary, unsigned styleLOD)
{
    AttributeLODList* list = ListAt(FindIndex(dataType, styleID, styleLOD, true));
    if (!list)
        return false;
    // The flag belongs to the whole list, so entries added earlier under the same key become
    // temporary too.
    if (temporary)
        list->mFlags |= eTemporary;
    return list->Add(item, lod);
}

// Returns whether the list should be kept; false means it was emptied completely and its owner may
// drop it. A mask form returns true even when its last LOD goes, and keeps its array for later
// entries.
bool AttributeLODList::ClearLODs(int lod)
{
    if (lod == -1)
    {
        ClearAll();
        return false;
    }
    if (IsLODForm())
    {
        if (ValidLOD(lod) && (mLOD & (1u << lod)))
        {
            int pos = FindIndex(lod);
            void** array = static_cast<void**>(mData);
            if ((mFlags & eLODLists) == eLODLists)
                CacheSupport::DestroyItemList(static_cast<ItemLODList*>(array[pos]));
            else
                static_cast<ARefCounted*>(array[pos])->ReleaseRef();
            // Closes the gap so that positions again match the mask. Removing LOD 2 from LODs 1, 2
            // and 4 moves LOD 4 from slot 2 to slot 1.
            std::memmove(array + pos, array + pos + 1, sizeof(void*) * (mCount - pos - 1));
            array[mCount - 1] = nullptr;
            mLOD = static_cast<unsigned short>(mLOD & ~(1u << lod));
            --mCount;
        }
        return true;
    }
    if (lod == mLOD)
    {
        ClearAll();
        return false;
    }
    return true;
}

// Destroys the lists the predicate picks and packs the others to the front in their old order. The
// predicate runs once per list and may itself change the list it is given.
template <class Pred> void AttributeLODList::RemoveStyleLists(Pred drop, bool keepArray)
{
    if (!IsStylized())
        return;
    AttributeStyleList** lists = static_cast<AttributeStyleList**>(mData);
    int kept = 0;
    for (int k = 0; k < mCount; ++k)
    {
        AttributeStyleList* list = lists[k];
        if (drop(list))
            AttributeStyleList::Destroy(list);
        else
            lists[kept++] = list;
    }
    for (int k = kept; k < mCount; ++k)
        lists[k] = nullptr;
    mCount = kept;
    // With nothing left, the list returns to the empty compact form, unless the caller wants to
    // keep the stylized form and its array for refilling.
    if (kept == 0 && !keepArray)
    {
        FreePointers(mData);
        mData = nullptr;
        mCapacity = 0;
        mFlags = 0;
        mLOD = 0;
    }
}

// A null type, a null style or style LOD 0 matches anything, and LOD -1 means all LODs.
void AttributeLODList::ClearIDs(UString* dataType, UString* styleID, int lod, unsigned styleLOD)
{
    if (!IsStylized())
    {
        if ((!dataType || dataType == BaseDataID()) && (!styleID || styleID == UnstylizedID()))
            ClearLODs(lod);
        return;
    }
    RemoveStyleLists(
        [&](AttributeStyleList* list)
        {
            bool match = (!dataType || list->DataType() == dataType) &&
                         (!styleID || list->StyleID() == styleID) &&
                         (styleLOD == 0 || list->StyleLOD() == styleLOD);
            if (!match)
                return false;
            // For LOD -1 the list is dropped outright. Otherwise only that LOD is cleared, and the
            // list goes if this emptied it: one holding just LOD 2 is dropped for LOD 2 and kept
            // for LOD 3.
            return !(lod != -1 && list->ClearLODs(lod));
        },
        false);
}

void AttributeLODList::InvalidateInputData(UString* dataType, UString* styleID, int lod, unsigned styleLOD)
{
    // Without a full key the LOD is ignored, and all LODs of the matching lists go.
    if (!dataType || !styleID)
        ClearIDs(dataType, styleID, -1, styleLOD);
    else
        ClearIDs(dataType, styleID, lod, styleLOD);
}

// A null style removes the lists of every style, including the unstylized base data.
void AttributeLODList::RemoveStyleID(UString* styleID)
{
    if (IsStylized())
        RemoveStyleLists([&](AttributeStyleList* list) { return !styleID || list->StyleID() == styleID; },
                         false);
    else if (!styleID || styleID == UnstylizedID())
        ClearAll();
}

void AttributeLODList::InvalidateStyleFragment(StyleFragment* fragment)
{
    if (!fragment)
        return;
    for (UString* id : fragment->GetDependentCacheIDs())
        RemoveStyleID(id);
}

// Removes the data of each style fragment in the graph, both under its dependent cache IDs and
// under its own name, and descends into fragments that are graphs themselves. A fragment that
// returns this same graph is skipped, as it would recurse without end.
void AttributeLODList::InvalidateAllStylizedData(Devices::FragmentGraph* graph)
{
    if (!graph)
        return;
    for (int i = 0; i < graph->FragmentCount(); ++i)
    {
        Devices::AFragment* f = graph->Fragment(i);
        if (StyleFragment* style = StyleFragment::Of(f))
        {
            InvalidateStyleFragment(style);
            // The test matters because a null name would remove every style.
            if (style->Name())
                RemoveStyleID(style->Name());
        }
        else if (f)
            if (auto* nested =
                    static_cast<Devices::FragmentGraph*>(f->GetInterface(Devices::FragmentGraph::InterfaceID())))
                if (nested != graph)
                    InvalidateAllStylizedData(nested);
    }
}

void AttributeLODList::RemoveDataType(UString* dataType, unsigned styleLOD)
{
    if (IsStylized())
        RemoveStyleLists([&](AttributeStyleList* list)
                         { return list->DataType() == dataType && list->StyleLOD() == styleLOD; },
                         false);
    else if (dataType == BaseDataID() && styleLOD == 1)
        ClearAll(); // the compact form holds nothing but ("BaseData", "Unstylized", 1)
}

void AttributeLODList::ClearTemporary()
{
    if (!IsStylized())
    {
        if (IsTemporary())
            ClearAll();
        return;
    }
    // The array is kept even when no list remains, so adding style lists again can reuse its
    // slots.
    RemoveStyleLists([](AttributeStyleList* list) { return list->IsTemporary(); }, true);
}

// Releases whatever the present form owns and returns to the empty compact form. The reset makes a
// second call harmless, which matters because a derived destructor may call this before the base
// destructor does.
void AttributeLODList::ClearAll()
{
    void** array = static_cast<void**>(mData);
    if (IsStylized())
    {
        for (int i = mCount - 1; i >= 0; --i)
            AttributeStyleList::Destroy(static_cast<AttributeStyleList*>(array[i]));
        FreePointers(array);
    }
    else if ((mFlags & eLODLists) == eLODLists)
    {
        for (int i = mCount - 1; i >= 0; --i)
            CacheSupport::DestroyItemList(static_cast<ItemLODList*>(array[i]));
        FreePointers(array);
    }
    else if (mFlags & eLODLists)
    {
        // One item per slot is common to the same-LOD array and the mask form, so both are
        // released here.
        for (int i = mCount - 1; i >= 0; --i)
            static_cast<ARefCounted*>(array[i])->ReleaseRef();
        FreePointers(array);
    }
    else if (mCount == 1 && mData)
    {
        static_cast<ARefCounted*>(mData)->ReleaseRef();
    }
    mLOD = 0;
    mFlags = 0;
    mCount = 0;
    mCapacity = 0;
    mData = nullptr;
}

// Exchanges ownership of the contents without touching a reference count, so it cannot fail for
// lack of memory.
void AttributeLODList::Swap(AttributeLODList& other)
{
    std::swap(mLOD, other.mLOD);
    std::swap(mFlags, other.mFlags);
    std::swap(mCount, other.mCount);
    std::swap(mCapacity, other.mCapacity);
    std::swap(mData, other.mData);
}

// ---------------------------------------------------------------------------
// CacheContainer

int CacheContainer::Count() const
{
    if (!mList)
        return 0;
    const AttributeLODList& list = *mList;
    unsigned form = list.mFlags & AttributeLODList::eLODLists;
    if (form == AttributeLODList::eLODMask)
        return ValidLOD(mLOD) && (list.mLOD & (1u << mLOD)) ? 1 : 0;
    if (form == AttributeLODList::eLODLists)
    {
        if (ValidLOD(mLOD) && (list.mLOD & (1u << mLOD)) && mIndex >= 0 && mIndex < list.mCount)
            return CacheSupport::ItemListCount(static_cast<ItemLODList**>(list.mData)[mIndex]);
        return 0;
    }
    // These forms hold a single LOD, so a container for another LOD counts nothing.
    return mLOD == list.mLOD ? list.mCount : 0;
}

ARefCounted* CacheContainer::operator[](int i) const
{
    if (!mList)
        return nullptr;
    const AttributeLODList& list = *mList;
    unsigned form = list.mFlags & AttributeLODList::eLODLists;
    // This bit is meaningful only in the two mask forms; in the others the LOD field is a plain
    // number and the result goes unused.
    bool present = ValidLOD(mLOD) && (list.mLOD & (1u << mLOD));
    switch (form)
    {
    case AttributeLODList::eLODMask:
        return present && i == 0 ? static_cast<ARefCounted**>(list.mData)[mIndex] : nullptr;
    case AttributeLODList::eLODLists:
    {
        if (!present)
            return nullptr;
        ItemLODList* items = static_cast<ItemLODList**>(list.mData)[mIndex];
        return i >= 0 && i < CacheSupport::ItemListCount(items) ? CacheSupport::ItemListAt(items, i)
                                                                : nullptr;
    }
    case AttributeLODList::eItems:
        return i >= 0 && i < list.mCount ? static_cast<ARefCounted**>(list.mData)[i] : nullptr;
    default:
        return i == 0 && list.mCount == 1 ? static_cast<ARefCounted*>(list.mData) : nullptr;
    }
}

bool CacheContainer::AddAttribute(ARefCounted* item)
{
    if (!mList)
        return false;
    bool added = mList->Add(item, mLOD);
    // Adding can change the form or shift the slots, so the position is looked up again. If the
    // list held one item at LOD 2 and this container is for LOD 4, its index goes from 0 to 1.
    if (mList->IsLODForm())
        mIndex = mList->FindIndex(mLOD);
    return added;
}

void CacheContainer::ClearAll()
{
    // Clears only the container's LOD; other LODs in the same list stay.
    if (mList)
        mList->ClearLODs(mLOD);
}

bool CacheContainer::IsTemporary() const
{
    return mList && mList->IsTemporary();
}

void CacheContainer::IsTemporary(bool on)
{
    // Marks the whole list, not just this container's LOD.
    if (mList)
        mList->IsTemporary(on);
}

// ---------------------------------------------------------------------------
// CachedItemIterator

CachedItemIterator::CachedItemIterator(AttributeLODList* list, int styleIndex, int lodIndex, int itemIndex)
    : mList(list), mStyleIndex(styleIndex), mLODIndex(lodIndex), mItemIndex(itemIndex)
{
}

// Rewinds the LOD and item positions for the next style list. The style index advances even for a
// compact list, and that is what later tells MoveNext that the compact list is finished.
bool CachedItemIterator::NextStyle()
{
    ++mStyleIndex;
    mLODIndex = 0;
    mItemIndex = -1;
    return mList && mList->IsStylized() && mStyleIndex < mList->mCount;
}

// Advances to the next entry of one list, or returns null at its end. The item index names the
// entry returned last, so -1 means none yet. With A and B at the first LOD and C at the second,
// the LOD and item indexes go (0, 0), (0, 1), (1, 0).
ARefCounted* CachedItemIterator::EntryOf(AttributeLODList* list)
{
    unsigned form = list->mFlags & AttributeLODList::eLODLists;
    if (form == 0)
    {
        if (mItemIndex < 0 && list->mCount == 1)
        {
            mItemIndex = 0;
            return static_cast<ARefCounted*>(list->mData);
        }
        return nullptr;
    }
    if (form != AttributeLODList::eLODLists)
    {
        if (mItemIndex + 1 < list->mCount)
            return static_cast<ARefCounted**>(list->mData)[++mItemIndex];
        // Parking the index at the count keeps later calls at the end.
        mItemIndex = list->mCount;
        return nullptr;
    }
    // The loop passes over empty item lists instead of ending at the first one.
    while (mLODIndex < list->mCount)
    {
        ItemLODList* items = static_cast<ItemLODList**>(list->mData)[mLODIndex];
        if (mItemIndex + 1 < CacheSupport::ItemListCount(items))
            return CacheSupport::ItemListAt(items, ++mItemIndex);
        ++mLODIndex;
        mItemIndex = -1;
    }
    return nullptr;
}

// Walks all style lists in order, or the one compact list, and returns null at the end. The list
// must outlive the iterator and should not change during the walk, because only indexes are
// remembered.
Devices::IRenderItem* CachedItemIterator::MoveNext()
{
    if (!mList)
        return nullptr;
    for (;;)
    {
        AttributeLODList* list = mList;
        if (mList->IsStylized())
        {
            list = mList->StyleList(mStyleIndex);
            if (!list)
                return nullptr;
        }
        else if (mStyleIndex != 0)
        {
            return nullptr;
        }
        ARefCounted* entry = EntryOf(list);
        if (!entry)
        {
            if (!NextStyle())
                return nullptr;
            continue;
        }
        // Entries that are not render items are skipped, so null from here means the end of the
        // walk.
        if (Devices::IRenderItem* item = CacheSupport::AsRenderItem(entry))
            return item;
    }
}
} // namespace Graphics
} // namespace Vyx
