/*
 * Feeds one size per non-null render item into the shared histogram and leaves the state's items
 * untouched. Plain items share the size of the visited node, while consolidated items are measured
 * through their source nodes.
 */
#include "illumination/agents/VoxelizationHistogramAgent.h"

#include <algorithm>

#include "consolidation/world/ConsolidationItem.h"
#include "illumination/agents/VoxelBoxMeasure.h"
#include "platform/devices/voxels/VCTHistogram.h"

namespace Vyx
{
namespace Graphics
{
EAgentControl VoxelizationHistogramAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                                Objects::IWorldIterator**)
{
    if (!state)
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    // The node is measured at the first plain item and reused after that, so a state with only
    // consolidated items skips this work.
    bool measured = false;
    float nodeSize = 0.0f;
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        float size = 0.0f;
        if (ConsolidationItem* merged = VoxelBoxMeasure::AsConsolidated(item))
        {
            // Sources measuring 2, 5 and 3 count once, as 5. If no source has a node, the size
            // stays 0 and is still inserted.
            for (const ConsolidationSource& source : merged->Sources())
                if (source.node)
                    size = std::max(size, VoxelBoxMeasure::Measure(
                                              VoxelBoxMeasure::NodeBox(dc, *state, source.node.Get())));
        }
        else
        {
            if (!measured)
            {
                nodeSize = VoxelBoxMeasure::Measure(VoxelBoxMeasure::NodeBox(dc, *state, state->RenderNode()));
                measured = true;
            }
            size = nodeSize;
        }
        Utilities::VCTHistogram::Instance().Insert(size);
    }
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
