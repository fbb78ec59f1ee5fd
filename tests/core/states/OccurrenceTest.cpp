/*
 * Checks the ownership rules of Occurrence, a link that points to a parent link and a node, by
 * comparing object and reference counts before and after.
 */
#include "core/states/Occurrence.h"
#include "core/nodes/GroupNode.h"

#include "platform/objects/model/AutoPtr.h"

#include <gtest/gtest.h>

using namespace Vyx;
using namespace Vyx::Graphics;

TEST(Occurrence, HoldsItsParentAndItsNode)
{
    const int links = Occurrence::NetObjectCount();
    Objects::AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
    {
        Objects::AutoPtr<Occurrence> top = Objects::MakeShared<Occurrence>(nullptr, group.Get());
        Objects::AutoPtr<Occurrence> below = Objects::MakeShared<Occurrence>(top.Get(), nullptr);
        // From here on only the link below keeps the top one alive.
        top = nullptr;
        ASSERT_NE(below->Parent(), nullptr);
        EXPECT_EQ(below->Parent()->RenderNode(), group.Get());
        EXPECT_EQ(below->Parent()->Parent(), nullptr);
        EXPECT_EQ(below->RenderNode(), nullptr);
        // One reference from the test and one from the top link.
        EXPECT_EQ(group->RefCount(), 2);
        EXPECT_FALSE(below->IsAboutToChange());
    }
    EXPECT_EQ(Occurrence::NetObjectCount(), links);
    EXPECT_EQ(group->RefCount(), 1);
}

// A host's node held without references (in a list world over its own
// array) outlives the occurrences made of it.
TEST(Occurrence, ANodeThatNobodyCountsIsOnlyPointedTo)
{
    GroupNode* uncounted = new GroupNode();
    // Read after the node is made, so an unchanged count means that releasing the link did not
    // destroy it.
    const int nodes = ARenderNode::NetObjectCount();
    Objects::AutoPtr<Occurrence> link = Objects::MakeShared<Occurrence>(nullptr, uncounted);
    EXPECT_EQ(link->RenderNode(), uncounted);
    link = nullptr;
    EXPECT_EQ(ARenderNode::NetObjectCount(), nodes);
    EXPECT_EQ(uncounted->RefCount(), 0);
    // No reference was ever taken, so the node has to be deleted directly.
    uncounted->Delete();
}

TEST(Occurrence, ADeepChainIsFreedFromItsLeaf)
{
    const int links = Occurrence::NetObjectCount();
    Objects::AutoPtr<Occurrence> leaf;
    for (int i = 0; i < 200000; ++i)
        leaf = Objects::MakeShared<Occurrence>(leaf.Get(), nullptr);
    EXPECT_EQ(Occurrence::NetObjectCount(), links + 200000);
    // Each link is held only by the next, so this frees all 200000 in one go; a nested destructor
    // call for each link could exhaust the stack.
    leaf = nullptr;
    EXPECT_EQ(Occurrence::NetObjectCount(), links);
}
