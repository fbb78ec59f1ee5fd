/*
 * Steps two cursors, first through the unconsolidated items and then through the merged nodes,
 * reading the bin's counts afresh at each call; null means the end or no bin.
 */
#include "consolidation/bins/ConsolidationBinIterator.h"

#include "consolidation/bins/ConsolidationBin.h"

namespace Vyx
{
namespace Graphics
{
Objects::ISpatialNode* ConsolidationBinIterator::MoveNext()
{
    if (!mBin)
        return nullptr;
    UnorderedListOfNodes& items = mBin->UnconsolidatedItems();
    if (mItem < items.Count())
        return items[mItem++];
    const UnorderedListOfNodes* merged = mBin->Consolidations();
    if (merged && mNode < merged->Count())
        return (*merged)[mNode++];
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
