#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Objects
{
class ARefCounted;
class UString;
} // namespace Objects
namespace Devices
{
class FragmentGraph;
class IRenderItem;
} // namespace Devices

namespace Graphics
{
class AttributeStyleList;
class CacheContainer;
class StyleFragment;
class ItemLODList;

// Per-node cache of realized data, keyed by data type and style id (through
// style lists), style LOD and level of detail 0..15. One item at one LOD is
// stored without any array; richer encodings are grown on demand.
class VYX_GRAPHICS_API AttributeLODList
{
public:
    enum EFormFlags : unsigned short
    {
        eItems = 0x0002,
        eLODMask = 0x0004,
        eLODLists = 0x0006,
        eStylized = 0x0010,
        eTemporary = 0x0100,
    };

    AttributeLODList();
    ~AttributeLODList();
    AttributeLODList(const AttributeLODList&) = delete;
    AttributeLODList& operator=(const AttributeLODList&) = delete;

    static Objects::UString* BaseDataID();
    static Objects::UString* UnstylizedID();
    static Objects::UString* AttachedDataID();

    bool AddCache(Objects::UString* dataType, Objects::UString* styleID, Objects::ARefCounted* item, int lod,
                  bool temporary, unsigned styleLOD);
    void AddCacheContainer(CacheContainer& container, Objects::UString* dataType, Objects::UString* styleID,
                           int lod, unsigned styleLOD);
    bool GetCacheContainer(CacheContainer& container, Objects::UString* dataType, Objects::UString* styleID,
                           int lod, unsigned styleLOD);
    bool GetClosestCacheContainer(CacheContainer& container, Objects::UString* dataType,
                                  Objects::UString* styleID, int lod, unsigned styleLOD);
    bool IsValid(Objects::UString* dataType, Objects::UString* styleID, int lod, unsigned styleLOD);
    void ClearIDs(Objects::UString* dataType, Objects::UString* styleID, int lod, unsigned styleLOD);
    void InvalidateInputData(Objects::UString* dataType, Objects::UString* styleID, int lod,
                             unsigned styleLOD);
    // Destroys every style list whose style id is `styleID` (every one for null);
    // an unstylized list is cleared for null or "Unstylized".
    void RemoveStyleID(Objects::UString* styleID);
    // Destroys every style list whose data type is `dataType` and style LOD
    // `styleLOD`; a compact list is cleared only for ("BaseData", 1), the one
    // entry it stands for.
    void RemoveDataType(Objects::UString* dataType, unsigned styleLOD);
    void ClearTemporary();
    void ClearAll();
    // Drops every entry whose cache id is one the fragment's output feeds
    // (its dependent ids); nothing for null.
    void InvalidateStyleFragment(StyleFragment* fragment);
    // Drops the entries of every style fragment of a graph (nested graphs
    // too): their dependent ids and ids named after the fragment.
    void InvalidateAllStylizedData(Devices::FragmentGraph* graph);

    // Raw state, for callers that inspect the encoding.
    unsigned short LODOrMask() const { return mLOD; }
    unsigned short FormFlags() const { return mFlags; }
    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }
    bool IsStylized() const { return (mFlags & eStylized) != 0; }
    bool IsTemporary() const { return (mFlags & eTemporary) != 0; }
    void IsTemporary(bool on);
    // Style list k of a stylized list (null otherwise or out of range).
    AttributeStyleList* StyleList(int k) const;
    // For an unstylized list in the single form (at most one entry, at one
    // LOD): true, with the entry (null when empty), which every lookup of the
    // list's own data at any LOD answers. False for every other form.
    bool SingleEntry(Objects::ARefCounted*& entry) const
    {
        if (mFlags & (eStylized | eLODLists))
            return false;
        entry = mCount == 1 ? static_cast<Objects::ARefCounted*>(mData) : nullptr;
        return true;
    }
    // Whether the list, in its plain form (neither stylized, nor by LOD, nor
    // temporary), holds `entry` alone.
    bool HoldsOnly(const Objects::ARefCounted* entry) const
    {
        return !(mFlags & (eStylized | eLODLists | eTemporary)) && mCount == 1 && mData == entry;
    }

    // 0 for the list itself, k + 1 for style list k, -1 for none.
    int FindIndex(Objects::UString* dataType, Objects::UString* styleID, unsigned styleLOD, bool create);
    // The list that FindIndex's result designates (null for -1).
    AttributeLODList* ListAt(int index);
    bool Add(Objects::ARefCounted* item, int lod);

protected:
    friend class CacheContainer;
    friend class CachedItemIterator;

    int FindIndex(int lod) const;
    int FindClosestLOD(int lod) const;
    int FindHighestLOD() const;
    bool ClearLODs(int lod);
    bool ConvertToStylized();
    bool ConvertLODsToLists();
    bool ConvertItemsToLists();
    bool ConvertItemToItems(bool sameLOD);
    void Swap(AttributeLODList& other);
    bool GrowArray();
    bool IsLODForm() const { return (mFlags & eLODMask) != 0; }
    void Fill(CacheContainer& container, Objects::UString* dataType, Objects::UString* styleID, int lod);
    int ResolveLOD(int lod) const;
    // Destroys the style lists for which `drop` answers true, keeping the order
    // of the others; with none left the list returns to the empty single form.
    template <class Pred> void RemoveStyleLists(Pred drop, bool keepArray);

    unsigned short mLOD;   // the LOD (single and items forms) or the mask of LODs (LOD forms)
    unsigned short mFlags; // EFormFlags
    int mCount;
    void* mData;
    // Last, so that a derived cache's first field fills the tail.
    int mCapacity;
};

// A view of the entries of one LOD of one list.
class VYX_GRAPHICS_API CacheContainer
{
public:
    CacheContainer() = default;

    Objects::UString* DataType() const { return mDataType; }
    Objects::UString* StyleID() const { return mStyleID; }
    int LOD() const { return mLOD; }
    AttributeLODList* List() const { return mList; }
    int Index() const { return mIndex; }

    int Count() const;
    Objects::ARefCounted* operator[](int i) const;
    bool AddAttribute(Objects::ARefCounted* item);
    void ClearAll();
    bool IsTemporary() const;
    void IsTemporary(bool on);

private:
    friend class AttributeLODList;
    Objects::UString* mDataType = nullptr;
    Objects::UString* mStyleID = nullptr;
    AttributeLODList* mList = nullptr;
    int mLOD = 0;
    int mIndex = 0;
};

// Walks every render item of a cache, style list by style list.
class VYX_GRAPHICS_API CachedItemIterator
{
public:
    CachedItemIterator(AttributeLODList* list, int styleIndex = 0, int lodIndex = 0, int itemIndex = -1);
    Devices::IRenderItem* MoveNext();

private:
    bool NextStyle();
    Objects::ARefCounted* EntryOf(AttributeLODList* list);

    AttributeLODList* mList;
    int mStyleIndex;
    int mLODIndex;
    int mItemIndex;
};
} // namespace Graphics
} // namespace Vyx
