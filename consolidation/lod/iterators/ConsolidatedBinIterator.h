#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidationNode;
class OccurrenceItemBins;

// What a LOD consolidation node draws at a merged LOD: bin after bin, the
// nodes the bins hold (merged nodes and unmerged items), the bins of the LOD
// first, then the common bins. When the node merged for multi-draw, the
// common set comes first, then the LOD set, each with its multi-draw batches,
// then its bins left out of multi-draw, then its bundle bins not grouped yet
// and its other bins. Made after the bins have repaired merged nodes that
// lost sources and have been sorted.
class VYX_GRAPHICS_API ConsolidatedBinIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(ConsolidatedBinIterator, 32)

public:
    ConsolidatedBinIterator(LODConsolidationNode* node, int lod, Devices::ADrawContext& dc);
    ConsolidatedBinIterator(const ConsolidatedBinIterator&) = delete;
    ConsolidatedBinIterator& operator=(const ConsolidatedBinIterator&) = delete;
    ~ConsolidatedBinIterator() override;

    void MoveFirst(vec3<float> position) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    // Makes the sub-iterator of the set's bin and answers its first node.
    Objects::ISpatialNode* Open(OccurrenceItemBins& bins, int index);
    // Makes the sub-iterator of a bin or batch and answers its first node.
    Objects::ISpatialNode* Open(Objects::IWorldIterator* sub);
    // The next node in multi-draw order.
    Objects::ISpatialNode* MoveNextMultiDraw();

    // The groups of one set in multi-draw order.
    enum EMultiDrawGroup
    {
        eBatches,
        eUnMultiDrawBins,
        eOtherBins,
        eGroupCount
    };

    int mLODIndex = 0;
    int mCommonIndex = 0;
    // Multi-draw order: the set (0 common, 1 LOD), the group and the index in it.
    int mMultiDrawSet = 0;
    int mMultiDrawGroup = 0;
    int mMultiDrawIndex = 0;
    bool mMultiDraw = false;
    vec3<float> mPosition{0.0f, 0.0f, 0.0f};
    OccurrenceItemBins* mLODSet = nullptr;
    OccurrenceItemBins* mCommonSet = nullptr;
    Objects::IWorldIterator* mSub = nullptr;
    Devices::ADrawContext* mDrawContext;
};
} // namespace Graphics
} // namespace Vyx
