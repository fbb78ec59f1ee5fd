/*
 * Exercises GroupNode, a node that keeps its children in a world of its own: what it refuses
 * without one, how children report through it, and how its world box follows its matrix and that
 * world. The tests build nodes and worlds from the shared fixtures and read the outcome from
 * notifier counts, item flags, boxes and the events a RecordingWorld has logged. Where a change
 * has to travel, it is queued with a StandardObjectManager and looked for after SyncChanges.
 */
#include "tests/core/SceneFixtures.h"

#include "core/changes/StandardObjectManager.h"
#include "core/nodes/GroupNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/SingleNodeWorld.h"

#include <gtest/gtest.h>

using namespace Fixtures;

TEST(GroupNode, WithoutAWorldItRefusesChildren)
{
    Ref<GroupNode> group;
    Ref<TestNode> child;
    EXPECT_FALSE(group->AddChild(child, true));
    EXPECT_FALSE(group->RemoveChild(child, true));
    // Without a world the iterator is null, not an empty one, so a caller has to test it before
    // MoveFirst.
    EXPECT_EQ(group->GetIterator(Objects::eSceneFilterOriginal), nullptr);
    EXPECT_FALSE(group->HasChildren());
    EXPECT_EQ(group->ItemFlags(), ItemFlag::IgnoreDCClipping);
    Ref<BaseGroupNode> base;
    // A new BaseGroupNode carries NoCulling on top; a new GroupNode must not.
    EXPECT_EQ(base->ItemFlags(), ItemFlag::IgnoreDCClipping | ItemFlag::NoCulling);
}

TEST(GroupNode, ChildrenCarryOneNotifierOfTheGroup)
{
    Ref<GroupNode> group;
    Ref<RecordingWorld> own;
    // Switched on first, so that the false below shows that World() turned it off.
    own->SupportsNotification(true);
    group->World(own);
    // The group's children report through the group, not the world.
    EXPECT_FALSE(own->SupportsNotification());
    Ref<TestNode> child;
    ASSERT_TRUE(group->AddChild(child, true));
    ASSERT_EQ(NotifierCount(child), 1);
    DependencyNotifier* notifier = NotifierList::GetFromNode(child, false)->At(0);
    EXPECT_EQ(notifier->SourceKind(), DependencyNotifier::eGroupNode);
    // The source kind names the group, yet the world recorded is the group's own one.
    EXPECT_EQ(notifier->World(), static_cast<Objects::IWorld*>(own));
    EXPECT_TRUE(group->HasWorldBox());
    EXPECT_TRUE(group->RemoveChild(child, true));
    EXPECT_EQ(NotifierCount(child), 0);
    // The world is still set here; losing the only child is enough to leave the group without a
    // box.
    EXPECT_FALSE(group->HasWorldBox());
}

TEST(GroupNode, ChangesOfChildrenClimbToTheWorldsAboveOncePerChange)
{
    Ref<RecordingWorld> scene;
    scene->SupportsNotification(true);
    StandardObjectManager manager(scene);
    Ref<GroupNode> outer, inner;
    Ref<RecordingWorld> outerWorld, innerWorld;
    // Each group gets its world before any child is added, because a group without one refuses
    // children.
    outer->World(outerWorld);
    inner->World(innerWorld);
    Ref<TestNode> a, b;
    // The nesting is scene, outer, inner, then a and b, so a change of a leaf has two groups to
    // climb through.
    outer->AddChild(inner, true);
    inner->AddChild(a, true);
    inner->AddChild(b, true);
    manager.AddNode(outer);
    manager.SyncChanges();

    // Baselines are taken after the first sync, so that events from building the scene stay out of
    // the counts below.
    size_t before = scene->Events().size();
    int innerBefore = innerWorld->CountOf('a');
    int outerBefore = outerWorld->CountOf('c');
    manager.ChangeNode(
        [&]
        {
            CountingPacket* p = new CountingPacket(a);
            p->ChangeType(ChangeFlag::NewMatrix);
            return p;
        }());
    manager.ChangeNode(
        [&]
        {
            CountingPacket* p = new CountingPacket(b);
            p->ChangeType(ChangeFlag::NewMatrix);
            return p;
        }());
    manager.SyncChanges();
    std::vector<RecordingWorld::Event> events = scene->Events();
    // Each child change reaches the scene once, as a change of the outer group.
    std::vector<std::pair<char, ARenderNode*>> seen;
    for (size_t i = before; i < events.size(); ++i)
        seen.push_back({events[i].kind, events[i].node});
    // The two packets share one sync but are not merged, and each 'a' is followed by its 'c'
    // before the next pair begins. Two leaves therefore give four events, and inner, a and b are
    // never named to the scene.
    std::vector<std::pair<char, ARenderNode*>> expected = {
        {'a', outer.get()}, {'c', outer.get()}, {'a', outer.get()}, {'c', outer.get()}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(innerWorld->CountOf('a') - innerBefore, 2);
    EXPECT_EQ(outerWorld->CountOf('c') - outerBefore, 2);
    // Neither group may keep the changing flag once the sync is over, while the outer box must be
    // stale because nodes two levels below it changed.
    EXPECT_FALSE(outer->Test(ItemFlag::GroupChanging));
    EXPECT_FALSE(inner->Test(ItemFlag::GroupChanging));
    EXPECT_FALSE(outer->Test(ItemFlag::WorldBoxValid));
}

TEST(GroupNode, ReplacingOrDroppingTheWorldReleasesTheChildren)
{
    // Declared outside the inner scope, so that the child and both worlds outlive the group and
    // can show what its destruction left behind.
    Ref<TestNode> child;
    Ref<RecordingWorld> first, second;
    {
        Ref<GroupNode> group;
        group->World(first);
        group->AddChild(child, true);
        ASSERT_EQ(NotifierCount(child), 1);
        group->World(second);
        EXPECT_EQ(NotifierCount(child), 0);

        // Added again, now under the second world, so that the assignment below has a notifier to
        // take away.
        group->AddChild(child, true);
        Ref<GroupNode> other;
        other->World(first);
        *group.get() = *other.get(); // assignment drops the old world too
        EXPECT_EQ(NotifierCount(child), 0);
        group->World(second);
        // With false the child joins without a notifier, and it is removed with the same argument.
        group->AddChild(child, false);
        EXPECT_EQ(NotifierCount(child), 0);
        group->RemoveChild(child, false);
        // This notifier is left in place on purpose: the end of the scope has to remove it.
        group->AddChild(child, true);
    }
    // The group is gone; its child must not point at it any more. A later
    // change of the child reaches no freed group.
    EXPECT_EQ(NotifierCount(child), 0);
    StandardObjectManager manager(nullptr);
    CountingPacket* p = new CountingPacket(child);
    p->ChangeType(ChangeFlag::NewMatrix);
    manager.ChangeNode(p);
    manager.SyncChanges();
    // The packet is still applied exactly once, though the manager has no world and no group is
    // listening.
    EXPECT_EQ(child->mApplied, 1);
}

TEST(GroupNode, BoxesFollowTheMatrixAndTheWorld)
{
    Ref<GroupNode> group;
    Ref<RecordingWorld> own;
    group->World(own);
    Ref<TestNode> child(Box(0, 0, 0, 1, 1, 1));
    group->AddChild(child, true);
    EXPECT_EQ(group->WorldBox(), Box(0, 0, 0, 1, 1, 1));
    group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({10.0f, 0.0f, 0.0f})),
                       false);
    // A new matrix only marks the box stale; the next read works it out again, moving x from 0..1
    // to 10..11.
    EXPECT_FALSE(group->Test(ItemFlag::WorldBoxValid));
    EXPECT_EQ(group->WorldBox(), Box(10, 0, 0, 11, 1, 1));
    // A null matrix means no movement: the box returns to the child's own and keeps nothing of the
    // earlier shift.
    group->WorldMatrix(nullptr, false);
    EXPECT_EQ(group->WorldBox(), Box(0, 0, 0, 1, 1, 1));
    // Without a world the box is empty, never the last one transformed again.
    group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({10.0f, 0.0f, 0.0f})),
                       false);
    group->World(nullptr);
    EXPECT_TRUE(group->WorldBox().IsEmpty());
}

TEST(GroupNode, FilterTwoAsksTheWorldForTheSceneAsBuilt)
{
    Ref<GroupNode> group;
    Ref<SingleNodeWorld> own;
    group->World(own);
    Ref<TestNode> child;
    group->AddChild(child, true);
    Objects::IWorldIterator* it = group->GetIterator(Objects::eSceneFilterNoSpatial);
    ASSERT_NE(it, nullptr);
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(child.get()));
    // The caller gives the iterator back itself.
    it->Delete();
}

TEST(GroupNode, AnIncompleteChildBoxStillGetsTheGroupsMatrix)
{
    Ref<GroupNode> group;
    Ref<RecordingWorld> own;
    group->World(own);
    Ref<TestNode> boxed(Box(0, 0, 0, 1, 1, 1));
    Ref<TestNode> unbounded; // its box realization answers 1
    group->AddChild(boxed, true);
    group->AddChild(unbounded, true);
    group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({10.0f, 0.0f, 0.0f})),
                       false);

    Devices::ADrawContext dc;
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    // The state stands on the group with no parent matrix set, so only the group's own matrix can
    // move the result.
    state->SpatialNode(group.get());
    // The boxed child gives 0..1 in x, which becomes 10..11; the unbounded one adds nothing and
    // must not stop the matrix from being applied. The box is held by value, so the state can be
    // given back before it is compared.
    Objects::SBox3 box = group->WorldBox(dc, *state);
    state->Delete();
    EXPECT_EQ(box, Box(10, 0, 0, 11, 1, 1));
    // Not cached: the next request walks again.
    EXPECT_FALSE(group->Test(ItemFlag::WorldBoxValid));
}
