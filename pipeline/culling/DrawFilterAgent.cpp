#include "pipeline/culling/DrawFilterAgent.h"

#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
bool DrawFilterAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    dc.SceneFilter(Objects::eSceneFilterDrawing);
    return false;
}

[[gnu::always_inline]] inline EAgentControl
DrawFilterAgent::VisitState(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    ARenderNode* node = state->RenderNode();
    if (!node)
        return eContinue;
    node->RealizeAttributes(dc, *state);
    return node->Test(ItemFlag::NotDrawn | ItemFlag::DrawnByMergedBuffer | ItemFlag::Hidden) ? ePrune
                                                                                             : eContinue;
}

VYX_AGENT_RUN_VISITS(DrawFilterAgent)
} // namespace Graphics
} // namespace Vyx
