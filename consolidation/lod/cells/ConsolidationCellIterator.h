#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidationCell;

// The iterator of a LOD consolidation cell: the child on the eye's side of
// the split plane, the other child, then the cell's consolidation nodes,
// which stand for its members.
class VYX_GRAPHICS_API ConsolidationCellIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(ConsolidationCellIterator, 32)

public:
    explicit ConsolidationCellIterator(LODConsolidationCell* cell) : mCell(cell) {}
    ~ConsolidationCellIterator() override = default;

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    LODConsolidationCell* mCell;
    int mPosition = -1;
    vec3<float> mEye{0.0f, 0.0f, 0.0f};
    // Whether child 1 comes first (the eye lies above the split plane).
    bool mFarFirst = false;
};
} // namespace Graphics
} // namespace Vyx
