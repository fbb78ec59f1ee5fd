/*
 * Marks the state of a node in transition and realizes the attributes that OccurrenceAgent needs.
 * States without an original render node are answered with eSkipAgents.
 */
#include "consolidation/agents/OccurrenceCreationFilterAgent.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
EAgentControl OccurrenceCreationFilterAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                                   Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state ? state->SpatialNode() : nullptr;
    if (!spatial || spatial->IsCell() || spatial->SpatialCell())
        return eSkipAgents;
    ARenderNode* node = state->RenderNode();
    if (!node || !node->IsOriginal())
        return eSkipAgents;
    // A node that is only ApplyingPacket gets its attributes realized but no mark, so
    // OccurrenceAgent does not file it. Without the flag, the mark or a transition, nothing is
    // realized.
    if (node->Test(ItemFlag::InTransition))
        state->AttributeFlags(kFilingSubtree);
    else if (!(state->AttributeFlags() & kFilingSubtree) && !node->Test(ItemFlag::ApplyingPacket))
        return eContinue;
    node->RealizeAttributes(dc, *state);
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
