#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
class MultiDrawBatch;

// Walks the multi-draw nodes of a batch, then the nodes its bins keep
// unmerged (items the multi-draw meshes could not take), so that every item
// of the batch is drawn.
class VYX_GRAPHICS_API MultiDrawBatchIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(MultiDrawBatchIterator, 16)

public:
    explicit MultiDrawBatchIterator(MultiDrawBatch* batch) : mBatch(batch) {}
    MultiDrawBatchIterator(const MultiDrawBatchIterator&) = delete;
    MultiDrawBatchIterator& operator=(const MultiDrawBatchIterator&) = delete;

    void MoveFirst(vec3<float> position) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override { delete this; }

    // Points the iterator at a batch's first node.
    void Reset(MultiDrawBatch* batch);

private:
    MultiDrawBatch* mBatch;
    int mIndex = 0;
    int mBin = 0;
    int mItem = 0;
};
} // namespace Graphics
} // namespace Vyx
