#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class LODInstancingCell;

// The iterator of a LOD instancing cell: the cell's instancing node (a cell
// without one yields nothing), then, for an inner cell, the child on the
// eye's side of the split plane and the other child.
class VYX_GRAPHICS_API InstancingCellIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(InstancingCellIterator, 32)

public:
    explicit InstancingCellIterator(LODInstancingCell* cell) : mCell(cell) {}
    ~InstancingCellIterator() override = default;

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    LODInstancingCell* mCell;
    int mState = -1;
    vec3<float> mEye{0.0f, 0.0f, 0.0f};
    // Whether child 1 comes first (the eye lies above the split plane).
    bool mChild1First = false;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
