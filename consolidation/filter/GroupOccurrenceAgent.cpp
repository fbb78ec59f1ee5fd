/*
 * Hangs a notifier on group nodes as they are visited, tying each to the filter world and to the
 * world it answers to. Visit first sorts out nodes that need none, then picks the answering world
 * from the traversal path, and adds a notifier unless HasNotifier finds an equal one still live.
 */
#include "consolidation/filter/GroupOccurrenceAgent.h"

#include "consolidation/filter/GroupOccurrenceNotifier.h"
#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/BaseGroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
namespace
{
// Whether the list holds a live group notifier of the filter world that
// answers to the same world.
bool HasNotifier(NotifierList* list, OccurrenceFilterWorld* filterWorld, Objects::IWorld* world)
{
    for (int i = 0; i < list->Count(); ++i)
    {
        DependencyNotifier* notifier = list->At(i);
        // A completed notifier does not count, so a group that was notified once can get a new one
        // when it is filed again.
        if (!notifier || notifier->NotificationComplete())
            continue;
        auto* group = static_cast<GroupOccurrenceNotifier*>(
            notifier->GetInterface(GroupOccurrenceNotifier::InterfaceID()));
        // Both worlds have to match: the same group filed for one filter world but under two
        // answering worlds carries two notifiers.
        if (group && group->FilterWorld() == filterWorld && group->World() == world)
            return true;
    }
    return false;
}
} // namespace

EAgentControl GroupOccurrenceAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                          Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state ? state->SpatialNode() : nullptr;
    if (!spatial || spatial->IsCell() || spatial->SpatialCell())
        return eContinue;
    ARenderNode* node = state->RenderNode();
    if (!node || node->Test(ItemFlag::NeverCulled) || !node->HasChildren())
        return eContinue;
    Occurrence* path = state->Path();
    // The filter world itself is the answering world unless the path names a group, whose world
    // then takes its place.
    Objects::IWorld* world = static_cast<Objects::IWorld*>(mFilterWorld);
    if (BaseGroupNode* group = path ? path->Group() : nullptr)
        world = group->World();
    NotifierList* list = NotifierList::GetFromNode(node, true);
    if (!list || HasNotifier(list, mFilterWorld, world))
        return eContinue;
    auto* notifier = new (std::nothrow) GroupOccurrenceNotifier(world, mFilterWorld, path);
    // The list did not accept the notifier, so it is still owned here and has to be freed.
    if (notifier && !list->Add(notifier))
        delete notifier;
    return eContinue;
}
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
