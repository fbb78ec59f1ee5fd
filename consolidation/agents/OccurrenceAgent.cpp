/*
 * Turns the nodes of a subtree being filed into members of a LOD-consolidated world, each with a
 * notifier hung on the source node. It relies on the mark that OccurrenceCreationFilterAgent puts
 * on the state, so that agent has to run first. A marked node with children gets a group notifier
 * and the walk goes on; a leaf is filed directly when it has no path, or through a new
 * OccurrenceNode built from the state.
 */
#include "consolidation/agents/OccurrenceAgent.h"

#include "consolidation/agents/OccurrenceCreationFilterAgent.h"
#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationGroupNotifier.h"
#include "consolidation/mapping/ConsolidationNotifier.h"
#include "consolidation/mapping/OccurrenceConsolidationNotifier.h"
#include "consolidation/members/OccurrenceNode.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/BaseGroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// While filing, a node with any of these bits is taken as a leaf, even if it has children.
constexpr unsigned int kNotWalked = ItemFlag::NeverCulled | ItemFlag::AlreadyConsolidated; // 0xC308

// Appends the notifier to the node's list; a notifier the list cannot take
// is deleted.
void Hang(ARenderNode* node, DependencyNotifier* notifier)
{
    // A failed nothrow allocation arrives here as null.
    if (!notifier)
        return;
    NotifierList* list = NotifierList::GetFromNode(node, true);
    if (!list || !list->Add(notifier))
        delete notifier;
}
} // namespace

void OccurrenceAgent::FileTopLevelLeaf(LODConsolidatedWorld& world, ARenderNode* node)
{
    // A world fed by a filter world hears of its nodes through that world.
    Objects::IWorld* notified = &world;
    if (Occurrences::OccurrenceFilterWorld* filter = world.FilterWorld())
        notified = filter;
    Hang(node, new ConsolidationNotifier(notified, &world));
    world.AddToConsolidation(node);
}

EAgentControl OccurrenceAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state ? state->SpatialNode() : nullptr;
    if (!spatial || spatial->IsCell() || spatial->SpatialCell())
        return eContinue;
    ARenderNode* node = state->RenderNode();
    if (!node || !node->IsOriginal())
        return eContinue;
    const unsigned long F = node->ItemFlags();
    LODConsolidatedWorld* W = mWorld;
    // Outside a marked subtree nothing is filed. Only a node flagged GroupChanging and free of the
    // kNotWalked bits is entered, to look for marked nodes below it; any other is pruned with its
    // subtree.
    if (!(state->AttributeFlags() & OccurrenceCreationFilterAgent::kFilingSubtree))
        return (!(F & ItemFlag::GroupChanging) || (F & kNotWalked)) ? ePrune : eContinue;
    if (!W)
        return eContinue;
    Occurrence* path = state->Path();
    // A world fed by a filter world hears of its nodes through that world.
    Objects::IWorld* notified = W;
    if (Occurrences::OccurrenceFilterWorld* filter = W->FilterWorld())
        notified = filter;
    if (node->HasChildren() && !(F & kNotWalked))
    {
        // With a filter world, groups get no notifier of their own, but the walk still goes down
        // to their leaves.
        if (W->FilterWorld())
            return eContinue;
        // The world of the path's group takes precedence; W stands in when there is no path, no
        // group or no world on the group.
        Objects::IWorld* owner = W;
        if (BaseGroupNode* group = path ? path->Group() : nullptr)
            if (group->World())
                owner = group->World();
        Hang(node, new (std::nothrow) ConsolidationGroupNotifier(owner, W, path));
        return eContinue;
    }
    if (!path)
    {
        FileTopLevelLeaf(*W, node);
        return ePrune;
    }
    // If the allocation fails, the leaf is left out before a notifier is hung, so no notifier
    // names a missing occurrence.
    Objects::AutoPtr<OccurrenceNode> occurrence = new (std::nothrow) OccurrenceNode(*state);
    if (!occurrence.Get())
        return ePrune;
    // The fallback differs from the group case above: it is the filter world when there is one,
    // and W otherwise. A world on the parent group overrides both.
    Objects::IWorld* owner = notified;
    if (ARenderNode* parent = path->RenderNode())
        if (auto* group = static_cast<BaseGroupNode*>(parent->GetInterface(BaseGroupNode::InterfaceID())))
            if (group->World())
                owner = group->World();
    Hang(node, new OccurrenceConsolidationNotifier(owner, occurrence.Get(), W));
    if (F & ItemFlag::NeverCulled)
    {
        W->DynamicOccurrenceScene().Add(occurrence.Get());
        return ePrune;
    }
    W->AddOccurrenceNode(occurrence.Get());
    // Of the nodes that get this far, only an already consolidated one can still have children;
    // pruning keeps them from being filed a second time.
    return (F & ItemFlag::AlreadyConsolidated) ? ePrune : eContinue;
}
} // namespace Graphics
} // namespace Vyx
