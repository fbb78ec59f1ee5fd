/*
 * Checks that a group packet keeps its lists of children to add and remove consistent, and that
 * applying it updates the group's world and the children's notifiers together.
 */
#include "tests/core/SceneFixtures.h"

#include "core/changes/GroupChangePacket.h"
#include "core/nodes/GroupNode.h"

#include <gtest/gtest.h>

using namespace Fixtures;

TEST(GroupChangePacket, ChildListsCancelAndDriveTheTypeBits)
{
    Ref<GroupNode> group;
    Ref<TestNode> child;
    Objects::AutoPtr<GroupChangePacket> p(static_cast<GroupChangePacket*>(group->NewChangePacket()));
    p->ChildToRemove(child);
    EXPECT_EQ(p->ChangeType(), ChangeFlag::ChildrenToRemove);
    p->ChildToAdd(child);
    // Adding a child that was due for removal cancels both requests, so neither list has a live
    // entry and no type bit stays set.
    EXPECT_EQ(p->ChangeType(), 0u);
    EXPECT_EQ(p->ChildrenToAdd().LiveCount(), 0);
    EXPECT_EQ(p->ChildrenToRemove().LiveCount(), 0);
    p->ChildToAdd(child);
    p->ChildToAdd(child);
    // A repeated add of the same child is recorded once.
    EXPECT_EQ(p->ChildrenToAdd().LiveCount(), 1);
}

TEST(GroupChangePacket, UpdateAddsAndRemovesChildrenWithNotifiers)
{
    Ref<GroupNode> group;
    Ref<RecordingWorld> own;
    // The group gets its world before the update, so that the added children can be looked for
    // there.
    group->World(own);
    Ref<TestNode> a, b;
    {
        Objects::AutoPtr<GroupChangePacket> add(static_cast<GroupChangePacket*>(group->NewChangePacket()));
        add->ChildToAdd(a);
        add->ChildToAdd(b);
        add->UpdateNode();
        EXPECT_TRUE(own->Holds(a));
        EXPECT_TRUE(own->Holds(b));
        ASSERT_EQ(NotifierCount(a), 1);
        EXPECT_EQ(NotifierList::GetFromNode(a, false)->At(0)->Group(),
                  static_cast<BaseGroupNode*>(group.get()));
        EXPECT_TRUE(a->Test(ItemFlag::InTransition));
    }
    // The packet's end clears the children's transition flag.
    EXPECT_FALSE(a->Test(ItemFlag::InTransition));

    Objects::AutoPtr<GroupChangePacket> remove(static_cast<GroupChangePacket*>(group->NewChangePacket()));
    remove->ChildToRemove(a);
    remove->UpdateNode();
    EXPECT_FALSE(own->Holds(a));
    EXPECT_EQ(NotifierCount(a), 0);
    // Removing one child leaves the other's notifier in place.
    EXPECT_EQ(NotifierCount(b), 1);
}
