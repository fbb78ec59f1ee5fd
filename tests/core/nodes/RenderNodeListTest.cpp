/*
 * Checks that RenderNodeList can empty a slot without shifting the others, and that asking for its
 * nodes closes the gaps.
 */
#include "tests/core/SceneFixtures.h"

#include "core/nodes/RenderNodeList.h"

#include <gtest/gtest.h>

using namespace Fixtures;

TEST(RenderNodeList, SoftRemovalAndCompression)
{
    Ref<TestNode> a, b, c, d;
    RenderNodeList list;
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_FALSE(list.Insert(0, nullptr));
    list.Add(a);
    list.Add(b);
    list.Add(c);
    EXPECT_TRUE(list.SoftRemove(1));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.LiveCount(), 2);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_FALSE(list.IsCompressed());
    EXPECT_EQ(b->RefCount(), 1);
    // Removing an already empty slot succeeds again but must not lower the live count twice.
    EXPECT_TRUE(list.SoftRemove(1));
    EXPECT_EQ(list.LiveCount(), 2);

    RenderNodeList copy(list);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.LiveCount(), 2);
    EXPECT_EQ(copy[1], nullptr);

    // This call compresses the list: a, null, c becomes a, c, and c moves from index 2 to 1.
    ListOfNodes& nodes = list.RenderNodes();
    ASSERT_EQ(nodes.Count(), 2);
    EXPECT_EQ(list[0], static_cast<ARenderNode*>(a));
    EXPECT_EQ(list[1], static_cast<ARenderNode*>(c));

    list.SetAt(1, nullptr);
    EXPECT_EQ(list.LiveCount(), 1);
    list.SetAt(1, d);
    EXPECT_EQ(list.LiveCount(), 2);
    // The list goes from a, d to b, a, d, and removing a then leaves b, d.
    EXPECT_TRUE(list.Insert(0, b));
    EXPECT_EQ(list.IndexOf(b), 0);
    EXPECT_TRUE(list.Remove(a));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(a->RefCount(), 2); // the copy still holds it
    list.SetCount(0);
    EXPECT_EQ(list.LiveCount(), 0);
    EXPECT_EQ(d->RefCount(), 1);
}
