#include "pipeline/culling/DrawFilterAgent.h"

#include <new>

#include "core/ExactClass.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/culling/FrustumAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"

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

void DrawFilterAgent::FollowedBy(AAgent* const* following, int count)
{
    // The agents of the library's own classes: a node this agent lets pass
    // has its kept box realized as it is, and then tested.
    mFrustum = count >= 2 && following[0] && following[1] && IsExactly<RealizeBoxAgent>(*following[0]) &&
                       IsExactly<FrustumAgent>(*following[1])
                   ? static_cast<FrustumAgent*>(following[1])
                   : nullptr;
}

bool DrawFilterAgent::PrunesMember(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode*,
                                   const CellMember& member)
{
    // A node the frustum prunes is pruned whatever this agent answers: the
    // attributes it realizes for the next agents are never read.
    bool pruned = false;
    FrustumAgent::PrunesOnMemberBoxes(dc, parent, &member, 1, &pruned);
    return pruned;
}

void DrawFilterAgent::PrunesMembers(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* const*,
                                    const CellMember* members, int count, bool* pruned)
{
    FrustumAgent::PrunesOnMemberBoxes(dc, parent, members, count, pruned);
}
} // namespace Graphics
} // namespace Vyx
