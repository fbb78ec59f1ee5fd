/*
 * Undoes the filing done by OccurrenceAgent for a subtree that leaves the world. Each original
 * node with a path has its notifier list scanned, and a notifier is acted on only if both its
 * world and its path fit. Nodes with the kNotWalked bits are handled themselves but not entered,
 * since filing took them as leaves.
 */
#include "consolidation/agents/OccurrenceRemovalAgent.h"

#include "consolidation/mapping/ConsolidationGroupNotifier.h"
#include "consolidation/mapping/ConsolidationNotifier.h"
#include "consolidation/members/OccurrenceNode.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
constexpr unsigned int kNotWalked = ItemFlag::NeverCulled | ItemFlag::AlreadyConsolidated; // 0xC308

// Both sides of a comparison go through the same interface query, so equal nodes give equal
// pointers. Two levels without a render node also compare equal.
ARenderNode* RenderNodeOf(Occurrence* level)
{
    ARenderNode* node = level->RenderNode();
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}
} // namespace

// Climbs both paths in step until the state's path ends. A state path leaf-group matches the
// notifier path leaf-group-root, but leaf-group-root does not match leaf-group, because the
// notifier runs out at the third level. An empty state path is refused first, as the loop would
// otherwise accept it against any notifier.
bool OccurrenceRemovalAgent::PathsMatch(Occurrence* state, Occurrence* notifier)
{
    if (!state)
        return false;
    for (; state; state = state->Parent(), notifier = notifier->Parent())
        if (!notifier || RenderNodeOf(state) != RenderNodeOf(notifier))
            return false;
    return true;
}

EAgentControl OccurrenceRemovalAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                            Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state ? state->SpatialNode() : nullptr;
    if (!spatial || spatial->IsCell() || spatial->SpatialCell())
        return eContinue;
    ARenderNode* node = state->RenderNode();
    if (!node || !node->IsOriginal() || !state->Path())
        return eContinue;
    const EAgentControl answer = node->Test(kNotWalked) ? ePrune : eContinue;
    NotifierList* list = NotifierList::GetFromNode(node, false);
    // Nodes below may have notifiers even if this one has none, so the answer is the same as after
    // a scan.
    if (!list)
        return answer;
    NotifierList::Iterator* it = list->GetIterator();
    if (!it)
        return answer;
    while (it->MoveNext())
    {
        DependencyNotifier* current = it->Current();
        if (!current || current->NotificationComplete())
            continue;
        if (auto* n = static_cast<ConsolidationNotifier*>(
                current->GetInterface(ConsolidationNotifier::InterfaceID())))
        {
            // The path tells apart several occurrences of one source node. A notifier without an
            // occurrence has no path to compare and is left alone.
            if (n->ConsolidatedWorld() == mWorld && n->Occurrence() &&
                PathsMatch(state->Path(), n->Occurrence()->Path()))
                n->RemoveNode(node);
        }
        else if (auto* g = static_cast<ConsolidationGroupNotifier*>(
                     current->GetInterface(ConsolidationGroupNotifier::InterfaceID())))
        {
            if (g->ConsolidatedWorld() == mWorld && PathsMatch(state->Path(), g->Path()))
                g->SetNotificationComplete();
        }
    }
    // The iterator has to be released by hand; an exit added inside the loop must do the same.
    it->Delete();
    return answer;
}
} // namespace Graphics
} // namespace Vyx
