/*
 * Presents a separate world of nodes as a single node. The group has no box, matrix or drawing of
 * its own; its content is reached through the iterator of its world. Children added with a
 * notifier get one that refers back to this group, and those notifiers must be marked complete
 * before the group lets go of the world or is destroyed. The marking walks the current world, so
 * it has to come before any change of mWorld.
 */
#include "core/nodes/BaseGroupNode.h"

#include "core/changes/DependencyNotifier.h"
#include "core/changes/GroupChangePacket.h"
#include "core/changes/NotifierList.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
using Objects::SBox3;
using Objects::SharedMatrix;
using Objects::UString;

BaseGroupNode::BaseGroupNode()
{
    SetFlags(ItemFlag::IgnoreDCClipping | ItemFlag::NoCulling, true);
}

// The copy refers to the same world object, not to a clone, so a child added through either group
// shows up in both.
BaseGroupNode::BaseGroupNode(const BaseGroupNode& other)
    : ARenderNode(other), NetObjectCountImpl<BaseGroupNode>(other), mWorld(other.mWorld.Get())
{
}

BaseGroupNode& BaseGroupNode::operator=(const BaseGroupNode& other)
{
    if (this == &other)
        return *this;
    ARenderNode::operator=(other);
    // Assigning a group that has the same world leaves the notifiers active, since the nodes still
    // belong to this group.
    if (other.mWorld.Get() != mWorld.Get())
    {
        // The old world's nodes must no longer point at this group.
        MarkOwnedNotifiersRemoved();
        mWorld = other.mWorld.Get();
    }
    return *this;
}

BaseGroupNode::~BaseGroupNode()
{
    // Must come before the pointer is cleared: without a world the walk returns at once and the
    // nodes would keep active notifiers for a destroyed group.
    MarkOwnedNotifiersRemoved();
    mWorld = nullptr;
}

UString* BaseGroupNode::InterfaceID()
{
    static UString* id = Objects::Intern(u"BaseGroupNode");
    return id;
}

void* BaseGroupNode::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

UString* BaseGroupNode::ClassName()
{
    return InterfaceID();
}

SBox3 BaseGroupNode::WorldBox()
{
    return SBox3();
}

Objects::IWorldIterator* BaseGroupNode::GetIterator(Objects::ESceneFilter filter)
{
    Objects::IWorld* world = mWorld.Get();
    if (!world)
        return nullptr;
    // Filter value 2 is passed to the world as 0; other values go through as given. The result is
    // null when the group has no world.
    if (static_cast<int>(filter) == 2)
        filter = static_cast<Objects::ESceneFilter>(0);
    return world->GetIterator(filter);
}

bool BaseGroupNode::HasChildren()
{
    return mWorld.Get() != nullptr;
}

IChangePacket* BaseGroupNode::NewChangePacket()
{
    return new GroupChangePacket(this);
}

SharedMatrix* BaseGroupNode::WorldMatrix()
{
    return nullptr;
}

bool BaseGroupNode::HasWorldBox()
{
    return false;
}

void BaseGroupNode::RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) {}

void BaseGroupNode::World(Objects::IWorld* world)
{
    // Runs while mWorld is still the old world, because that is the one whose nodes are walked. A
    // null argument simply detaches the group.
    MarkOwnedNotifiersRemoved();
    mWorld = world;
    SetFlags(ItemFlag::WorldBoxValid, false);
    if (world)
    {
        if (world->IsConsolidated())
            SetFlags(ItemFlag::AlreadyConsolidated, true);
        // The children report through the group's notifiers instead.
        world->SupportsNotification(false);
    }
}

bool BaseGroupNode::AddChild(ARenderNode* child, bool withNotifier)
{
    // Fails without a world or a child, before any flag or notifier is touched.
    Objects::IWorld* world = mWorld.Get();
    if (!world || !child)
        return false;
    if (withNotifier)
        AddChildAndNotifier(child);
    else
        world->Add(child);
    SetFlags(ItemFlag::WorldBoxValid, false);
    return true;
}

void BaseGroupNode::AddChildAndNotifier(ARenderNode* child)
{
    // The flag stays set across the whole change, from the first announcement to the last, and is
    // cleared at the end.
    child->SetFlags(ItemFlag::InTransition, true);
    NotifierList* own = NotifierList::GetFromNode(this, false);
    // A group without a notifier list skips the announcements before and after, but the child is
    // still added and still gets its notifier.
    if (own)
    {
        NotifierList::Iterator* it = own->GetIterator();
        while (it && it->MoveNext())
            DependencyNotifier::GroupAboutToChange(this, ChangeFlag::ChildrenToAdd);
        if (it)
            it->Delete();
    }
    // The notifier is attached before the child enters the world, so the child already has its
    // link to the group when the world receives it.
    if (NotifierList* list = NotifierList::GetFromNode(child, true))
    {
        DependencyNotifier* notifier = DependencyNotifier::New(static_cast<ARenderNode*>(this));
        // A notifier that the list does not accept still belongs to this method and is deleted
        // here.
        if (notifier && !list->Add(notifier))
            delete notifier;
    }
    mWorld->Add(child);
    if (own)
    {
        NotifierList::Iterator* it = own->GetIterator();
        while (it && it->MoveNext())
            DependencyNotifier::GroupChanged(this, ChangeFlag::ChildrenToAdd, false);
        if (it)
            it->Delete();
    }
    child->SetFlags(ItemFlag::InTransition, false);
}

bool BaseGroupNode::RemoveChild(ARenderNode* child, bool withNotifier)
{
    Objects::IWorld* world = mWorld.Get();
    if (!world || !child)
        return false;
    if (!withNotifier)
    {
        if (!world->Remove(child))
            return false;
        SetFlags(ItemFlag::WorldBoxValid, false);
        return true;
    }
    // Holds a reference during the removal, since the world may have the last one and the child's
    // flag is still written afterwards.
    Objects::AutoPtr<ARenderNode> hold(child);
    child->SetFlags(ItemFlag::InTransition, true);
    NotifierList* own = NotifierList::GetFromNode(this, false);
    if (own)
    {
        NotifierList::Iterator* it = own->GetIterator();
        while (it && it->MoveNext())
            DependencyNotifier::GroupAboutToChange(this, ChangeFlag::ChildrenToRemove);
        if (it)
            it->Delete();
    }
    // Closes the child's notifiers for this world while the child is still in it; the announcement
    // that the group has changed follows only after the actual removal.
    NotifierList::CompleteForWorld(child, world);
    world->Remove(child);
    if (own)
    {
        NotifierList::Iterator* it = own->GetIterator();
        while (it && it->MoveNext())
            DependencyNotifier::GroupChanged(this, ChangeFlag::ChildrenToRemove, false);
        if (it)
            it->Delete();
    }
    child->SetFlags(ItemFlag::InTransition, false);
    SetFlags(ItemFlag::WorldBoxValid, false);
    return true;
}

// Recurses through the items the iterator yields. An original item is checked itself and not
// descended into; any other item is descended into if it offers an iterator. The notifiers are
// only marked complete, not taken out of their lists, so the list being walked is not altered
// here.
void BaseGroupNode::MarkOwnedNotifiers(Objects::IWorldIterator* it)
{
    it->MoveFirst(vec3<float>{0.0f, 0.0f, 0.0f});
    while (Objects::ISpatialNode* item = it->MoveNext())
    {
        if (item->IsOriginal())
        {
            ARenderNode* node = static_cast<ARenderNode*>(item->GetInterface(ARenderNode::InterfaceID()));
            NotifierList* list = node ? NotifierList::GetFromNode(node, false) : nullptr;
            if (!list)
                continue;
            NotifierList::Iterator* walk = list->GetIterator();
            // A node can carry notifiers of several owners, so those that belong to others are
            // left alone.
            while (walk && walk->MoveNext())
                if (walk->Current()->IsOwner(static_cast<Objects::ARefCounted*>(this)))
                    walk->Current()->SetNotificationComplete();
            if (walk)
                walk->Delete();
        }
        else if (Objects::IWorldIterator* sub = item->GetIterator())
        {
            MarkOwnedNotifiers(sub);
            // Iterators obtained here are released here, while the one passed in is left to the
            // caller.
            sub->Delete();
        }
    }
}

void BaseGroupNode::MarkOwnedNotifiersRemoved()
{
    Objects::IWorld* world = mWorld.Get();
    if (!world)
        return;
    // Filter 0 is used for the walk. A world that returns no iterator has nothing to mark.
    Objects::IWorldIterator* it = world->GetIterator(static_cast<Objects::ESceneFilter>(0));
    if (!it)
        return;
    MarkOwnedNotifiers(it);
    it->Delete();
}
} // namespace Graphics
} // namespace Vyx
