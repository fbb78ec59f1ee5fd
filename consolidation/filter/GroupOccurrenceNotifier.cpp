/*
 * Takes a group's occurrences out of the fed worlds when the group enters or leaves a world.
 * NodeAboutToChange picks out the nodes in transition and asks for their removal, and
 * RemoveNodeImp then runs the filter world's removal pipeline over the node.
 */
#include "consolidation/filter/GroupOccurrenceNotifier.h"

#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
GroupOccurrenceNotifier::GroupOccurrenceNotifier(Objects::IWorld* world, OccurrenceFilterWorld* filterWorld,
                                                 Occurrence* path)
    : DependencyNotifier(world), mFilterWorld(filterWorld), mPath(path)
{
}

Objects::UString* GroupOccurrenceNotifier::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Occurrences.GroupOccurrenceNotifier");
    return id;
}

void* GroupOccurrenceNotifier::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return DependencyNotifier::GetInterface(id);
}

Objects::UString* GroupOccurrenceNotifier::ClassName()
{
    return InterfaceID();
}

void GroupOccurrenceNotifier::NodeAboutToChange(ARenderNode* node, unsigned int)
{
    if (node && !NotificationComplete() && node->Test(ItemFlag::InTransition))
        RemoveNode(node);
}

void GroupOccurrenceNotifier::RemoveNodeImp(ARenderNode* node)
{
    // mFilterWorld is a plain pointer that holds no reference, so a notifier marked complete must
    // not reach through it.
    if (node && mFilterWorld && !NotificationComplete())
        mFilterWorld->FlushCaches(node);
}
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
