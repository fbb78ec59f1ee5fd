#include "tests/core/SceneFixtures.h"

#include "core/worlds/ListWorld.h"

#include <gtest/gtest.h>

using namespace Fixtures;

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
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), static_cast<Objects::ISpatialNode*>(b.get()));
    EXPECT_FALSE(world.Add(a));

    ListWorld empty(nodes, 0, 0);
    EXPECT_EQ(empty.MoveNext(), nullptr);
}
