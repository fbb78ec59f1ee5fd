#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidationCell;
class LODConsolidationNode;
class OccurrenceItemBins;

// What a LOD consolidation node draws at or beyond the world's
// MaxConsolidationLOD: the cell members of its range that have LODs of
// their own (and may be merged), as they are, then what its common bins
// hold.
class VYX_GRAPHICS_API CommonBinsAndLODNodesIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(CommonBinsAndLODNodesIterator, 32)

public:
    CommonBinsAndLODNodesIterator(LODConsolidationNode* node, Devices::ADrawContext& dc);
    CommonBinsAndLODNodesIterator(const CommonBinsAndLODNodesIterator&) = delete;
    CommonBinsAndLODNodesIterator& operator=(const CommonBinsAndLODNodesIterator&) = delete;
    ~CommonBinsAndLODNodesIterator() override;

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    int mBinIndex = 0;
    int mMemberIndex = 0;
    int mFirstMember = 0;
    int mEndMember = 0;
    unsigned int mExcludedFlags = 0x9;
    OccurrenceItemBins* mBins = nullptr;
    LODConsolidationCell* mCell = nullptr;
    Objects::IWorldIterator* mSub = nullptr;
    Devices::ADrawContext& mDrawContext;
    vec3<float> mEye{0.0f, 0.0f, 0.0f};
};
} // namespace Graphics
} // namespace Vyx
