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

EAgentControl DrawFilterAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                     Objects::IWorldIterator** subIterator)
{
    return VisitState(dc, state, subIterator);
}

int DrawFilterAgent::VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,
                              EAgentControl* results, Objects::IWorldIterator** subIterators)
{
    return VisitRunAs<DrawFilterAgent, &DrawFilterAgent::VisitState>(*this, dc, states, count, results,
                                                                     subIterators);
}
} // namespace Graphics
} // namespace Vyx
