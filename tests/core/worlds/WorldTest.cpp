/*
 * Exercises worlds together with the notifiers that link a node to whatever depends on it. A world
 * in notification mode hangs a DependencyNotifier on the NotifierList of each node it takes and
 * removes it when the node leaves; the list can be walked while it changes, and a notifier passes
 * change calls on to its source. The tests also cover the cached world box, the one-node world and
 * the world laid over an array.
 */
#include "tests/core/SceneFixtures.h"

#include "core/worlds/ListWorld.h"
#include "core/worlds/SingleNodeWorld.h"

#include <gtest/gtest.h>

using namespace Fixtures;

namespace
{
// Not a render node: it has no "Vyx.ARenderNode" interface.
class PlainSpatial : public Objects::ISpatialNode
{
public:
    bool IsCell() override { return false; }
    Objects::SBox3 WorldBox() override { return {}; }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override { return nullptr; }
    using Objects::ISpatialNode::GetIterator;
    bool HasChildren() override { return false; }
};
} // namespace

TEST(AWorld, RefusesWhatIsNotARenderNode)
{
    Ref<RecordingWorld> world;
    PlainSpatial plain;
    EXPECT_FALSE(world->Add(&plain));
    EXPECT_FALSE(world->Remove(&plain));
    EXPECT_FALSE(world->Add(nullptr));
    // Refused calls leave the revision counter at zero, so they cause no needless recomputing of
    // boxes.
    EXPECT_EQ(world->WorldBoxInvalidateCount(), 0u);
}

TEST(AWorld, NotifiersFollowTheNotificationMode)
{
    Ref<RecordingWorld> quiet;
    Ref<RecordingWorld> notifying;
    notifying->SupportsNotification(true);
    Ref<TestNode> node;
    quiet->Add(node);
    // Notification is off unless it is switched on, so this world takes the node without hanging
    // anything on it.
    EXPECT_EQ(NotifierCount(node), 0);
    notifying->Add(node);
    EXPECT_EQ(NotifierCount(node), 1);
    EXPECT_EQ(NotifierList::GetFromNode(node, false)->At(0)->World(),
              static_cast<Objects::IWorld*>(notifying));
    // A refused add (the node is already there) hangs no second notifier.
    EXPECT_FALSE(notifying->Add(node));
    EXPECT_EQ(NotifierCount(node), 1);
    // The mode is fixed while the world holds nodes.
    notifying->SupportsNotification(false);
    EXPECT_TRUE(notifying->SupportsNotification());
    EXPECT_TRUE(notifying->Remove(node));
    EXPECT_EQ(NotifierCount(node), 0);
    // Adding and removing must not leave the transition flag set on the node.
    EXPECT_FALSE(node->Test(ItemFlag::InTransition));
}

TEST(AWorld, WorldBoxIsCachedPerParameterAndMode)
{
    Ref<RecordingWorld> world;
    Ref<TestNode> inside(Box(0, 0, 0, 1, 1, 1));
    Ref<TestNode> flagged(Box(5, 5, 5, 6, 6, 6));
    // The mode passed to WorldBox leaves out nodes that carry one of its flags: mode 0 takes both
    // nodes, mode 0x10 skips this one.
    flagged->SetFlags(0x10, true);
    world->Add(inside);
    world->Add(flagged);

    Objects::SBox3 all = world->WorldBox(0.0, 0);
    EXPECT_EQ(all, Box(0, 0, 0, 6, 6, 6));
    // Another mode selects other nodes, so it is not served from the cache.
    Objects::SBox3 unflagged = world->WorldBox(0.0, 0x10);
    EXPECT_EQ(unflagged, Box(0, 0, 0, 1, 1, 1));
    // A change to the world recomputes; the cached box is not stale.
    inside->mBox = Box(-1, -1, -1, 1, 1, 1);
    // The box was written straight into the node and the world was not told, so the cached answer
    // still stands.
    EXPECT_EQ(world->WorldBox(0.0, 0x10), Box(0, 0, 0, 1, 1, 1));
    Ref<TestNode> other(Box(2, 2, 2, 3, 3, 3));
    world->Add(other);
    // Add drops the cached box, and the recomputing also picks up the earlier change: (-1..1)
    // joined with (2..3) gives (-1..3) on each axis, with the flagged node still left out.
    EXPECT_EQ(world->WorldBox(0.0, 0x10), Box(-1, -1, -1, 3, 3, 3));
}

TEST(SingleNodeWorld, HoldsOneNodeAndReleasesTheReplacedOne)
{
    Ref<SingleNodeWorld> world;
    world->SupportsNotification(true);
    Ref<TestNode> first, second, stranger;
    EXPECT_TRUE(world->Add(first));
    EXPECT_TRUE(world->Add(second));
    EXPECT_EQ(world->Count(), 1);
    EXPECT_EQ(world->Node(), static_cast<ARenderNode*>(second.get()));
    // The replaced node no longer reports to the world.
    EXPECT_EQ(NotifierCount(first), 0);
    EXPECT_EQ(NotifierCount(second), 1);
    EXPECT_EQ(first->RefCount(), 1);

    EXPECT_FALSE(world->Remove(stranger));
    EXPECT_EQ(world->Node(), static_cast<ARenderNode*>(second.get()));
    EXPECT_EQ(world->GetIterator(Objects::eSceneFilterNoSpatial), nullptr);

    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterOriginal);
    ASSERT_NE(it, nullptr);
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(second.get()));
    // With a single node the walk ends on the second MoveNext.
    EXPECT_EQ(it->MoveNext(), nullptr);
    it->Delete();

    world->Clear();
    EXPECT_EQ(world->Count(), 0);
    EXPECT_EQ(NotifierCount(second), 0);
}

TEST(SingleNodeWorld, OnlyBoxChangesRevise)
{
    Ref<SingleNodeWorld> world;
    unsigned int revision = world->WorldBoxInvalidateCount();
    // A change of this kind cannot move the box, so boxes cached by callers stay valid and the
    // counter stands still.
    world->NodeChanged(nullptr, ChangeFlag::SetNotDrawn);
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision);
    world->NodeChanged(nullptr, ChangeFlag::NewMatrix);
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision + 1);
}

TEST(ListWorld, IteratesItsRangeAndRestarts)
{
    Ref<TestNode> a, b, c;
    ARenderNode* nodes[] = {a.get(), b.get(), c.get()};
    ListWorld world(nodes, 1, 2);
    Objects::IWorldIterator* it = world.GetIterator(Objects::eSceneFilterAll);
    EXPECT_EQ(it, static_cast<Objects::IWorldIterator*>(&world));
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(b.get()));
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(c.get()));
    EXPECT_EQ(it->MoveNext(), nullptr);
    // MoveFirst goes back to the start of the range, which is b, and not to the start of the
    // array.
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(b.get()));
    EXPECT_FALSE(world.Add(a));

    ListWorld empty(nodes, 0, 0);
    EXPECT_EQ(empty.MoveNext(), nullptr);
}

TEST(NotifierList, CompletedNotifiersLeaveAtTheEndOfTheWalk)
{
    Ref<TestNode> node;
    Ref<RecordingWorld> w1, w2, w3;
    // Passing true makes the list on a node that has none yet.
    NotifierList* list = NotifierList::GetFromNode(node, true);
    DependencyNotifier* n1 = DependencyNotifier::New(static_cast<Objects::IWorld*>(w1));
    DependencyNotifier* n2 = DependencyNotifier::New(static_cast<Objects::IWorld*>(w2));
    DependencyNotifier* n3 = DependencyNotifier::New(static_cast<Objects::IWorld*>(w3));
    list->Add(n1);
    list->Add(n2);
    list->Add(n3);

    std::vector<DependencyNotifier*> visited;
    NotifierList::Iterator* it = list->GetIterator();
    while (it->MoveNext())
    {
        visited.push_back(it->Current());
        if (it->Current() == n1)
            n3->SetNotificationComplete(); // ahead of the walk: still visited
    }
    // The completed notifier is still counted while the iterator exists. Its removal waits for
    // Delete, so entries do not shift under a walk in progress.
    EXPECT_EQ(list->Count(), 3);
    it->Delete();
    EXPECT_EQ(visited, (std::vector<DependencyNotifier*>{n1, n2, n3}));
    ASSERT_EQ(list->Count(), 2);

    // Removing an entry before the current one makes the walk find its place again.
    Ref<RecordingWorld> w4;
    DependencyNotifier* n4 = DependencyNotifier::New(static_cast<Objects::IWorld*>(w4));
    list->Add(n4);
    it = list->GetIterator();
    ASSERT_TRUE(it->MoveNext());
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current(), n2);
    // The list goes from {n1, n2, n4} to {n2, n4}, so n2 moves from index 1 to index 0. A walk
    // that simply went on to index 2 would miss n4.
    list->Remove(n1);
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current(), n4);
    EXPECT_FALSE(it->MoveNext());
    it->Delete();

    DependencyNotifier stranger(static_cast<Objects::IWorld*>(w1));
    // Removing a notifier that is not on the list changes nothing.
    list->Remove(&stranger);
    EXPECT_EQ(list->Count(), 2);
}

TEST(DependencyNotifier, KindsAndWorlds)
{
    Ref<TestNode> node;
    Ref<RecordingWorld> world;
    DependencyNotifier ofWorld(static_cast<Objects::IWorld*>(world));
    DependencyNotifier ofNode(static_cast<ARenderNode*>(node));
    // The source is passed as a bare ARefCounted, so its kind has to be found from the object
    // itself.
    DependencyNotifier ofCounted(static_cast<Objects::ARefCounted*>(static_cast<Objects::IWorld*>(world)));
    EXPECT_EQ(ofWorld.SourceKind(), DependencyNotifier::eWorld);
    EXPECT_EQ(ofNode.SourceKind(), DependencyNotifier::eRenderNode);
    EXPECT_EQ(ofCounted.SourceKind(), DependencyNotifier::eWorld);
    EXPECT_EQ(ofNode.World(), nullptr);
    EXPECT_EQ(ofNode.RenderNode(), static_cast<ARenderNode*>(node));
    EXPECT_TRUE(ofWorld.IsOwner(static_cast<Objects::IWorld*>(world)));

    // About-to-change and changed come in pairs and keep the source alive between them.
    int refs = world->RefCount();
    ofWorld.NodeAboutToChange(node, 0x2);
    // The extra reference taken by the first call is given back by the second. A call without its
    // partner would leave the count wrong.
    EXPECT_EQ(world->RefCount(), refs + 1);
    ofWorld.NodeChanged(node, 0x2);
    EXPECT_EQ(world->RefCount(), refs);
    // The world logged one entry for each of the two calls, so each was passed on exactly once.
    EXPECT_EQ(world->CountOf('a'), 1);
    EXPECT_EQ(world->CountOf('c'), 1);
}
