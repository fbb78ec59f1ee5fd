/*
 * Exercises a world that holds at most one node: a second Add replaces the first node and drops
 * both its notifier and the world's reference. It also checks which change flags raise the box
 * revision counter.
 */
#include "tests/core/SceneFixtures.h"

#include "core/worlds/SingleNodeWorld.h"

#include <gtest/gtest.h>

using namespace Fixtures;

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
    // The remaining reference is the test's own Ref, so the world has let go of the replaced node.
    EXPECT_EQ(first->RefCount(), 1);

    EXPECT_FALSE(world->Remove(stranger));
    EXPECT_EQ(world->Node(), static_cast<ARenderNode*>(second.get()));
    EXPECT_EQ(world->GetIterator(Objects::eSceneFilterNoSpatial), nullptr);

    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterOriginal);
    ASSERT_NE(it, nullptr);
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(second.get()));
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
    // The node argument is null in both calls, so the flag alone decides whether the revision goes
    // up.
    world->NodeChanged(nullptr, ChangeFlag::SetNotDrawn);
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision);
    world->NodeChanged(nullptr, ChangeFlag::NewMatrix);
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision + 1);
}
