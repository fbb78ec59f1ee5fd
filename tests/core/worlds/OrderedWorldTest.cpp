/*
 * Exercises a world that keeps its nodes in a tree of cells, in the order they were added. Add
 * fills the current leaf and opens new cells at the right edge when one is full, and each cell's
 * box covers everything below it. The tests check the shape of the tree, the order of iteration,
 * the refusal of edits other than Add and Clear, box growth after a node moves, and deep copies,
 * also when memory runs out. The World and Nodes helpers hold the references, so the reference
 * counts checked here include theirs.
 */
#include "core/worlds/OrderedWorld.h"

#include "tests/core/RefusedAllocations.h"
#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

using namespace SpatialFixtures;
using Objects::ISpatialNode;

namespace
{
// Holds one reference for the length of a scope, so the world is released on every way out of a
// test, also when a failed ASSERT returns early.
struct World
{
    OrderedWorld* w;
    explicit World(OrderedWorld* world) : w(world) { w->AddRef(); }
    ~World() { w->ReleaseRef(); }
    OrderedWorld* operator->() const { return w; }
};

// What the world's iterator yields: cells, each with the nodes its own
// iterator yields.
std::vector<std::pair<ISpatialNode*, std::vector<ISpatialNode*>>> Walk(OrderedWorld* world)
{
    std::vector<std::pair<ISpatialNode*, std::vector<ISpatialNode*>>> out;
    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst({0, 0, 0});
    // The outer walk yields interior cells as well as leaves. An interior cell's own iterator
    // yields no nodes, so it appears in the result with an empty list.
    while (ISpatialNode* cell = it->MoveNext())
    {
        std::vector<ISpatialNode*> nodes;
        Objects::IWorldIterator* inner = cell->GetIterator(Objects::eSceneFilterOriginal);
        inner->MoveFirst({0, 0, 0});
        while (ISpatialNode* n = inner->MoveNext())
            nodes.push_back(n);
        inner->Delete();
        out.emplace_back(cell, nodes);
    }
    it->Delete();
    return out;
}

// Node i gets a box from x = i to x = i + 1, so five nodes span x from 0 to 5 and each cell's
// expected box follows from the nodes it holds. Repeated calls with the same Nodes append to it,
// which shifts the indices of later nodes.
void AddNodes(World& world, Nodes& nodes, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(world->Add(nodes.Add(Box(i, 0, 0, i + 1, 1, 1))));
}
} // namespace

TEST(OrderedWorld, TheTreeGrowsAtItsRightEdge)
{
    // The arguments are nodes per leaf and children per interior cell. With 2 and 2, five nodes
    // make the leaves {0, 1}, {2, 3} and {4}; the third leaf finds the first interior cell full,
    // so a second one is opened under the root.
    World world(new OrderedWorld(2, 2));
    Nodes nodes;
    AddNodes(world, nodes, 5);
    OrderedWorldCell* root = world->Root();
    ASSERT_EQ(root->ChildCount(), 2);
    OrderedWorldCell* left = static_cast<OrderedWorldCell*>(root->Child(0));
    OrderedWorldCell* right = static_cast<OrderedWorldCell*>(root->Child(1));
    ASSERT_EQ(left->ChildCount(), 2);
    EXPECT_EQ(static_cast<OrderedWorldCell*>(left->Child(0))->NumNodes(), 2);
    EXPECT_EQ(static_cast<OrderedWorldCell*>(left->Child(1))->NumNodes(), 2);
    ASSERT_EQ(right->ChildCount(), 1);
    EXPECT_EQ(right->Child(), world->CurrentLeaf());
    EXPECT_EQ(world->CurrentLeaf()->Member(0), nodes[4]);
    EXPECT_EQ(root->TotalMemberCount(), 5);
    // Every cell's box holds its subtree.
    EXPECT_EQ(root->WorldBox(), Box(0, 0, 0, 5, 1, 1));
    EXPECT_EQ(left->WorldBox(), Box(0, 0, 0, 4, 1, 1));
    EXPECT_EQ(right->WorldBox(), Box(4, 0, 0, 5, 1, 1));
    // Count answers -1 even though five nodes are held; the number of nodes comes from the root's
    // TotalMemberCount.
    EXPECT_EQ(world->Count(), -1);
}

TEST(OrderedWorld, IterationYieldsTheCellsFromTheNewestLeafBackAndEachLeafInOrder)
{
    World world(new OrderedWorld(2, 4));
    Nodes nodes;
    AddNodes(world, nodes, 5); // three leaves under the root
    OrderedWorldCell* root = world->Root();
    ASSERT_EQ(root->ChildCount(), 3);
    auto walk = Walk(world.w);
    ASSERT_EQ(walk.size(), 3u);
    EXPECT_EQ(walk[0].first, root->Child(2));
    EXPECT_EQ(walk[0].second, (std::vector<ISpatialNode*>{nodes[4]}));
    EXPECT_EQ(walk[1].second, (std::vector<ISpatialNode*>{nodes[2], nodes[3]}));
    EXPECT_EQ(walk[2].second, (std::vector<ISpatialNode*>{nodes[0], nodes[1]}));

    // With a deeper tree the interior cells come before their leaves.
    World deep(new OrderedWorld(2, 2));
    // The Nodes object already holds five entries, so the deep world's nodes are indices 5 to 9
    // and its leaves are {5, 6}, {7, 8} and {9}.
    AddNodes(deep, nodes, 5);
    auto deepWalk = Walk(deep.w);
    ASSERT_EQ(deepWalk.size(), 5u);
    OrderedWorldCell* r = deep->Root();
    // The expected order is the right interior cell, its leaf {9}, the left interior cell, then
    // the leaves {7, 8} and {5, 6}.
    EXPECT_EQ(deepWalk[0].first, r->Child(1));
    EXPECT_TRUE(deepWalk[0].second.empty());
    EXPECT_EQ(deepWalk[1].first, deep->CurrentLeaf());
    EXPECT_EQ(deepWalk[2].first, r->Child(0));
    EXPECT_EQ(deepWalk[3].second.size(), 2u);
    EXPECT_EQ(deepWalk[4].second, (std::vector<ISpatialNode*>{nodes[5], nodes[6]}));
}

TEST(OrderedWorld, AnEmptyWorldYieldsItsEmptyLeafAndClearingStartsOver)
{
    World world(new OrderedWorld());
    auto walk = Walk(world.w);
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_EQ(walk[0].first, world->CurrentLeaf());
    EXPECT_TRUE(walk[0].second.empty());

    Nodes nodes;
    AddNodes(world, nodes, 40);
    const unsigned int revision = world->WorldBoxInvalidateCount();
    world->Clear();
    EXPECT_GT(world->WorldBoxInvalidateCount(), revision);
    EXPECT_EQ(Walk(world.w).size(), 1u);
    // Clearing gives up the world's reference, which leaves only the one held by the Nodes helper.
    EXPECT_EQ(nodes[0]->RefCount(), 1);
}

TEST(OrderedWorld, NodesCannotBeRemovedReorderedOrInsertedAndCellsAreRefused)
{
    World world(new OrderedWorld());
    Nodes nodes;
    AddNodes(world, nodes, 3);
    EXPECT_FALSE(world->Remove(nodes[0]));
    EXPECT_FALSE(world->Remove(0));
    BoxNode* inserted = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    // Inserting places nothing, so it reports failure.
    EXPECT_FALSE(world->Insert(inserted, 0));
    // A refused insert must not keep a reference to the node, or the node would outlive its owner.
    EXPECT_EQ(inserted->RefCount(), 1);
    EXPECT_FALSE(world->MoveBefore(nodes[0], nodes[1]));
    EXPECT_FALSE(world->MoveAfter(nodes[0], nodes[1]));
    EXPECT_FALSE(world->PushToBack(nodes[0]));
    EXPECT_FALSE(world->PopToFront(nodes[0]));
    EXPECT_FALSE(world->Demote(nodes[0]));
    EXPECT_FALSE(world->Promote(nodes[0]));
    // All three nodes still sit in one leaf in the order they were added, so none of the refused
    // calls changed anything on the way.
    EXPECT_EQ(Walk(world.w)[0].second, (std::vector<ISpatialNode*>{nodes[0], nodes[1], nodes[2]}));

    BoxNode* cellLike = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    cellLike->mIsCell = true;
    EXPECT_FALSE(world->Add(cellLike));
    EXPECT_FALSE(world->Add(nullptr));
    EXPECT_EQ(world->GetInterface(Objects::IWorld::InterfaceID()), nullptr);
}

TEST(OrderedWorld, AMovedNodeGrowsTheBoxesOfItsLeafAndItsAncestors)
{
    World world(new OrderedWorld(2, 2));
    Nodes nodes;
    AddNodes(world, nodes, 5);
    BoxNode* moved = nodes[0];
    world->NodeAboutToChange(moved, 0x2);
    // The box is changed between the two notifications. NodeChanged then reads the new box and
    // carries it from the leaf up to the root.
    moved->mBox = Box(100, 0, 0, 101, 1, 1);
    const unsigned int revision = world->WorldBoxInvalidateCount();
    world->NodeChanged(moved, 0x2);
    OrderedWorldCell* root = world->Root();
    OrderedWorldCell* left = static_cast<OrderedWorldCell*>(root->Child(0));
    EXPECT_EQ(left->Child(0)->WorldBox().mMax.x, 101.0);
    EXPECT_EQ(left->WorldBox().mMax.x, 101.0);
    EXPECT_EQ(root->WorldBox().mMax.x, 101.0);
    // Three cells grew, yet the world counts the move as a single revision.
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision + 1);
    // A change that cannot move the box leaves the boxes alone.
    nodes[2]->mBox = Box(-50, 0, 0, 1, 1, 1);
    world->NodeChanged(nodes[2], 0x4);
    EXPECT_EQ(root->WorldBox().mMin.x, 0.0);
}

TEST(OrderedWorld, ACopyHoldsCellsOfItsOwn)
{
    World world(new OrderedWorld(2, 2));
    Nodes nodes;
    AddNodes(world, nodes, 5);
    World copy(new OrderedWorld(*world.w));
    EXPECT_NE(copy->Root(), world->Root());
    EXPECT_EQ(copy->Root()->TotalMemberCount(), 5);
    // The three references belong to the Nodes helper, the source world and the copy.
    EXPECT_EQ(nodes[0]->RefCount(), 3);
    ASSERT_TRUE(copy->Add(nodes.Add(Box(0, 0, 0, 1, 1, 1))));
    EXPECT_EQ(copy->Root()->TotalMemberCount(), 6);
    EXPECT_EQ(world->Root()->TotalMemberCount(), 5);
    // The copied leaf held only nodes[4], so the new node becomes its member 1. This shows that
    // the copy's current leaf is its own and not the source's.
    EXPECT_EQ(copy->CurrentLeaf()->Member(1), nodes[5]);
}

TEST(OrderedWorld, ACopyThatRunsOutOfMemoryIsWholeOrNothing)
{
    World source(new OrderedWorld(2, 2));
    Nodes nodes;
    AddNodes(source, nodes, 9);
    const int refs = nodes[0]->RefCount();

    const int madeFailures = CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            // Allocations are refused only around the copy itself, so building the source and
            // walking the result are not disturbed.
            refuse();
            OrderedWorld* copy = new OrderedWorld(*source.w);
            serve();
            if (!copy)
                return false; // the world itself could not be had
            World made(copy);
            if (made->CopyFailed())
            {
                // A failed copy may have no root at all, so the pointer is tested before its
                // members are counted.
                EXPECT_EQ(made->Root() ? made->Root()->TotalMemberCount() : 0, 0);
                EXPECT_EQ(nodes[0]->RefCount(), refs);
                return false;
            }
            EXPECT_EQ(made->Root()->TotalMemberCount(), 9);
            EXPECT_EQ(Walk(made.w).size(), Walk(source.w).size());
            return true;
        });
    EXPECT_GT(madeFailures, 3);

    CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            // The target is built anew in each round, so every refused assignment starts from the
            // same three nodes.
            World target(new OrderedWorld(2, 2));
            Nodes own;
            AddNodes(target, own, 3);
            OrderedWorldCell* ownRoot = target->Root();
            refuse();
            *target.w = *source.w;
            serve();
            if (target->CopyFailed())
            {
                // A failed assignment must leave the old tree in place, down to the same root
                // cell, and must give back any reference it took on the source's nodes.
                EXPECT_EQ(target->Root(), ownRoot);
                EXPECT_EQ(target->Root()->TotalMemberCount(), 3);
                EXPECT_EQ(nodes[0]->RefCount(), refs);
                return false;
            }
            EXPECT_EQ(target->Root()->TotalMemberCount(), 9);
            return true;
        });
}
