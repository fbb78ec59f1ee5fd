/*
 * Switches a drawing pass to the original scene filter, then rules node by node on which subtrees
 * the walk enters. Each verdict reads only the traversal state, so nothing is carried from one
 * visit to the next.
 */
#include "consolidation/agents/ConsolidationFilterAgent.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
bool ConsolidationFilterAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    dc.SceneFilter(Objects::eSceneFilterOriginal);
    return false;
}

EAgentControl ConsolidationFilterAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                              Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state->SpatialNode();
    // Cells are let through without a test, so that the nodes below them are still reached.
    if (!spatial || spatial->IsCell())
        return eContinue;
    ARenderNode* node = state->RenderNode();
    if (node && node->Test(ItemFlag::NotDrawn | ItemFlag::Generated))
        return ePrune;
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
