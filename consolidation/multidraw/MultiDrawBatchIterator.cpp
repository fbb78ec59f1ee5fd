/*
 * Steps through a batch's multi-draw nodes and then through the unconsolidated items of each bin,
 * keeping its place in three counters.
 */
#include "consolidation/multidraw/MultiDrawBatchIterator.h"

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/multidraw/MultiDrawBatch.h"

namespace Vyx
{
namespace Graphics
{
void MultiDrawBatchIterator::MoveFirst(vec3<float>)
{
    mIndex = 0;
    mBin = 0;
    mItem = 0;
}

void MultiDrawBatchIterator::Reset(MultiDrawBatch* batch)
{
    mBatch = batch;
    MoveFirst({});
}

// With two nodes and bins keeping 0 and 3 items, five calls return an item, the empty bin is
// passed over, and later calls return null.
Objects::ISpatialNode* MultiDrawBatchIterator::MoveNext()
{
    if (!mBatch)
        return nullptr;
    UnorderedListOfNodes& nodes = mBatch->Nodes();
    if (mIndex < nodes.Count())
        return nodes[mIndex++];
    UnorderedListOfBins& bins = mBatch->Bins();
    while (mBin < bins.Count())
    {
        AOccurrenceItemBin* bin = bins[mBin];
        UnorderedListOfNodes* kept = bin ? &bin->UnconsolidatedItems() : nullptr;
        if (kept && mItem < kept->Count())
            return (*kept)[mItem++];
        ++mBin;
        mItem = 0;
    }
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
