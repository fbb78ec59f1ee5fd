/*
 * The tests add, change, remove, copy and walk box nodes in a world, then compare what a traversal
 * hands out, and what the counts say, with a list kept beside it. A held node sits either in the
 * tree under the root cell or in a list of never-culled nodes, chosen by its flag bits. A
 * traversal does more than read: the first one splits the tree, so tests that need interior cells
 * walk the world once beforehand. An edit goes between NodeAboutToChange and NodeChanged. The
 * reference counts show ownership: a node the world has let go is back at 1, and one it holds
 * stands at 2.
 */
#include "core/bsp/BSPWorld.h"
#include "core/changes/NotifierList.h"
#include "core/changes/StandardObjectManager.h"
#include "core/nodes/GroupNode.h"

#include "tests/core/RefusedAllocations.h"
#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>

using namespace SpatialFixtures;
using Objects::ISpatialNode;

namespace
{
// A world held for the life of a test.
struct World
{
    BSPWorld* w;
    // The reference taken here is given back by the destructor, so whoever passes in a world must
    // not release it as well. The pointer must not be null, because AddRef is called on it at
    // once.
    explicit World(BSPWorld* world = new BSPWorld()) : w(world) { w->AddRef(); }
    ~World() { w->ReleaseRef(); }
    BSPWorld* operator->() const { return w; }
};

// Takes what the iterator hands out without walking into cells, so the result is the root cell
// followed by the never-culled nodes. An empty world gives just the root.
std::vector<ISpatialNode*> TopLevel(BSPWorld* world)
{
    std::vector<ISpatialNode*> out;
    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterOriginal);
    // MoveFirst takes the view position and returns no node here; the root still comes from the
    // first MoveNext, so the loop loses nothing.
    it->MoveFirst({0, 0, 0});
    while (ISpatialNode* n = it->MoveNext())
        out.push_back(n);
    // An iterator is given back through its own Delete call, not the delete operator, once the
    // null from MoveNext has ended the loop.
    it->Delete();
    return out;
}

// Passes each top-level node to Walk, which goes down through the cells and appends the nodes it
// reaches, so the result holds nodes and no cells. With a cull box, never-culled nodes that miss
// the box are left out too.
std::vector<ISpatialNode*> Everything(BSPWorld* world, const SBox3* cull = nullptr)
{
    std::vector<ISpatialNode*> out;
    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst({0, 0, 0});
    while (ISpatialNode* n = it->MoveNext())
        Walk(n, out, {0, 0, 0}, cull);
    it->Delete();
    return out;
}

// Twenty nodes near x = 0 and twenty near x = 9, split by a first traversal.
void TwoClusters(World& world, Nodes& nodes)
{
    // The additions alternate, so even indices in nodes lie near x = 0 and odd ones near x = 9.
    for (int i = 0; i < 20; ++i)
    {
        world->Add(nodes.Add(Box(0, 0, 0, 1, 1, 1)));
        world->Add(nodes.Add(Box(9, 0, 0, 10, 1, 1)));
    }
    // The result is dropped on purpose: the walk is made for its side effect of splitting the
    // root.
    Everything(world.w);
    // A fatal assertion in a helper leaves just the helper, which must return void for it to
    // compile; the calling test carries on.
    ASSERT_FALSE(world->Root()->IsLeaf());
}

// Each walk saw every node once.
void ExpectEachSawAll(std::vector<std::vector<ISpatialNode*>>& seen, const Nodes& nodes)
{
    // Both sides are sorted by address, so the order of a walk does not count, but a node seen
    // twice makes its list longer and fails the comparison. The caller's vectors are sorted in
    // place.
    std::vector<ISpatialNode*> all(nodes.mNodes.begin(), nodes.mNodes.end());
    std::sort(all.begin(), all.end());
    for (auto& s : seen)
    {
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, all);
    }
}

constexpr unsigned int kBoxChange = 0x2;    // a change that meets the world-box mask
constexpr unsigned int kEffectChange = 0x4; // one that does not
} // namespace

TEST(BSPWorld, NeverCulledNodesFollowTheRootInTheirOrderAndStayOutOfTheTree)
{
    World world;
    Nodes nodes;
    std::vector<ISpatialNode*> expected{world->Root()};
    // Any one of these bits is enough to put a node in the list. A plain node goes in before each
    // flagged one, to show that additions to the tree do not disturb the list's order.
    for (unsigned int flag : {0x4000u, 0x100u, 0x200u, 0x8000u})
    {
        world->Add(nodes.Add(Box(0, 0, 0, 1, 1, 1)));
        BoxNode* n = nodes.Add(Box(0, 0, 0, 1, 1, 1));
        n->SetFlags(flag, true);
        EXPECT_TRUE(world->Add(n));
        expected.push_back(n);
    }
    EXPECT_EQ(TopLevel(world.w), expected);
    EXPECT_EQ(world->Root()->TotalMemberCount(), 4);
    // Count covers both places: 4 nodes in the tree and 4 in the list make 8.
    EXPECT_EQ(world->Count(), 8);
    EXPECT_FALSE(world->Add(nullptr));
}

TEST(BSPWorld, RemovingAListedNodeLeavesNoGapInTheIteration)
{
    World world;
    Nodes nodes;
    std::vector<BoxNode*> listed;
    for (int i = 0; i < 4; ++i)
    {
        listed.push_back(nodes.Add(Box(i, 0, 0, i + 1, 1, 1)));
        listed.back()->SetFlags(0x4000, true);
        world->Add(listed.back());
    }
    BoxNode* inTree = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    world->Add(inTree);

    // The node comes from the middle of the list, where a removal could leave a hole between its
    // neighbours.
    EXPECT_TRUE(world->Remove(listed[1]));
    EXPECT_FALSE(world->Remove(listed[1]));
    // The world has dropped its reference, and the one held by the fixture remains.
    EXPECT_EQ(listed[1]->RefCount(), 1);
    EXPECT_EQ(TopLevel(world.w),
              (std::vector<ISpatialNode*>{world->Root(), listed[0], listed[2], listed[3]}));
    // Four listed nodes less one, plus the one in the tree, make 4.
    EXPECT_EQ(world->Count(), 4);

    EXPECT_TRUE(world->Remove(inTree));
    EXPECT_EQ(world->Count(), 3);
    BoxNode* stranger = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    EXPECT_FALSE(world->Remove(stranger));
    EXPECT_EQ(world->Count(), 3);
}

TEST(BSPWorld, BoxChangesMoveANodeToTheCellOfItsNewBox)
{
    World world;
    Nodes nodes;
    TwoClusters(world, nodes);
    BSPCell* root = world->Root();
    // In this split child 1 is the side of low x and child 0 the side of high x, which is why the
    // node is expected in child 0 after its move.
    BoxNode* moving = static_cast<BoxNode*>(root->Child(1)->Member(0));
    ASSERT_TRUE(moving->WorldBox().mMax.x <= 1.0);

    // A change outside the box mask leaves the node where it is, even though
    // its box has moved.
    world->NodeAboutToChange(moving, kEffectChange);
    moving->mBox = Box(9, 0, 0, 10, 1, 1);
    world->NodeChanged(moving, kEffectChange);
    // The lookup goes down the tree by the node's present box. That box now lies near x = 9, so
    // the search ends on the wrong side and finds nothing, while the old leaf still lists the
    // node.
    EXPECT_EQ(root->FindCellContainingNode(moving), nullptr);
    EXPECT_GE(static_cast<BSPCell*>(root->Child(1))->Members().IndexOf(moving), 0);

    // The box is put back without an announcement, so that it agrees with the node's leaf again
    // before the change that counts.
    moving->mBox = Box(0, 0, 0, 1, 1, 1);
    const unsigned int revision = world->WorldBoxInvalidateCount();
    // This call comes while the box is still the old one, because the world takes the node out
    // here and files it again in NodeChanged.
    world->NodeAboutToChange(moving, kBoxChange);
    moving->mBox = Box(9, 0, 0, 10, 1, 1);
    world->NodeChanged(moving, kBoxChange);
    EXPECT_EQ(root->FindCellContainingNode(moving), root->Child(0));
    EXPECT_EQ(world->Count(), 40);
    // Taking the node out and filing it again counts as one revision, not two.
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision + 1);
}

TEST(BSPWorld, GainingOrLosingANeverCulledBitMovesTheNodeBetweenTreeAndList)
{
    // Both kinds of change are tried because the bits alone must move the node, even when the
    // change does not meet the box mask.
    for (unsigned int change : {kEffectChange, kBoxChange})
    {
        World world;
        Nodes nodes;
        BoxNode* n = nodes.Add(Box(0, 0, 0, 1, 1, 1));
        world->Add(nodes.Add(Box(2, 0, 0, 3, 1, 1)));
        world->Add(n);

        world->NodeAboutToChange(n, change);
        n->SetFlags(0x100, true);
        world->NodeChanged(n, change);
        EXPECT_EQ(world->Root()->TotalMemberCount(), 1) << change;
        EXPECT_EQ(TopLevel(world.w), (std::vector<ISpatialNode*>{world->Root(), n})) << change;
        EXPECT_EQ(world->Count(), 2);

        // Still never culled: it stays in the list.
        world->NodeAboutToChange(n, change);
        world->NodeChanged(n, change);
        // A second entry for the same node would make this 2.
        EXPECT_EQ(world->NoCullingItems().LiveCount(), 1);

        world->NodeAboutToChange(n, change);
        n->SetFlags(0x100, false);
        world->NodeChanged(n, change);
        EXPECT_EQ(world->Root()->TotalMemberCount(), 2) << change;
        EXPECT_EQ(TopLevel(world.w), (std::vector<ISpatialNode*>{world->Root()})) << change;
        EXPECT_EQ(world->Count(), 2);
        // One reference belongs to the fixture and one to the world, so the moves between tree and
        // list have neither leaked nor lost any.
        EXPECT_EQ(n->RefCount(), 2);
    }
}

// A change bracketed for a node the world does not hold (a child of a group
// edited through the manager of a world without notification is one) leaves
// the world as it was: it re-files only what it took out.
TEST(BSPWorld, AChangeOfANodeTheWorldDoesNotHoldLeavesItOut)
{
    struct Case
    {
        unsigned int change;
        unsigned int bitsBefore, bitsAfter;
    };
    // The cases are a plain move, then gaining and losing the 0x100 bit, each under both kinds of
    // change. With the bit gained or lost, the stranger looks like a node that should pass between
    // tree and list.
    for (const Case& c : {Case{kBoxChange, 0, 0}, Case{kEffectChange, 0, 0x100}, Case{kBoxChange, 0, 0x100},
                          Case{kEffectChange, 0x100, 0}, Case{kBoxChange, 0x100, 0}})
    {
        World world;
        Nodes nodes;
        TwoClusters(world, nodes);
        BoxNode* listed = nodes.Add(Box(0, 0, 0, 1, 1, 1));
        listed->SetFlags(0x4000, true);
        world->Add(listed);
        BoxNode* stranger = nodes.Add(Box(0, 0, 0, 1, 1, 1));
        stranger->SetFlags(c.bitsBefore, true);
        // This is 41: the 40 clustered nodes and the listed one.
        const int count = world->Count();
        const unsigned int revision = world->WorldBoxInvalidateCount();

        world->NodeAboutToChange(stranger, c.change);
        // Clearing the bit before setting bitsAfter gives the right end state in each case: 0x100
        // then 0 ends clear, and 0 then 0x100 ends set.
        stranger->SetFlags(0x100, false);
        stranger->SetFlags(c.bitsAfter, true);
        stranger->mBox = Box(9, 0, 0, 10, 1, 1);
        world->NodeChanged(stranger, c.change);

        const std::vector<ISpatialNode*> all = Everything(world.w);
        EXPECT_EQ(std::count(all.begin(), all.end(), stranger), 0) << c.change << " " << c.bitsAfter;
        EXPECT_EQ(world->Count(), count) << c.change << " " << c.bitsAfter;
        EXPECT_EQ(stranger->RefCount(), 1) << c.change << " " << c.bitsAfter;
        EXPECT_EQ(world->WorldBoxInvalidateCount(), revision) << c.change << " " << c.bitsAfter;
    }
}

// A group's child moved through the manager of the world that holds the
// group. Without notification the manager tells the world of the child,
// which it does not hold and must not take in. With notification, a child
// the world holds by itself as well has the group's change bracketed inside
// its own, and the world files both again.
TEST(BSPWorld, AGroupsChildMovedThroughTheWorldsManagerIsFiledWhereTheWorldHoldsIt)
{
    for (bool notifying : {false, true})
    {
        SCOPED_TRACE(notifying ? "notifying, the child held by itself too" : "without notification");
        World world;
        world->SupportsNotification(notifying);
        Nodes nodes;
        Objects::AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
        // The group gets a world of its own, apart from the one under test, so adding a child to
        // the group does not add it to the outer world.
        group->World(Objects::MakeShared<BSPWorld>().Get());
        BoxNode* child = nodes.Add(Box(0, 0, 0, 1, 1, 1));
        ASSERT_TRUE(group->AddChild(child, true));
        StandardObjectManager manager(world.w);
        manager.AddNode(group.Get());
        std::vector<ISpatialNode*> expected{group.Get()};
        if (notifying)
        {
            manager.AddNode(child);
            expected.push_back(child);
        }
        // This sync finishes the additions before the child's change is begun.
        manager.SyncChanges();

        IChangePacket* packet = child->NewChangePacket();
        packet->ChangeType(kBoxChange);
        manager.ChangeNode(packet);
        // The box is edited between ChangeNode and the next SyncChanges, which is where the
        // manager's bracket stands open.
        child->mBox = Box(9, 0, 0, 10, 1, 1);
        manager.SyncChanges();
        std::vector<ISpatialNode*> all = Everything(world.w);
        std::sort(all.begin(), all.end());
        std::sort(expected.begin(), expected.end());
        // The walk does not go into the group, so the child appears when it was added by itself
        // and not otherwise. Filing either node twice would lengthen the list and fail here.
        EXPECT_EQ(all, expected);
        EXPECT_EQ(world->Count(), int(expected.size()));
    }
}

TEST(BSPWorld, ANodeWhoseBitsChangedUnannouncedCanStillBeRemoved)
{
    World world;
    Nodes nodes;
    BoxNode* treeNode = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    BoxNode* listNode = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    listNode->SetFlags(0x4000, true);
    world->Add(treeNode);
    world->Add(listNode);
    // The bits are swapped with no announcement: the tree node now looks never culled and the
    // listed one does not. A removal that chose where to look by the bits alone would miss both.
    treeNode->SetFlags(0x4000, true);
    listNode->SetFlags(0x4000, false);
    EXPECT_TRUE(world->Remove(treeNode));
    EXPECT_TRUE(world->Remove(listNode));
    EXPECT_EQ(world->Count(), 0);
}

TEST(BSPWorld, AddingANodeTheWorldHoldsIsRefused)
{
    enum EWhere
    {
        eUntraversedLeaf, // the root leaf of a world not traversed yet
        eTraversedLeaf,   // a leaf of a split tree
        eStraddler,       // an interior cell of a split tree
        eBigLeaf,         // a leaf large enough to answer through its member index
        eEmptyBox,        // the root, which keeps the nodes it cannot route
        eNeverCulled,     // the never-culled list
    };
    for (bool notifying : {false, true})
        for (EWhere where : {eUntraversedLeaf, eTraversedLeaf, eStraddler, eBigLeaf, eEmptyBox, eNeverCulled})
        {
            World world;
            world->SupportsNotification(notifying);
            Nodes nodes;
            if (where == eTraversedLeaf || where == eStraddler)
                TwoClusters(world, nodes);
            if (where == eBigLeaf)
            {
                // Identical boxes: the leaf cannot be split.
                for (int i = 0; i < 200; ++i)
                    world->Add(nodes.Add(Box(0, 0, 0, 1, 1, 1)));
                Everything(world.w);
            }
            // This box fits inside the cluster near x = 0, so it suits the leaf cases; the
            // straddling, big-leaf and empty-box cases replace it.
            SBox3 box = Box(0.25, 0, 0, 0.75, 1, 1);
            if (where == eStraddler)
                box = Box(world->Root()->Split() - 1, 0, 0, world->Root()->Split() + 1, 1, 1);
            if (where == eBigLeaf)
                box = Box(0, 0, 0, 1, 1, 1);
            if (where == eEmptyBox)
                box = SBox3();
            BoxNode* node = nodes.Add(box);
            if (where == eNeverCulled)
                node->SetFlags(0x4000, true);
            // In a big leaf, nodes made before and after this one are added
            // around it, so that its address lies inside the leaf's range.
            if (where == eBigLeaf)
                world->Add(nodes.Add(Box(0, 0, 0, 1, 1, 1)));

            ASSERT_TRUE(world->Add(node)) << where;
            const int count = world->Count();
            // Count and references are read after the first Add, so a refused second Add that
            // still took a reference would show.
            const int refs = node->RefCount();
            EXPECT_FALSE(world->Add(node)) << where << " " << notifying;
            EXPECT_EQ(world->Count(), count) << where;
            EXPECT_EQ(node->RefCount(), refs) << where;
            if (notifying)
            {
                // Two Add calls must leave one notifier: the refused call may not register the
                // world with the node again.
                EXPECT_EQ(NotifierList::GetFromNode(node, false)->Count(), 1) << where;
            }
            // Held once: one removal takes it out.
            EXPECT_TRUE(world->Remove(node)) << where;
            EXPECT_FALSE(world->Remove(node)) << where;
            // The earlier count included the node, so exactly one is missing now.
            EXPECT_EQ(world->Count(), count - 1) << where;
            // Once out, it may come back.
            EXPECT_TRUE(world->Add(node)) << where;
        }
}

TEST(BSPWorld, NodesOfLargeCellsAreFoundAndRemovedInAnyOrder)
{
    // Cells that cannot be split (identical or empty boxes) hold thousands of
    // nodes; removals in random order, adds in between and a split of the
    // rest must leave exactly the nodes not removed, each found where it is.
    World world;
    Nodes nodes;
    constexpr int kNodes = 3000;
    for (int i = 0; i < kNodes; ++i)
        world->Add(nodes.Add(i % 3 == 0 ? SBox3() : Box(0, 0, 0, 1, 1, 1)));
    // This copies the pointers before more nodes are made, so nodes added during the removals go
    // into held and not into order.
    std::vector<BoxNode*> order(nodes.mNodes);
    // A fixed seed keeps the sequence of removals repeatable from run to run.
    std::mt19937 random(11);
    std::shuffle(order.begin(), order.end(), random);
    // The first 1500 shuffled nodes will be removed; the other 1500 start the list of those that
    // must remain.
    std::vector<BoxNode*> held(order.begin() + kNodes / 2, order.end());
    for (int i = 0; i < kNodes / 2; ++i)
    {
        EXPECT_TRUE(world->Remove(order[i]));
        // This happens at i = 0, 100, up to 1400, so 15 times with two nodes each, and held grows
        // from 1500 to 1530.
        if (i % 100 == 0)
        {
            // Nodes in other places of the same run: a new one, and one
            // far away that the first traversal splits off.
            BoxNode* added = nodes.Add(i % 200 == 0 ? SBox3() : Box(0, 0, 0, 1, 1, 1));
            EXPECT_TRUE(world->Add(added));
            held.push_back(added);
            BoxNode* far = nodes.Add(Box(500 + i, 0, 0, 501 + i, 1, 1));
            EXPECT_TRUE(world->Add(far));
            held.push_back(far);
        }
    }
    EXPECT_EQ(world->Count(), int(held.size()));
    // No traversal has run yet, so these lookups test the one large unsplit leaf.
    for (int i = 0; i < kNodes / 2; ++i)
    {
        EXPECT_EQ(world->Root()->FindCellContainingNode(order[i]), nullptr);
        EXPECT_EQ(order[i]->RefCount(), 1);
    }
    // This first traversal splits off the far nodes, so the lookups below must find nodes that
    // have changed cells.
    Everything(world.w);
    std::shuffle(held.begin(), held.end(), random);
    for (BoxNode* n : held)
    {
        ISpatialCell* cell = world->Root()->FindCellContainingNode(n);
        ASSERT_NE(cell, nullptr);
        EXPECT_GE(static_cast<BSPCell*>(cell)->Members().IndexOf(n), 0);
        // The refusal shows that Add, too, finds the node in its present cell, just before Remove
        // has to.
        EXPECT_FALSE(world->Add(n));
        EXPECT_TRUE(world->Remove(n));
    }
    EXPECT_EQ(world->Count(), 0);
}

TEST(BSPWorld, CountTakesInStraddlersOfInteriorCells)
{
    World world;
    Nodes nodes;
    TwoClusters(world, nodes);
    // A box reaching one unit to either side of the plane fits in neither child, so it stays in
    // the root.
    const double plane = world->Root()->Split();
    world->Add(nodes.Add(Box(plane - 1, 0, 0, plane + 1, 1, 1)));
    // MemberCount covers the cell's own members, here the straddler alone, while Count adds the 40
    // nodes below it.
    EXPECT_EQ(world->Root()->MemberCount(), 1);
    EXPECT_EQ(world->Count(), 41);
}

TEST(BSPWorld, FilterTwoHandsOutNothingAndClearingAnEmptyWorldChangesNothing)
{
    World world;
    // This filter yields a null iterator rather than an empty one, so a caller must test for null
    // before using it.
    EXPECT_EQ(world->GetIterator(Objects::eSceneFilterNoSpatial), nullptr);
    const unsigned int revision = world->WorldBoxInvalidateCount();
    world->Clear();
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision);

    Nodes nodes;
    BoxNode* listed = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    listed->SetFlags(0x200, true);
    world->Add(listed);
    world->Add(nodes.Add(Box(0, 0, 0, 1, 1, 1)));
    const unsigned int filled = world->WorldBoxInvalidateCount();
    world->Clear();
    // Clearing two nodes raises the revision by one in all, not once for each node.
    EXPECT_EQ(world->WorldBoxInvalidateCount(), filled + 1);
    EXPECT_EQ(world->Count(), 0);
    // Clear lets go of nodes in both places: this one was in the list, and nodes[1] was in the
    // tree.
    EXPECT_EQ(listed->RefCount(), 1);
    EXPECT_EQ(nodes[1]->RefCount(), 1);
    EXPECT_EQ(TopLevel(world.w), (std::vector<ISpatialNode*>{world->Root()}));
}

TEST(BSPWorld, ACulledWalkReachesExactlyTheNodesThatMeetTheQueryBox)
{
    World world;
    Nodes nodes;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(0.0, 1000.0), size(0.0, 20.0);
    for (int i = 0; i < 5000; ++i)
    {
        const double x = position(random), y = position(random), z = position(random);
        // C++ does not fix the order in which the three sizes are drawn, so boxes may differ
        // between compilers. That does no harm, since the expected list is worked out from the
        // boxes themselves.
        BoxNode* n = nodes.Add(Box(x, y, z, x + size(random), y + size(random), z + size(random)));
        if (i % 500 == 0)
            n->SetFlags(0x4000, true);
        world->Add(n);
    }
    // Changes after a first split exercise removal and routing through the tree.
    Everything(world.w);
    // The steps of 7 start at 1 and include 2500, which is also a multiple of 500, so one
    // never-culled node has its box changed as well.
    for (int i = 1; i < 5000; i += 7)
    {
        world->NodeAboutToChange(nodes[i], kBoxChange);
        nodes[i]->mBox.TranslateBy({50.0, -30.0, 10.0});
        world->NodeChanged(nodes[i], kBoxChange);
    }
    for (int i = 3; i < 5000; i += 11)
        world->Remove(nodes[i]);

    const SBox3 query = Box(200, 300, 100, 450, 600, 700);
    std::vector<ISpatialNode*> walked = Everything(world.w, &query);
    std::vector<ISpatialNode*> expected;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // These are the indices 3, 14, 25 and so on, which the loop above removed.
        if (i % 11 == 3)
            continue;
        // The box is read after the moves, so a shifted node is judged where it is now.
        if (nodes[i]->WorldBox().Intersects(query))
            expected.push_back(nodes[i]);
    }
    std::sort(walked.begin(), walked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(walked, expected);
    // Without a real split, a single leaf tested node by node would give the same result and leave
    // the routing untested.
    EXPECT_GT(world->Root()->TotalLeafCellCount(), 50);
}

TEST(BSPWorld, ThreadsTraversingAtOnceEachSeeEveryNodeOnce)
{
    World world;
    Nodes nodes;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(0.0, 1000.0);
    // Enough nodes for the first subtrees to split on worker threads too.
    for (int i = 0; i < 60000; ++i)
    {
        const double x = position(random), y = position(random), z = position(random);
        world->Add(nodes.Add(Box(x, y, z, x + 1, y + 1, z + 1)));
    }
    // All eight vectors exist before a thread starts, so the references stay valid and each thread
    // writes to its own element.
    std::vector<std::vector<ISpatialNode*>> seen(8);
    std::vector<std::thread> threads;
    // Nothing has traversed this world yet, so the threads meet the unsplit tree and the splitting
    // happens while they walk.
    for (auto& s : seen)
        threads.emplace_back([&world, &s] { s = Everything(world.w); });
    for (std::thread& t : threads)
        t.join();
    ExpectEachSawAll(seen, nodes);
}

TEST(BSPWorld, PassesStartingAtOnceAfterAdditionsEachSeeEveryNodeOnce)
{
    // Each frame adds nodes to the leaves of a split tree, then four threads
    // walk it at once, reading each cell's box before its iterator, as the
    // culling agents do: none may read a cell another one is splitting.
    World world;
    Nodes nodes;
    std::mt19937 random(80);
    std::uniform_real_distribution<double> position(0.0, 100.0);
    auto add = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const double x = position(random), y = position(random), z = position(random);
            world->Add(nodes.Add(Box(x, y, z, x + 1, y + 1, z + 1)));
        }
    };
    add(2000);
    // The largest coordinate is below 101, so this box culls nothing. It is passed to make the
    // walk read the cells' boxes.
    const SBox3 everywhere = Box(-1, -1, -1, 102, 102, 102);
    for (int frame = 0; frame < 4; ++frame)
    {
        // Nodes are added while no walk is running, since the threads of the last frame have been
        // joined. The walks of the four frames see 2400, 2800, 3200 and 3600 nodes.
        add(400);
        std::vector<std::vector<ISpatialNode*>> seen(4);
        // Each thread counts itself in and waits until all four are there, so that the walks
        // overlap instead of running one after another.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (auto& s : seen)
            threads.emplace_back(
                [&world, &s, &ready, &everywhere]
                {
                    ready.fetch_add(1);
                    while (ready.load() < 4)
                        std::this_thread::yield();
                    s = Everything(world.w, &everywhere);
                });
        for (std::thread& t : threads)
            t.join();
        SCOPED_TRACE("frame " + std::to_string(frame));
        ExpectEachSawAll(seen, nodes);
    }
}

TEST(BSPWorld, ThreadsAskingForAnUnbuiltBoxAllGetTheWholeBox)
{
    // A fresh tree builds its boxes on first demand; several threads asking
    // at once must each get the finished box, never one being filled in.
    for (int round = 0; round < 20; ++round)
    {
        // A new world is needed in each round, because a box is built on first demand and later
        // requests no longer test the race.
        World world;
        Nodes nodes;
        for (int i = 0; i < 4000; ++i)
        {
            // The indices fill a grid of 40 by 10 by 10. For i = 3999, x is 39, y is 99 % 10 = 9
            // and z is 9, so the whole box ends at 40, 10, 10.
            const double x = i % 40, y = (i / 40) % 10, z = i / 400;
            world->Add(nodes.Add(Box(x, y, z, x + 1, y + 1, z + 1)));
        }
        std::vector<SBox3> boxes(8);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (SBox3& b : boxes)
            threads.emplace_back(
                [&world, &b, &ready]
                {
                    ready.fetch_add(1);
                    while (ready.load() < 8)
                        std::this_thread::yield();
                    // This is the first request for the root's box, as no walk has gone before it.
                    // A box read while being filled in would fall short of the full extent.
                    b = world->Root()->WorldBox();
                });
        for (std::thread& t : threads)
            t.join();
        for (const SBox3& b : boxes)
        {
            EXPECT_EQ(b.mMin.x, 0.0);
            EXPECT_EQ(b.mMin.z, 0.0);
            EXPECT_EQ(b.mMax.x, 40.0);
            EXPECT_EQ(b.mMax.y, 10.0);
            EXPECT_EQ(b.mMax.z, 10.0);
        }
    }
}

TEST(BSPWorld, TraversalsStartingAtOnceAfterRemovalsSeeEveryNeverCulledNodeOnce)
{
    World world;
    Nodes nodes;
    for (int i = 0; i < 400; ++i)
    {
        auto* n = nodes.Add(Box(i, 0, 0, i + 1, 1, 1));
        // NoCulling is added to the flags the node already has, and before Add, which files the
        // node by them.
        n->ItemFlags(n->ItemFlags() | ItemFlag::NoCulling);
        world->Add(n);
    }
    // This removes 134 of the 400 nodes, spread through the whole list, and leaves 266.
    for (int i = 0; i < 400; i += 3)
        world->Remove(nodes[i]);
    std::vector<std::vector<ISpatialNode*>> seen(8);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back(
            [&world, &s, &ready]
            {
                ready.fetch_add(1);
                while (ready.load() < 8)
                    std::this_thread::yield();
                s = TopLevel(world.w);
            });
    for (std::thread& t : threads)
        t.join();
    std::vector<ISpatialNode*> left;
    for (int i = 0; i < 400; ++i)
        if (i % 3 != 0)
            left.push_back(nodes[i]);
    std::sort(left.begin(), left.end());
    for (auto& s : seen)
    {
        // TopLevel hands out the root cell as well. SpatialCell is non-null for a cell, so this
        // drops it and leaves the listed nodes.
        s.erase(
            std::remove_if(s.begin(), s.end(), [](ISpatialNode* n) { return n->SpatialCell() != nullptr; }),
            s.end());
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, left);
    }
}

TEST(BSPWorld, ACopyHoldsATreeOfItsOwn)
{
    World world;
    Nodes nodes;
    TwoClusters(world, nodes);
    // The copy holds the same node objects as the source in cells of its own, which is why
    // nodes[0] can be removed from one and stay in the other.
    World copy(new BSPWorld(*world.w));
    EXPECT_NE(copy->Root(), world->Root());
    EXPECT_EQ(copy->Count(), 40);
    EXPECT_TRUE(copy->Remove(nodes[0]));
    EXPECT_EQ(copy->Count(), 39);
    EXPECT_EQ(world->Count(), 40);
    EXPECT_NE(world->Root()->FindCellContainingNode(nodes[0]), nullptr);
}

TEST(BSPWorld, ACopyThatRunsOutOfMemoryIsWholeOrNothing)
{
    World source;
    Nodes nodes;
    TwoClusters(source, nodes);
    BoxNode* unculled = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    unculled->SetFlags(0x4000, true); // never culled
    ASSERT_TRUE(source->Add(unculled));
    const int count = source->Count();

    // The lambda returns false when the refused allocation spoiled the copy and true when the copy
    // is whole. Between refuse and serve stands nothing but the copy, so the set-up and the checks
    // can allocate freely.
    const int madeFailures = CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            refuse();
            BSPWorld* copy = new BSPWorld(*source.w);
            serve();
            if (!copy)
                return false; // the world itself could not be had
            // The wrapper is made after the null test because its constructor calls AddRef.
            World made(copy);
            if (made->CopyFailed())
            {
                // A failed copy must be empty in both places, with no part of the source's 41
                // nodes left in it.
                EXPECT_EQ(made->Count(), 0);
                EXPECT_EQ(made->NoCullingItems().Count(), 0);
                return false;
            }
            EXPECT_EQ(made->Count(), count);
            EXPECT_EQ(made->NoCullingItems().Count(), 1);
            return true;
        });
    // Several failures show that refusals struck at different stages of the copy, not just at its
    // first allocation.
    EXPECT_GT(madeFailures, 3);

    CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            // The target is built afresh in each run, so a whole assignment cannot affect the next
            // attempt.
            World target;
            Nodes own;
            for (int i = 0; i < 3; ++i)
                target->Add(own.Add(Box(5, 5, 5, 6, 6, 6)));
            // The address is kept because a failed assignment must leave the very same root cell
            // in place, not an equal one.
            BSPCell* ownRoot = target->Root();
            refuse();
            *target.w = *source.w;
            serve();
            if (target->CopyFailed())
            {
                EXPECT_EQ(target->Root(), ownRoot);
                EXPECT_EQ(target->Count(), 3);
                EXPECT_EQ(target->NoCullingItems().Count(), 0);
                return false;
            }
            // A whole assignment replaces the target's 3 nodes, so the count is the source's 41
            // and not 44.
            EXPECT_EQ(target->Count(), count);
            EXPECT_EQ(target->NoCullingItems().Count(), 1);
            return true;
        });
}
