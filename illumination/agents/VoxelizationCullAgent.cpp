/*
 * Tests each visited node and its render items against the voxelization region and minimum size.
 * Failing items are nulled in the state, and the combined result sets both the culling state and
 * whether the traversal goes on.
 */
#include "illumination/agents/VoxelizationCullAgent.h"

#include "consolidation/world/ConsolidationItem.h"
#include "illumination/agents/VoxelBoxMeasure.h"

namespace Vyx
{
namespace Graphics
{
EAgentControl VoxelizationCullAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                           Objects::IWorldIterator**)
{
    if (!state)
        return eContinue;
    Devices::GraphicScheme* scheme = dc.ActiveGraphicScheme();
    const Devices::VoxelConeTracingSetting* setting = scheme ? scheme->VoxelConeTracing() : nullptr;
    ARenderNode* node = state->RenderNode();
    // The node's own box is measured once and serves its plain items too.
    const bool nodePasses =
        !setting || VoxelBoxMeasure::InRegion(setting, VoxelBoxMeasure::NodeBox(dc, *state, node));
    bool keep = nodePasses;
    Devices::ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        bool visible = nodePasses;
        if (ConsolidationItem* merged = VoxelBoxMeasure::AsConsolidated(item))
        {
            // A consolidated item is judged by its sources alone, whatever the result for the
            // visited node. One passing source is enough; an item whose sources have no node is
            // dropped even without a setting.
            visible = false;
            for (const ConsolidationSource& source : merged->Sources())
                if (source.node && (!setting || VoxelBoxMeasure::InRegion(
                                                    setting, VoxelBoxMeasure::NodeBox(dc, *state, source.node.Get()))))
                {
                    visible = true;
                    break;
                }
        }
        if (!visible)
            items.SetAt(i, nullptr);
        // If the node and its first item pass but the second fails, the first stays in the list,
        // yet the state is marked Outside and pruned.
        keep = keep && visible;
    }
    state->CullingState(keep ? CullState::Inside : CullState::Outside);
    return keep ? eContinue : ePrune;
}
} // namespace Graphics
} // namespace Vyx
