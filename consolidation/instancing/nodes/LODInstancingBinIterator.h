#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
}

namespace Graphics
{
namespace Instancing
{
class LODInstancingNode;

// Walks the bins of one LOD of a LOD instancing node, in order, yielding
// what each bin's own iterator yields, then the occurrences of that LOD that
// no bin could take. It counts as a reader of the node
// while it lives, so that no realization rewrites the bins under it.
class VYX_GRAPHICS_API LODInstancingBinIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(LODInstancingBinIterator, 32)

public:
    // Takes over one reader count of the node.
    LODInstancingBinIterator(LODInstancingNode* node, int lod, const Devices::ADrawContext& dc);
    ~LODInstancingBinIterator() override;
    LODInstancingBinIterator(const LODInstancingBinIterator&) = delete;
    LODInstancingBinIterator& operator=(const LODInstancingBinIterator&) = delete;

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    void DropBinIterator();

    int mIndex = -1;
    vec3<float> mEye{0.0f, 0.0f, 0.0f};
    Objects::AutoPtr<LODInstancingNode> mNode;
    int mLOD;
    Objects::IWorldIterator* mBinIterator = nullptr;
    const Devices::ADrawContext& mDrawContext;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
