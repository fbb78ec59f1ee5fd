/*
 * Steps through the bin's live lists with two cursors, the second moving only once the first has
 * run out; null ends the walk.
 */
#include "consolidation/instancing/bins/InstancingBinIterator.h"

#include "consolidation/instancing/bins/InstancingBin.h"
#include "consolidation/instancing/items/NonInstancingNode.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
Objects::ISpatialNode* InstancingBinIterator::MoveNext()
{
    if (!mBin)
        return nullptr;
    // In source mode a node drawn on its own stands for its source.
    auto shown = [&](ARenderNode* node) -> ARenderNode*
    {
        if (mMode != eSourceNodes)
            return node;
        // A node of another type, or one without a source, is returned as it is.
        auto* single = dynamic_cast<NonInstancingNode*>(node);
        return single && single->SourceNode() ? single->SourceNode() : node;
    };
    UnorderedListOfNodes& items = mBin->UnconsolidatedItems();
    if (mUnconsolidated < items.Count())
        return shown(items[mUnconsolidated++]);
    // Modes 0 and 2 read the same list; they differ in that only mode 0 swaps nodes for their
    // sources.
    const UnorderedListOfNodes& second =
        mMode == eInstances ? mBin->mInstancingNodes : mBin->mInstancedSources;
    if (mSecond < second.Count())
        return shown(second[mSecond++]);
    return nullptr;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
