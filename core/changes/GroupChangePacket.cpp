/*
 * Collects the children a group gains and loses, and applies both sets to the group's world in
 * UpdateNode. Each edit passes through MoveInto, which keeps a child out of both lists at once,
 * and UpdateChangeType then derives the change bits from what is left. MergeChanges replays a
 * later packet's lists through the same path, so opposite edits cancel across packets too.
 */
#include "core/changes/GroupChangePacket.h"

#include "core/changes/DependencyNotifier.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/BaseGroupNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

GroupChangePacket::GroupChangePacket(BaseGroupNode* group) : ChangePacket(group) {}

// The add list outlives UpdateNode for this loop: the children stay InTransition until the packet
// itself goes.
GroupChangePacket::~GroupChangePacket()
{
    for (int i = 0; i < mChildrenToAdd.Count(); ++i)
        if (ARenderNode* child = mChildrenToAdd[i])
            child->SetFlags(ItemFlag::InTransition, false);
}

BaseGroupNode* GroupChangePacket::Group()
{
    ARenderNode* node = mNode.Get();
    return node ? static_cast<BaseGroupNode*>(node->GetInterface(BaseGroupNode::InterfaceID())) : nullptr;
}

void GroupChangePacket::UpdateChangeType()
{
    // The bits are rebuilt from the live counts, because a cancelled edit may have emptied a list
    // whose bit was set earlier.
    mChangeType &= ~ChangeFlag::ChildrenBits;
    if (mChildrenToAdd.LiveCount() >= 1)
        mChangeType |= ChangeFlag::ChildrenToAdd;
    if (mChildrenToRemove.LiveCount() >= 1)
        mChangeType |= ChangeFlag::ChildrenToRemove;
}

void GroupChangePacket::MoveInto(RenderNodeList& into, RenderNodeList& cancel, ARenderNode* child)
{
    // An opposite edit still pending is undone instead of recorded. With child A in the add list,
    // ChildToRemove(A) takes A out of it and puts nothing in the remove list, so neither list asks
    // for work on A.
    int at = cancel.IndexOf(child);
    if (at >= 0)
    {
        cancel.SoftRemove(at);
        return;
    }
    if (!into.Contains(child))
        into.Add(child);
}

void GroupChangePacket::ChildToAdd(ARenderNode* child)
{
    if (!child)
        return;
    MoveInto(mChildrenToAdd, mChildrenToRemove, child);
    UpdateChangeType();
}

void GroupChangePacket::ChildToRemove(ARenderNode* child)
{
    if (!child)
        return;
    MoveInto(mChildrenToRemove, mChildrenToAdd, child);
    UpdateChangeType();
}

bool GroupChangePacket::UpdateNode()
{
    BaseGroupNode* group = Group();
    if (group)
    {
        Objects::IWorld* world = group->World();
        if (mChangeType & ChangeFlag::ChildrenToAdd)
        {
            mChildrenToAdd.Compress();
            for (int i = 0; i < mChildrenToAdd.Count(); ++i)
            {
                ARenderNode* child = mChildrenToAdd[i];
                if (!child)
                    continue;
                if (NotifierList* list = NotifierList::GetFromNode(child, true))
                {
                    // The cast selects the overload for a general source; a plain group pointer
                    // could bind to the one for ARenderNode.
                    DependencyNotifier* notifier =
                        DependencyNotifier::New(static_cast<Objects::ARefCounted*>(group));
                    // The list owns the notifier only once Add succeeds, so a refused one is
                    // deleted here.
                    if (notifier && !list->Add(notifier))
                        delete notifier;
                }
                child->SetFlags(ItemFlag::InTransition, true);
                if (world)
                {
                    world->Add(child);
                    group->SetFlags(ItemFlag::WorldBoxValid, false);
                }
            }
        }
        if (mChangeType & ChangeFlag::ChildrenToRemove)
        {
            mChildrenToRemove.Compress();
            for (int i = 0; i < mChildrenToRemove.Count(); ++i)
            {
                ARenderNode* child = mChildrenToRemove[i];
                if (!child)
                    continue;
                NotifierList::CompleteForWorld(child, world);
                if (world && world->Remove(child))
                    group->SetFlags(ItemFlag::WorldBoxValid, false);
            }
            // Cleared so that applying the packet again would not repeat the removals; the add
            // list is kept for the destructor.
            mChildrenToRemove.Clear();
        }
    }
    return ChangePacket::UpdateNode();
}

IChangePacket& GroupChangePacket::MergeChanges(IChangePacket& laterPacket)
{
    mChildrenToAdd.Compress();
    mChildrenToRemove.Compress();
    // A packet of another class has no child lists, so only the base merge applies to it.
    GroupChangePacket* later = dynamic_cast<GroupChangePacket*>(&laterPacket);
    if (later && (later->mChangeType & ChangeFlag::ChildrenToAdd))
    {
        later->mChildrenToAdd.Compress();
        for (int i = 0; i < later->mChildrenToAdd.Count(); ++i)
            if (ARenderNode* child = later->mChildrenToAdd[i])
                MoveInto(mChildrenToAdd, mChildrenToRemove, child);
        UpdateChangeType();
    }
    if (later && (later->mChangeType & ChangeFlag::ChildrenToRemove))
    {
        later->mChildrenToRemove.Compress();
        for (int i = 0; i < later->mChildrenToRemove.Count(); ++i)
            if (ARenderNode* child = later->mChildrenToRemove[i])
                MoveInto(mChildrenToRemove, mChildrenToAdd, child);
        UpdateChangeType();
    }
    return ChangePacket::MergeChanges(laterPacket);
}
} // namespace Graphics
} // namespace Vyx
