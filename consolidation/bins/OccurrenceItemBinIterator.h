#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
}

namespace Graphics
{
class LODConsolidationNode;
class OccurrenceItemBins;

// Walks the bins of one LOD of a LOD consolidation node and then the node's
// extra (common) bins, bin after bin, through each bin's own iterator. The
// bins are repaired and sorted when the iterator is made.
class VYX_GRAPHICS_API OccurrenceItemBinIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(OccurrenceItemBinIterator, 32)

public:
    OccurrenceItemBinIterator(OccurrenceItemBins& lodBins, OccurrenceItemBins& extraBins,
                              Devices::ADrawContext& dc);
    // The node's bins of the LOD, then its common bins.
    OccurrenceItemBinIterator(LODConsolidationNode* node, int lod, Devices::ADrawContext& dc);
    ~OccurrenceItemBinIterator() override;
    OccurrenceItemBinIterator(const OccurrenceItemBinIterator&) = delete;
    OccurrenceItemBinIterator& operator=(const OccurrenceItemBinIterator&) = delete;

    void MoveFirst(vec3<float> position) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override { delete this; }

private:
    void DropSubIterator();

    int mLODBin = 0;
    int mExtraBin = 0;
    vec3<float> mPosition{};
    OccurrenceItemBins* mLODBins;
    OccurrenceItemBins* mExtraBins;
    Objects::IWorldIterator* mSub = nullptr;
    Devices::ADrawContext* mDC;
};
} // namespace Graphics
} // namespace Vyx
