#pragma once

#include <cstdint>

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/multidraw/MultiDrawBatchManager.h"
#include "foundation/Export.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Objects
{
class IDelete;
}

namespace Graphics
{
class LODConsolidatedWorld;

// A list of bins that holds a reference on each.
using UnorderedListOfBins =
    Objects::_UnorderedList<AOccurrenceItemBin*, Objects::RefCountedLifetime<AOccurrenceItemBin*>>;

// The bins of one LOD of a LOD consolidation node: bundle bins (their items
// may be recorded into one device bundle) and unbundle bins (all others).
// Bins are filed by their key, sorted by the effects they draw with, merged,
// repaired and flushed for drawing.
class VYX_GRAPHICS_API OccurrenceItemBins
{
public:
    OccurrenceItemBins() = default;
    // Copies share the bins and start without a recorded bundle and without
    // multi-draw batches (the batches' bins point at the batches of the
    // original).
    OccurrenceItemBins(const OccurrenceItemBins& other);
    OccurrenceItemBins& operator=(const OccurrenceItemBins& other);
    // Discards the bundle and releases every bin.
    ~OccurrenceItemBins();

    // Bundle bins first, then unbundle bins.
    int Count() const { return mBundleBins.Count() + mUnbundleBins.Count(); }
    AOccurrenceItemBin* operator[](int i) const;
    int BundleBinCount() const { return mBundleBins.Count(); }
    int UnbundleBinCount() const { return mUnbundleBins.Count(); }
    const UnorderedListOfBins& BundleBins() const { return mBundleBins; }
    const UnorderedListOfBins& UnbundleBins() const { return mUnbundleBins; }

    // The bin of the key, searched in the list the key belongs to.
    AOccurrenceItemBin* Find(BaseBucketKey& key);
    // Files the bin (taking a reference) by its key.
    void Add(AOccurrenceItemBin* bin);

    // Whether bundle bins are grouped for multi-draw when merged.
    void EnableMultiDraw(bool on) { mEnableMultiDraw = on; }
    bool EnableMultiDraw() const { return mEnableMultiDraw; }
    void World(LODConsolidatedWorld* world) { mWorld = world; }
    LODConsolidatedWorld* World() const { return mWorld; }
    // The multi-draw batches the bundle bins were grouped into.
    int MultiDrawBatchCount() const { return mBatches.MultiDrawBatchCount(); }
    MultiDrawBatch* MultiDrawBatchAt(int i) const { return mBatches.MultiDrawBatchAt(i); }
    // Bundle bins that did not go into a multi-draw batch.
    int UnMultiDrawBinCount() const { return mNonMultiDrawBins.Count(); }
    AOccurrenceItemBin* UnMultiDrawBinAt(int i) const { return mNonMultiDrawBins[i]; }

    // Discards the bundle and releases the bundle and unbundle bins; the
    // batches and the bins left out of them stay.
    void Clear();
    void DiscardBundle();
    bool HasBundle() const { return mBundle != nullptr; }
    // Empties every bin (and then both lists).
    void MakeEmpty();
    // Repairs the bins and drops those left empty.
    void UpdateConsolidation();
    void Sort(bool force);
    void Consolidate(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vb,
                     Devices::IndexBufferBuilder& ib);
    uint64_t SizeofConsolidatedItems(Devices::EMemoryScope scope);

    // Draws the bundle bins' merged items in one go (recorded into a device
    // bundle from 20 items on, when the device agrees) and hands back in
    // rest an iterator over everything else; true when a bundle was used.
    bool FlushBundleItems(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** rest);
    // Adds the bundle bins' merged items to the state; true when some bundle
    // bin still holds unconsolidated items.
    bool CollectBundleItems(TraversalState& state, unsigned& textureSlots);
    void RecordCommandList(Devices::ADrawContext& dc, TraversalState& state);
    void ReplayCommandList(Devices::ADrawContext& dc, TraversalState& state);

    // The order in which bins are sorted: a strict weak order, negative when
    // a goes first, positive when b does, 0 for bins that draw alike.
    static int CompareBins(AOccurrenceItemBin* a, AOccurrenceItemBin* b);
    static bool IsBundleBin(BaseBucketKey& key);

protected:
    static AOccurrenceItemBin* Find(const UnorderedListOfBins& list, BaseBucketKey& key);
    static AOccurrenceItemBin* FindMultiDrawMatch(const UnorderedListOfBins& list, BaseBucketKey& key);

private:
    void GroupBundleBins();
    bool ConsolidateBundleBins(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vb,
                               Devices::IndexBufferBuilder& ib);
    void ConsolidateUnbundleBins(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vb,
                                 Devices::IndexBufferBuilder& ib);
    static void SortList(UnorderedListOfBins& list);
    // Updates every bin of the list, dropping the empty ones; true when any
    // bin reported a change, and dropped set when one went.
    static bool UpdateList(UnorderedListOfBins& list, bool& dropped);

    UnorderedListOfBins mBundleBins;
    UnorderedListOfBins mUnbundleBins;
    UnorderedListOfBins mNonMultiDrawBins;
    MultiDrawBatchManager mBatches;
    LODConsolidatedWorld* mWorld = nullptr;
    Objects::IDelete* mBundle = nullptr;
    bool mBundleBinsSorted = true;
    bool mUnbundleBinsSorted = true;
    bool mThirdFlag = true;
    bool mEnableMultiDraw = false;
};
} // namespace Graphics
} // namespace Vyx
