#include "tests/core/SceneFixtures.h"

#include "core/changes/NotifierList.h"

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
    EXPECT_EQ(world->WorldBoxInvalidateCount(), 0u);
}

TEST(AWorld, NotifiersFollowTheNotificationMode)
{
    Ref<RecordingWorld> quiet;
    Ref<RecordingWorld> notifying;
    notifying->SupportsNotification(true);
    Ref<TestNode> node;
    quiet->Add(node);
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
    EXPECT_FALSE(node->Test(ItemFlag::InTransition));
}

TEST(AWorld, WorldBoxIsCachedPerParameterAndMode)
{
    Ref<RecordingWorld> world;
    Ref<TestNode> inside(Box(0, 0, 0, 1, 1, 1));
    Ref<TestNode> flagged(Box(5, 5, 5, 6, 6, 6));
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
    EXPECT_EQ(world->WorldBox(0.0, 0x10), Box(0, 0, 0, 1, 1, 1));
    Ref<TestNode> other(Box(2, 2, 2, 3, 3, 3));
    world->Add(other);
    EXPECT_EQ(world->WorldBox(0.0, 0x10), Box(-1, -1, -1, 3, 3, 3));
}
