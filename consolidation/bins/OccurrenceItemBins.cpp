/*
 * Files bins by key into a bundle list and an unbundle list, keeps both repaired and sorted,
 * merges their contents and draws the merged items. Bins enter through Add and are merged by
 * Consolidate, which with multi-draw on first moves bundle bins into batches or a separate list.
 * FlushBundleItems then repairs, sorts and collects before it records or replays the draws. A
 * recorded bundle stands for one content and order of the bundle list, so adding, dropping or
 * changing a bundle bin discards it.
 */
#include "consolidation/bins/OccurrenceItemBins.h"

#include <algorithm>

#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/bins/UnbundleItemIterator.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/model/IDelete.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// From this many collected items on, the bundle bins are worth a bundle.
constexpr int kBundleItemThreshold = 20;

Objects::UString* LODEffectInstanceID()
{
    // The string is interned once, on the first call, and the same pointer serves each later
    // lookup.
    static Objects::UString* const id = Objects::Intern(u"LODEffectInstance");
    return id;
}

Objects::UString* LayeredEffectInstanceID()
{
    static Objects::UString* const id = Objects::Intern(u"LayeredEffectInstance");
    return id;
}

bool HasLODTexture(const Devices::EffectInstance& effect)
{
    bool found = false;
    effect.ForEachTexture(
        [&found](Devices::TextureInstance* texture)
        {
            if (texture && texture->TheTexture() && texture->TheTexture()->AsLODTexture())
                found = true;
        });
    return found;
}

// Three-way comparison that needs only operator<. With bools false sorts before true, so Order(a
// != nullptr, b != nullptr) is -1 when only a is null, which puts missing values first.
template <class T> int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The instance by which a key's bin sorts: the local instance of its nested
// effect data when it has one.
Devices::EffectInstance* SortInstance(BaseBucketKey* key)
{
    Devices::EffectInstance* e = key ? key->EffectInst() : nullptr;
    if (Devices::EffectInstance* local = Devices::NestedEffectData::LocalInstance(e))
        return local;
    return e;
}

// The device effect's sort key: its identity.
uintptr_t EffectSortKey(Devices::EffectInstance* e)
{
    // The address serves as a number, so bins that share an effect end up side by side; the order
    // between different effects has no meaning and may differ from run to run. The instance must
    // not be null here.
    return reinterpret_cast<uintptr_t>(e->Effect());
}

void DropAt(UnorderedListOfBins& list, int i)
{
    list.RemoveAt(i);
}
} // namespace

OccurrenceItemBins::OccurrenceItemBins(const OccurrenceItemBins& other)
    : mBundleBins(other.mBundleBins), mUnbundleBins(other.mUnbundleBins),
      mNonMultiDrawBins(other.mNonMultiDrawBins), mWorld(other.mWorld),
      mBundleBinsSorted(other.mBundleBinsSorted), mUnbundleBinsSorted(other.mUnbundleBinsSorted),
      mThirdFlag(other.mThirdFlag), mEnableMultiDraw(other.mEnableMultiDraw)
{
}

OccurrenceItemBins& OccurrenceItemBins::operator=(const OccurrenceItemBins& other)
{
    // Assigning an object to itself must return before the bundle is discarded, or it would lose a
    // recording that is still valid.
    if (this == &other)
        return *this;
    // The recorded bundle is this object's own; a copy records its own.
    DiscardBundle();
    mBundleBins = other.mBundleBins;
    mUnbundleBins = other.mUnbundleBins;
    mNonMultiDrawBins = other.mNonMultiDrawBins;
    mWorld = other.mWorld;
    mBundleBinsSorted = other.mBundleBinsSorted;
    mUnbundleBinsSorted = other.mUnbundleBinsSorted;
    mThirdFlag = other.mThirdFlag;
    mEnableMultiDraw = other.mEnableMultiDraw;
    return *this;
}

OccurrenceItemBins::~OccurrenceItemBins()
{
    DiscardBundle();
}

AOccurrenceItemBin* OccurrenceItemBins::operator[](int i) const
{
    // Indices run on from one list into the other: with 3 bundle bins, index 2 is the last of them
    // and index 4 is unbundle bin 1. The index is not checked against Count().
    const int bundles = mBundleBins.Count();
    return i < bundles ? mBundleBins[i] : mUnbundleBins[i - bundles];
}

// A key qualifies only with an effect instance that uses no LOD texture and is neither of the two
// special instance kinds, and with no style graph and no instancing key. Add and Find both choose
// their list by this test, so a key whose answer changed after filing would be looked up in the
// other list.
bool OccurrenceItemBins::IsBundleBin(BaseBucketKey& key)
{
    Devices::EffectInstance* effect = key.EffectInst();
    if (!effect || HasLODTexture(*effect))
        return false;
    if (effect->GetInterface(LODEffectInstanceID()) || effect->GetInterface(LayeredEffectInstanceID()))
        return false;
    return !key.StyleGraph() && !key.InstancingKey();
}

AOccurrenceItemBin* OccurrenceItemBins::Find(const UnorderedListOfBins& list, BaseBucketKey& key)
{
    for (int i = 0; i < list.Count(); ++i)
    {
        AOccurrenceItemBin* bin = list[i];
        if (bin && bin->Key() && bin->Key()->MatchKey(&key))
            return bin;
    }
    return nullptr;
}

AOccurrenceItemBin* OccurrenceItemBins::FindMultiDrawMatch(const UnorderedListOfBins& list,
                                                           BaseBucketKey& key)
{
    for (int i = 0; i < list.Count(); ++i)
    {
        AOccurrenceItemBin* bin = list[i];
        if (bin && bin->Key() && bin->Key()->MultiDrawMatch(&key))
            return bin;
    }
    return nullptr;
}

AOccurrenceItemBin* OccurrenceItemBins::Find(BaseBucketKey& key)
{
    return Find(IsBundleBin(key) ? mBundleBins : mUnbundleBins, key);
}

// A null bin is ignored, and a bin without a key goes to the unbundle list. The sorted flag is
// cleared only when the list really took the bin, so a refused one causes no new sort.
void OccurrenceItemBins::Add(AOccurrenceItemBin* bin)
{
    if (!bin)
        return;
    BaseBucketKey* key = bin->Key();
    if (key && IsBundleBin(*key))
    {
        DiscardBundle();
        if (mBundleBins.Add(bin))
            mBundleBinsSorted = false;
        return;
    }
    if (mUnbundleBins.Add(bin))
        mUnbundleBinsSorted = false;
}

void OccurrenceItemBins::Clear()
{
    DiscardBundle();
    mBundleBins.Clear();
    mUnbundleBins.Clear();
}

void OccurrenceItemBins::DiscardBundle()
{
    if (mBundle)
    {
        // The member is cleared before the delete, so nothing that runs during the delete can
        // reach the dying bundle through this object.
        Objects::IDelete* bundle = mBundle;
        mBundle = nullptr;
        bundle->Delete();
    }
}

void OccurrenceItemBins::MakeEmpty()
{
    DiscardBundle();
    for (int i = mUnbundleBins.Count() - 1; i >= 0; --i)
        mUnbundleBins[i]->MakeEmpty();
    mUnbundleBins.Clear();
    for (int i = mBundleBins.Count() - 1; i >= 0; --i)
        mBundleBins[i]->MakeEmpty();
    mBundleBins.Clear();
}

bool OccurrenceItemBins::UpdateList(UnorderedListOfBins& list, bool& dropped)
{
    bool changed = false;
    // Walking from the end keeps the indices still to be visited valid when a bin is removed.
    for (int i = list.Count() - 1; i >= 0; --i)
    {
        AOccurrenceItemBin* bin = list[i];
        // The update comes before the emptiness test, because the repair itself can take the last
        // items out of a bin.
        if (bin->UpdateConsolidation())
            changed = true;
        if (bin->IsEmpty())
        {
            DropAt(list, i);
            dropped = true;
        }
    }
    return changed;
}

void OccurrenceItemBins::UpdateConsolidation()
{
    bool dropped = false;
    // Batches made while multi-draw was on are repaired also once it is off:
    // they are still drawn.
    (void)mBatches.UpdateConsolidation();
    (void)UpdateList(mNonMultiDrawBins, dropped);
    // Drops from the list of bins left out of the batches say nothing about the two main lists, so
    // the flag starts afresh for each of them.
    dropped = false;
    if (UpdateList(mBundleBins, dropped))
        DiscardBundle();
    if (dropped)
    {
        // A removal may disturb the order of the list, and the recorded bundle would still draw
        // the bin that went, so both are given up.
        mBundleBinsSorted = false;
        DiscardBundle();
    }
    dropped = false;
    (void)UpdateList(mUnbundleBins, dropped);
    if (dropped)
        mUnbundleBinsSorted = false;
}

// Criteria are tried in turn and the first difference decides: presence of an effect instance,
// device effect, value object, then vertex format. A null bin or a bin without a key counts as
// having none of these, so two such bins compare as 0.
int OccurrenceItemBins::CompareBins(AOccurrenceItemBin* a, AOccurrenceItemBin* b)
{
    BaseBucketKey* ka = a ? a->Key() : nullptr;
    BaseBucketKey* kb = b ? b->Key() : nullptr;
    // Bins without an effect instance go first, the others by their device
    // effect.
    Devices::EffectInstance* ea = SortInstance(ka);
    Devices::EffectInstance* eb = SortInstance(kb);
    if (int c = Order(ea != nullptr, eb != nullptr))
        return c;
    if (ea && eb)
        if (int c = Order(EffectSortKey(ea), EffectSortKey(eb)))
            return c;
    // Then by the value objects of the key instances themselves, none first.
    Devices::EffectInstance* ia = ka ? ka->EffectInst() : nullptr;
    Devices::EffectInstance* ib = kb ? kb->EffectInst() : nullptr;
    Objects::ARefCounted* va = ia ? ia->EffectValue() : nullptr;
    Objects::ARefCounted* vb = ib ? ib->EffectValue() : nullptr;
    if (int c = Order(reinterpret_cast<uintptr_t>(va), reinterpret_cast<uintptr_t>(vb)))
        return c;
    // Then by vertex format, none first; formats that are value-equal hash alike.
    Devices::AVertexFormat* fa = ka ? ka->VertexFormat() : nullptr;
    Devices::AVertexFormat* fb = kb ? kb->VertexFormat() : nullptr;
    if (int c = Order(fa != nullptr, fb != nullptr))
        return c;
    // Hashes are compared only for two distinct formats that are not value-equal; the same pointer
    // or equal contents give 0 at once.
    if (fa && fb && fa != fb && !fa->ValueEquals(*fb))
        return Order(BaseBucketKey::ComputeHashCode(fa), BaseBucketKey::ComputeHashCode(fb));
    return 0;
}

void OccurrenceItemBins::SortList(UnorderedListOfBins& list)
{
    AOccurrenceItemBin** first = list.Data();
    // The stable sort leaves bins that compare as 0 in the order they had, so sorting again does
    // not shuffle them.
    std::stable_sort(first, first + list.Count(),
                     [](AOccurrenceItemBin* a, AOccurrenceItemBin* b) { return CompareBins(a, b) < 0; });
}

// Force applies to the bundle list alone; the unbundle list is sorted only when its flag says that
// its content changed.
void OccurrenceItemBins::Sort(bool force)
{
    if (!mBundleBinsSorted || force)
    {
        if (mBundleBins.Count() > 2 || force)
            SortList(mBundleBins);
        mBundleBinsSorted = true;
    }
    if (!mUnbundleBinsSorted)
    {
        for (int i = mUnbundleBins.Count() - 1; i >= 0; --i)
        {
            AOccurrenceItemBin* bin = mUnbundleBins[i];
            BaseBucketKey* key = bin->Key();
            // Bins without an effect instance have no effect to be ordered by, so their own
            // contents are sorted too, unless the bin reports that this is done.
            if ((!key || !key->EffectInst()) && !bin->IsSorted())
                bin->Sort();
        }
        if (mUnbundleBins.Count() > 2)
            SortList(mUnbundleBins);
        mUnbundleBinsSorted = true;
    }
}

// Moves each bundle bin into a multi-draw batch when it offers the merged-bin interface and
// supports multi-draw, and into the separate list otherwise. The bin is added to its new place
// before it is dropped here, so the separate list already holds its reference when this list lets
// go.
void OccurrenceItemBins::GroupBundleBins()
{
    for (int i = mBundleBins.Count() - 1; i >= 0; --i)
    {
        AOccurrenceItemBin* bin = mBundleBins[i];
        auto* merged = static_cast<ConsolidationBin*>(bin->GetInterface(ConsolidationBin::InterfaceID()));
        // A bin that no batch or list can take stays a bundle bin and is
        // merged on its own.
        const bool taken = merged && merged->SupportMultiDraw() ? mBatches.AddConsolidationBin(merged)
                                                                : mNonMultiDrawBins.Add(bin);
        if (taken)
            DropAt(mBundleBins, i);
    }
    DiscardBundle();
}

bool OccurrenceItemBins::ConsolidateBundleBins(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vb,
                                               Devices::IndexBufferBuilder& ib)
{
    bool result = false;
    if (mEnableMultiDraw)
    {
        GroupBundleBins();
        // Without a virtual device the batches are not merged in this pass, but the bins outside
        // them still are.
        if (Devices::AVirtualDevice* device = dc.VirtualDevice())
            result = mBatches.Consolidate(*device);
        for (int i = mNonMultiDrawBins.Count() - 1; i >= 0; --i)
            result = mNonMultiDrawBins[i]->Consolidate(dc, vb, ib) || result;
    }
    for (int i = mBundleBins.Count() - 1; i >= 0; --i)
        result = mBundleBins[i]->Consolidate(dc, vb, ib) || result;
    return result;
}

void OccurrenceItemBins::ConsolidateUnbundleBins(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vb,
                                                 Devices::IndexBufferBuilder& ib)
{
    for (int i = mUnbundleBins.Count() - 1; i >= 0; --i)
        (void)mUnbundleBins[i]->Consolidate(dc, vb, ib);
}

void OccurrenceItemBins::Consolidate(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vb,
                                     Devices::IndexBufferBuilder& ib)
{
    // Only a change in the bundle bins makes the recording stale; merging unbundle bins leaves it
    // usable.
    if (ConsolidateBundleBins(dc, vb, ib))
        DiscardBundle();
    ConsolidateUnbundleBins(dc, vb, ib);
}

uint64_t OccurrenceItemBins::SizeofConsolidatedItems(Devices::EMemoryScope scope)
{
    uint64_t size = 0;
    for (int i = 0; i < mBundleBins.Count(); ++i)
        size += mBundleBins[i]->SizeofConsolidatedItems(scope);
    for (int i = 0; i < mUnbundleBins.Count(); ++i)
        size += mUnbundleBins[i]->SizeofConsolidatedItems(scope);
    return size;
}

bool OccurrenceItemBins::CollectBundleItems(TraversalState& state, unsigned& textureSlots)
{
    bool itemsLeft = false;
    for (int b = 0; b < mBundleBins.Count(); ++b)
    {
        AOccurrenceItemBin* bin = mBundleBins[b];
        if (const UnorderedListOfNodes* merged = bin->Consolidations())
            for (int i = 0; i < merged->Count(); ++i)
            {
                auto* node =
                    static_cast<GeometryNode*>((*merged)[i]->GetInterface(GeometryNode::InterfaceID()));
                if (node && node->RenderItem())
                    state.RenderItems().Add(node->RenderItem());
            }
        // Texture slots are counted only while there is no bundle, since they size a new
        // recording. Each texture parameter that is an array adds its length: arrays of 4 and 8
        // beside a single texture add 12. The count is per bin, so two bins with the same effect
        // both add theirs.
        if (!mBundle)
        {
            BaseBucketKey* key = bin->Key();
            Devices::EffectInstance* instance = key ? key->EffectInst() : nullptr;
            if (Devices::ARenderEffect* effect = instance ? instance->Effect() : nullptr)
                for (Devices::AParameter* p : effect->Parameters().Items())
                    if (p && Devices::AParameter::IsTextureType(p->Type()) && p->ArraySize() > 1)
                        textureSlots += static_cast<unsigned>(p->ArraySize());
        }
        if (bin->UnconsolidatedItems().Count() > 0)
            itemsLeft = true;
    }
    return itemsLeft;
}

// Activates the state once and each item's part of it before that item draws. The list is emptied
// at the end, so the next flush does not draw these items again.
void OccurrenceItemBins::RecordCommandList(Devices::ADrawContext& dc, TraversalState& state)
{
    state.Activate(dc);
    Devices::ListOfRenderables& items = state.RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        state.ActivateItem(dc, i);
        if (Devices::IRenderItem* item = items[i])
            item->Draw(dc, false);
    }
    items.Clear();
}

// Goes through the items in the same way as the recording but issues no Draw calls. It relies on
// the items coming in the recorded order, which holds because a change to the bundle list discards
// the bundle.
void OccurrenceItemBins::ReplayCommandList(Devices::ADrawContext& dc, TraversalState& state)
{
    state.Activate(dc);
    Devices::ListOfRenderables& items = state.RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        state.ActivateItem(dc, i);
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        // The device replays the draws; the planes and the effect's values
        // are what each item needs set around them.
        Objects::APlaneSetBase* previous = dc.ClippingPlanes();
        Objects::AutoPtr<Objects::APlaneSetBase> holdPrevious(previous);
        Objects::APlaneSetBase* own = item->ClippingPlanes();
        bool restore = own != nullptr;
        // An item that ignores the context's planes gets exactly its own, even when that is null.
        // Otherwise its own planes are combined with the current ones, and an item without planes
        // leaves the context as it is. For example, with planes A set, an item with planes B draws
        // under A and B together, or under B alone if it ignores the context.
        if (item->IgnoreDCClippingPlanes() && previous)
        {
            dc.ClippingPlanes(own);
            restore = true;
        }
        else if (own)
        {
            Objects::AutoPtr<Objects::APlaneSetBase> combined =
                Objects::APlaneSetBase::CombinePlanes(own, previous);
            dc.ClippingPlanes(combined.Get());
        }
        if (Devices::EffectInstance* instance = item->EffectInst())
            if (Devices::ARenderEffect* effect = instance->Effect())
                effect->Update(dc, *instance);
        if (restore)
            dc.ClippingPlanes(previous);
    }
    items.Clear();
}

bool OccurrenceItemBins::FlushBundleItems(Devices::ADrawContext& dc, TraversalState& state,
                                          Objects::IWorldIterator** rest)
{
    // The repair must come first: it can drop bins and discard the bundle, and both the sort and
    // the choice between recording and replaying depend on that outcome.
    UpdateConsolidation();
    // One bin with its update flag set is enough to make the whole bundle stale, so the search
    // stops there.
    for (int i = mBundleBins.Count() - 1; i >= 0; --i)
        if (mBundleBins[i]->GetConsolidationUpdationFlag())
        {
            DiscardBundle();
            break;
        }
    // Without a bundle the list is sorted in any case, to fix the order for a new recording. With
    // one, the order it was recorded in is kept.
    Sort(mBundle == nullptr);
    unsigned textureSlots = 0;
    const bool itemsLeft = CollectBundleItems(state, textureSlots);

    bool usedBundle = false;
    // This counts whatever the state holds, including items that were there before the collection.
    const int collected = state.RenderItems().Count();
    if (collected >= kBundleItemThreshold)
    {
        Devices::AVirtualDevice* device = dc.VirtualDevice();
        // Read before BeginBundle, which receives the address of mBundle and may fill it in;
        // afterwards a new bundle could not be told from an old one.
        const bool replay = mBundle != nullptr;
        if (device &&
            device->BeginBundle(&mBundle, static_cast<int>(textureSlots), static_cast<int>(textureSlots)))
        {
            if (replay)
                ReplayCommandList(dc, state);
            else
                RecordCommandList(dc, state);
            device->EndBundle(&mBundle);
            usedBundle = true;
        }
        else
            RecordCommandList(dc, state);
    }
    else if (collected > 0)
        RecordCommandList(dc, state);

    // rest is written only when something is left to draw, so the caller should set it to null
    // beforehand. The iterator is newly allocated and passes to the caller, and it refers to this
    // object, which must outlive it.
    if (rest && (itemsLeft || mUnbundleBins.Count() > 0))
        *rest = new UnbundleItemIterator(*this, dc, itemsLeft);
    // The flags are reset last, after they were read above, so the next flush sees only changes
    // made since this one.
    for (int i = mBundleBins.Count() - 1; i >= 0; --i)
        mBundleBins[i]->ResetConsolidationUpdationFlag();
    return usedBundle;
}
} // namespace Graphics
} // namespace Vyx
