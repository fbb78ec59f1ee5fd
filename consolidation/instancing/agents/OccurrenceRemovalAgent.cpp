/*
 * Withdraws the occurrences that a leaf was filed for, when a removal traversal reaches the leaf.
 * Visit finds the group above the leaf through the state's path, then asks each live notifier on
 * the leaf that belongs to both the bound world and that group's world to remove the node. The
 * world has to be bound before the pass, since notifiers are matched against it.
 */
#include "consolidation/instancing/agents/OccurrenceRemovalAgent.h"

#include "consolidation/instancing/world/InstancingNotifier.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/BaseGroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
EAgentControl OccurrenceRemovalAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                            Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state ? state->SpatialNode() : nullptr;
    if (!spatial || spatial->IsCell() || spatial->SpatialCell())
        return eContinue;
    ARenderNode* node = state->RenderNode();
    if (!node || !node->IsOriginal() || !node->Test(ItemFlag::SharedVertexBuffers))
        return eContinue;
    // Lookup only, no list is made: a leaf without notifiers has nothing to withdraw.
    NotifierList* list = NotifierList::GetFromNode(node, false);
    if (!list)
        return eSkipAgents;
    Vyx::Graphics::Occurrence* path = state->Path();
    ARenderNode* parent = path ? path->RenderNode() : nullptr;
    parent = parent ? static_cast<ARenderNode*>(parent->GetInterface(ARenderNode::InterfaceID())) : nullptr;
    auto* group =
        parent ? static_cast<BaseGroupNode*>(parent->GetInterface(BaseGroupNode::InterfaceID())) : nullptr;
    Objects::IWorld* groupWorld = group ? group->World() : nullptr;
    if (!groupWorld)
        return eSkipAgents;
    NotifierList::Iterator* it = list->GetIterator();
    if (!it)
        return eSkipAgents;
    while (it->MoveNext())
    {
        auto* notifier = it->Current() ? static_cast<InstancingNotifier*>(
                                             it->Current()->GetInterface(InstancingNotifier::InterfaceID()))
                                       : nullptr;
        // A leaf shared by several groups may carry notifiers of other sources; those stay, and
        // only occurrences fed by this group's world go.
        if (notifier && !notifier->NotificationComplete() && notifier->InstancingWorld() == mWorld &&
            notifier->IsOwner(static_cast<Objects::ARefCounted*>(groupWorld)))
            notifier->RemoveNode(node);
    }
    it->Delete();
    return eSkipAgents;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
