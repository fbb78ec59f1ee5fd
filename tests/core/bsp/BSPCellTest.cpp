#include "core/bsp/BSPCell.h"

#include "tests/core/RefusedAllocations.h"
#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

using namespace SpatialFixtures;
using Objects::ISpatialNode;

namespace
{
// An interior root split at x = 0 with two empty leaves.
struct SplitAtZero
{
    OpenCell root{0};
    SplitAtZero() { EXPECT_TRUE(root.SplitCellByPlane(0, 0.0, 0.0, 0, 0)); }
};

std::vector<ISpatialNode*> Order(OpenCell& cell, vec3<float> eye)
{
    std::vector<ISpatialNode*> out;
    Walk(&cell, out, eye);
    return out;
}
} // namespace

TEST(BSPCell, AddedNodesGoToTheSideOfThePlaneThatHoldsThemAndStraddlersStay)
{
    struct Case
    {
        double lo, hi;
        int where; // 0 first child, 1 second child, -1 the interior cell
    };
    const Case cases[] = {{1, 2, 0},   {0.001, 1, 0}, {-2, -1, 1}, {-1, -0.001, 1},
                          {-1, 1, -1}, {0, 1, -1},    {-1, 0, -1}, {0, 0, -1}};
    for (const Case& c : cases)
    {
        SplitAtZero t;
        Nodes nodes;
        BoxNode* n = nodes.Add(Box(c.lo, 0, 0, c.hi, 1, 1));
        t.root.AddMember(n);
        EXPECT_EQ(t.root.HasMember(n), c.where == -1) << c.lo << " " << c.hi;
        EXPECT_EQ(t.root.First()->HasMember(n), c.where == 0) << c.lo << " " << c.hi;
        EXPECT_EQ(t.root.Second()->HasMember(n), c.where == 1) << c.lo << " " << c.hi;
        EXPECT_EQ(t.root.TotalMemberCount(), 1);
        SBox3 rootBox = t.root.WorldBox();
        EXPECT_EQ(rootBox.mMin.x, c.lo);
        EXPECT_EQ(rootBox.mMax.x, c.hi);
    }
}

TEST(BSPCell, SmallNodesCentredOnThePlaneAlternateBetweenTheSides)
{
    OpenCell cell(0);
    Nodes nodes;
    BoxNode* centred = nodes.Add(Box(-0.5, 0, 0, 0.5, 1, 1));
    BoxNode* offCentre = nodes.Add(Box(-0.9, 0, 0, 0.1, 1, 1));
    BoxNode* wide = nodes.Add(Box(-3, 0, 0, 3, 1, 1));

    const int first = cell.CheckNodeFit(centred, 0, 0.0, 2.0);
    const int second = cell.CheckNodeFit(centred, 0, 0.0, 2.0);
    EXPECT_TRUE(first == 0 || first == 1);
    EXPECT_EQ(second, 1 - first);
    // Off the plane the centre decides alone, whatever the toggle says.
    EXPECT_EQ(cell.CheckNodeFit(offCentre, 0, 0.0, 2.0), 1);
    EXPECT_EQ(cell.CheckNodeFit(offCentre, 0, 0.0, 2.0), 1);
    // Wider than the tolerance, or with no tolerance: the node straddles.
    EXPECT_EQ(cell.CheckNodeFit(wide, 0, 0.0, 2.0), -1);
    EXPECT_EQ(cell.CheckNodeFit(centred, 0, 0.0, 0.0), -1);
    // An empty box never routes.
    BoxNode* empty = nodes.Add(SBox3());
    EXPECT_EQ(cell.CheckNodeFit(empty, 0, 0.0, 2.0), -1);
}

TEST(BSPCell, ACellAtTheDeepestLevelKeepsEveryNodeAndNeverSplits)
{
    OpenCell cell(255);
    Nodes nodes;
    for (int i = 0; i < 100; ++i)
        cell.AddMember(nodes.Add(Box(i, 0, 0, i + 0.5, 1, 1)));
    std::vector<ISpatialNode*> seen;
    Walk(&cell, seen);
    EXPECT_TRUE(cell.IsLeaf());
    EXPECT_EQ(cell.MemberCount(), 100);
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(cell.SplitAttempts(), 1);
}

TEST(BSPCell, CountsTakeInInteriorMembersAndLeafChildrenAreNull)
{
    OpenCell leaf(0);
    EXPECT_EQ(leaf.ChildCount(), 2);
    EXPECT_EQ(leaf.Child(0), nullptr);
    EXPECT_EQ(leaf.Child(1), nullptr);
    EXPECT_EQ(leaf.TotalLeafCellCount(), 1);
    EXPECT_EQ(leaf.TotalInteriorCellCount(), 0);

    SplitAtZero t;
    Nodes nodes;
    t.root.AddMember(nodes.Add(Box(-1, 0, 0, 1, 1, 1)));
    t.root.AddMember(nodes.Add(Box(1, 0, 0, 2, 1, 1)));
    t.root.AddMember(nodes.Add(Box(2, 0, 0, 3, 1, 1)));
    t.root.AddMember(nodes.Add(Box(-3, 0, 0, -2, 1, 1)));
    EXPECT_EQ(t.root.TotalMemberCount(), 4);
    EXPECT_EQ(t.root.TotalLeafCellCount(), 2);
    EXPECT_EQ(t.root.TotalInteriorCellCount(), 1);
    // Geometric probability: the box's extents summed; the tree's cost
    // charges an interior cell two more for its children.
    EXPECT_FLOAT_EQ(t.root.GeometricProbability(), 6.0f + 1.0f + 1.0f);
    const float first = t.root.First()->GeometricProbability();
    const float second = t.root.Second()->GeometricProbability();
    EXPECT_FLOAT_EQ(first, 2.0f + 2.0f);
    EXPECT_FLOAT_EQ(second, 1.0f + 2.0f);
    EXPECT_FLOAT_EQ(t.root.TotalProbabilityCost(), 3.0f * 8.0f + 2.0f * first + 1.0f * second);
}

TEST(BSPCell, IterationYieldsMembersThenTheChildFarFromTheEyeThenTheNearOne)
{
    SplitAtZero t;
    Nodes nodes;
    BoxNode* straddler = nodes.Add(Box(-1, 0, 0, 1, 1, 1));
    BoxNode* above = nodes.Add(Box(1, 0, 0, 2, 1, 1));
    BoxNode* below = nodes.Add(Box(-2, 0, 0, -1, 1, 1));
    for (BoxNode* n : {straddler, above, below})
        t.root.AddMember(n);

    const std::vector<ISpatialNode*> eyeAbove{straddler, below, above};
    const std::vector<ISpatialNode*> eyeNotAbove{straddler, above, below};
    EXPECT_EQ(Order(t.root, {5, 0, 0}), eyeAbove);
    EXPECT_EQ(Order(t.root, {0, 0, 0}), eyeNotAbove);
    EXPECT_EQ(Order(t.root, {-5, 0, 0}), eyeNotAbove);

    // The iterator hands out the child cells themselves after the members.
    Objects::IWorldIterator* it = t.root.GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst({5, 0, 0});
    EXPECT_EQ(it->MoveNext(), straddler);
    EXPECT_EQ(it->MoveNext(), t.root.Second());
    EXPECT_EQ(it->MoveNext(), t.root.First());
    EXPECT_EQ(it->MoveNext(), nullptr);
    EXPECT_EQ(it->MoveNext(), nullptr);
    it->MoveFirst({-5, 0, 0});
    EXPECT_EQ(it->MoveNext(), straddler);
    EXPECT_EQ(it->MoveNext(), t.root.First());
    it->Delete();
}

TEST(BSPCell, FindingAndRemovingReachTheCellThatHoldsTheNode)
{
    SplitAtZero t;
    Nodes nodes;
    BoxNode* above = nodes.Add(Box(1, 0, 0, 2, 1, 1));
    BoxNode* straddler = nodes.Add(Box(-1, 0, 0, 1, 1, 1));
    BoxNode* emptyBox = nodes.Add(SBox3());
    BoxNode* stranger = nodes.Add(Box(1, 0, 0, 2, 1, 1));
    t.root.AddMember(above);
    t.root.AddMember(straddler);
    // A node without a box cannot be routed: placed in a leaf by hand, it is
    // still found.
    t.root.First()->AddMember(emptyBox);

    EXPECT_EQ(t.root.FindCellContainingNode(above), t.root.First());
    EXPECT_EQ(t.root.FindCellContainingNode(straddler), &t.root);
    EXPECT_EQ(t.root.FindCellContainingNode(emptyBox), t.root.First());
    EXPECT_EQ(t.root.FindCellContainingNode(stranger), nullptr);

    const int refs = above->RefCount();
    EXPECT_TRUE(t.root.RemoveFromTree(above));
    EXPECT_EQ(above->RefCount(), refs - 1);
    EXPECT_FALSE(t.root.RemoveFromTree(above));
    EXPECT_TRUE(t.root.RemoveFromTree(emptyBox));
    EXPECT_FALSE(t.root.RemoveFromTree(stranger));
    EXPECT_EQ(t.root.TotalMemberCount(), 1);
}

TEST(BSPCell, ALargeCellFindsEveryMemberAfterAnyRemovalsAndAppends)
{
    // Identical boxes: the cell stays one leaf of many members. A node held
    // twice, removals from the front, the middle and the end, and appends in
    // between: after each step exactly the members the list holds are found.
    for (int twice : {0, 1, 39, 79})
    {
        OpenCell cell(0);
        Nodes nodes;
        for (int i = 0; i < 80; ++i)
            cell.AddMember(nodes.Add(Box(0, 0, 0, 1, 1, 1)));
        BoxNode* doubled = nodes[twice];
        cell.AddMember(doubled);
        BoxNode* stranger = nodes.Add(Box(0, 0, 0, 1, 1, 1));
        auto check = [&](int step)
        {
            for (BoxNode* n : nodes.mNodes)
                EXPECT_EQ(cell.FindCellContainingNode(n) != nullptr, cell.HasMember(n))
                    << "twice " << twice << " step " << step;
        };
        check(-1);
        EXPECT_EQ(cell.FindCellContainingNode(stranger), nullptr);
        std::mt19937 random(static_cast<unsigned>(twice));
        for (int step = 0; step < 70; ++step)
        {
            const int count = cell.MemberCount();
            const int at = step % 3 == 0 ? 0 : step % 3 == 1 ? count - 1 : int(random() % count);
            EXPECT_TRUE(cell.RemoveMember(at));
            if (step % 10 == 0)
                cell.AddMember(nodes.Add(Box(0, 0, 0, 1, 1, 1)));
            check(step);
        }
        // Both places of the doubled node go, one removal each.
        while (cell.HasMember(doubled))
            EXPECT_TRUE(cell.RemoveFromTree(doubled));
        EXPECT_FALSE(cell.RemoveFromTree(doubled));
        check(100);
    }
}

TEST(BSPCell, RemovingAMemberFillsItsPlaceWithTheLastAndShrinksTheBoxOnDemand)
{
    OpenCell cell(0);
    Nodes nodes;
    BoxNode* a = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    BoxNode* b = nodes.Add(Box(1, 0, 0, 2, 1, 1));
    BoxNode* c = nodes.Add(Box(5, 0, 0, 9, 1, 1));
    for (BoxNode* n : {a, b, c})
        cell.AddMember(n);
    EXPECT_EQ(cell.WorldBox().mMax.x, 9.0);

    EXPECT_TRUE(cell.RemoveMember(c));
    EXPECT_FALSE(cell.RemoveMember(c));
    EXPECT_EQ(cell.WorldBox().mMax.x, 2.0);
    EXPECT_TRUE(cell.RemoveMember(0));
    ASSERT_EQ(cell.MemberCount(), 1);
    EXPECT_EQ(cell.Member(0), b);
    EXPECT_FALSE(cell.RemoveMember(5));
    EXPECT_EQ(a->RefCount(), 1);
}

TEST(BSPCell, ACopyOfAnInteriorCellOwnsACopyOfTheSubtree)
{
    Nodes nodes;
    BoxNode* above = nodes.Add(Box(1, 0, 0, 2, 1, 1));
    BoxNode* straddler = nodes.Add(Box(-1, 0, 0, 1, 1, 1));
    {
        SplitAtZero t;
        t.root.AddMember(above);
        t.root.AddMember(straddler);
        {
            BSPCell copy(t.root);
            ASSERT_FALSE(copy.IsLeaf());
            EXPECT_NE(copy.Child(0), t.root.Child(0));
            EXPECT_EQ(static_cast<BSPCell*>(copy.Child(0))->Parent(), &copy);
            EXPECT_EQ(copy.TotalMemberCount(), 2);
            EXPECT_EQ(copy.FindCellContainingNode(above), copy.Child(0));
            EXPECT_EQ(above->RefCount(), 3);
        }
        EXPECT_EQ(above->RefCount(), 2);
        EXPECT_EQ(t.root.FindCellContainingNode(above), t.root.First());

        BSPCell assigned(0);
        assigned = t.root;
        EXPECT_EQ(assigned.TotalMemberCount(), 2);
        BSPCell& self = assigned;
        assigned = self;
        EXPECT_EQ(assigned.TotalMemberCount(), 2);
    }
    EXPECT_EQ(above->RefCount(), 1);
    EXPECT_EQ(straddler->RefCount(), 1);
}

TEST(BSPCell, AMemberIteratorWalksItsWindowOfTheMembers)
{
    OpenCell cell(0);
    Nodes nodes;
    for (int i = 0; i < 5; ++i)
        cell.AddMember(nodes.Add(Box(i, 0, 0, i + 1, 1, 1)));
    struct Case
    {
        int first, count;
        std::vector<int> expected;
    };
    const Case cases[] = {{1, 3, {1, 2, 3}}, {3, 10, {3, 4}}, {0, 0, {}}, {5, 2, {}}};
    for (const Case& c : cases)
    {
        CellMemberIterator* it = new CellMemberIterator(&cell, c.first, c.count);
        for (int pass = 0; pass < 2; ++pass)
        {
            std::vector<int> got;
            while (ISpatialNode* n = it->MoveNext())
                got.push_back(static_cast<int>(n->WorldBox().mMin.x));
            EXPECT_EQ(got, c.expected) << c.first << "+" << c.count;
            it->MoveFirst({0, 0, 0});
        }
        it->Delete();
    }
}

TEST(CellIterator, APlainCellIteratorYieldsMembersThenChildrenInIndexOrder)
{
    SplitAtZero t;
    Nodes nodes;
    BoxNode* straddler = nodes.Add(Box(-1, 0, 0, 1, 1, 1));
    t.root.AddMember(straddler);
    CellIterator* it = new CellIterator(&t.root);
    it->MoveFirst({5, 0, 0}); // the eye does not matter here
    EXPECT_EQ(it->MoveNext(), straddler);
    EXPECT_EQ(it->MoveNext(), t.root.First());
    EXPECT_EQ(it->MoveNext(), t.root.Second());
    EXPECT_EQ(it->MoveNext(), nullptr);
    it->Delete();

    OpenCell leaf(0);
    leaf.AddMember(straddler);
    CellIterator* leafIt = new CellIterator(&leaf);
    EXPECT_EQ(leafIt->MoveNext(), straddler);
    EXPECT_EQ(leafIt->MoveNext(), nullptr);
    leafIt->Delete();
}

// Serves the given number of allocations, then refuses every one, while it
// lives (over a counting allocator, which keeps the test binary's routed
// global operators from coming back here).
class RunsOutAfter final : public Objects::IMemoryAllocator
{
public:
    explicit RunsOutAfter(int served) : mPrevious(Objects::ObjModel::mDefaultAllocator), mLeft(served)
    {
        Objects::ObjModel::mDefaultAllocator = this;
    }
    ~RunsOutAfter() override { Objects::ObjModel::mDefaultAllocator = mPrevious; }
    RunsOutAfter(const RunsOutAfter&) = delete;
    RunsOutAfter& operator=(const RunsOutAfter&) = delete;
    void* Allocate(size_t size) override
    {
        if (mLeft <= 0)
            return nullptr;
        --mLeft;
        return mPrevious->Allocate(size);
    }
    void Free(void* block) override { mPrevious->Free(block); }

private:
    Objects::IMemoryAllocator* mPrevious;
    int mLeft;
};

// The members a tree holds, its cells' and its children's, each as often as
// it is held.
std::multiset<ISpatialNode*> HeldMembers(OpenCell& cell)
{
    std::multiset<ISpatialNode*> held;
    for (int m = 0; m < cell.MemberCount(); ++m)
        held.insert(cell.Member(m));
    if (!cell.IsLeaf())
        for (OpenCell* child : {cell.First(), cell.Second()})
            held.merge(HeldMembers(*child));
    return held;
}

// Splits a cell holding `nodes` with memory refused after each number of
// allocations in turn, up to `most` or until a split goes through whole:
// after each, the tree keeps every member, once, with one reference, and
// some splits ran out while members moved.
void ExpectSplitsKeepEveryMember(Nodes& nodes, int most, const std::function<bool(OpenCell&)>& split)
{
    VyxTest::CountingAllocator counting;
    int partial = 0;
    bool whole = false;
    for (int served = 0; served < most && !whole; ++served)
    {
        OpenCell cell(0);
        for (size_t i = 0; i < nodes.size(); ++i)
            cell.AddMember(nodes[i]);
        bool done = false;
        {
            RunsOutAfter limit(served);
            done = split(cell);
        }
        const std::multiset<ISpatialNode*> held = HeldMembers(cell);
        EXPECT_EQ(held.size(), nodes.size()) << served << " allocations served";
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ(held.count(nodes[i]), 1u) << "member " << i << ", " << served << " allocations served";
            EXPECT_EQ(nodes[i]->RefCount(), 2) << "member " << i; // the test's and the tree's
        }
        whole = done && cell.MemberCount() == 0;
        partial += done && !whole;
    }
    EXPECT_TRUE(whole);
    EXPECT_GT(partial, 0) << "some splits ran out of memory while members moved";
}

// A cell with member hooks moves each member through its child's list; a
// member whose child's list cannot grow stays in the splitting cell.
TEST(BSPCell, ASplitThatRunsOutOfMemoryKeepsEveryMember)
{
    Nodes nodes;
    for (int i = 0; i < 30; ++i)
    {
        nodes.Add(Box(1 + i, 0, 0, 2 + i, 1, 1));
        nodes.Add(Box(-2 - i, 0, 0, -1 - i, 1, 1));
    }
    ExpectSplitsKeepEveryMember(nodes, 1000,
                                [](OpenCell& cell) { return cell.SplitCellByPlane(0, 0.0, 0.0, 0, 0); });
}

// The vertex-count split of a cell with member hooks moves each member
// through its child's list too: a member whose child cannot take it stays
// in the splitting cell.
TEST(BSPCell, AVertexCountSplitThatRunsOutOfMemoryKeepsEveryMember)
{
    Nodes nodes;
    for (int i = 0; i < 60; ++i)
        nodes.Add(Box(i, 0, 0, i + 1, 1, 1), 500);
    ExpectSplitsKeepEveryMember(nodes, 2000, [](OpenCell& cell) { return cell.SplitCellTriCount(); });
}

TEST(BSPCell, ACopyThatRunsOutOfMemoryIsWholeOrNothing)
{
    Nodes nodes;
    SplitAtZero source;
    for (int i = 0; i < 6; ++i)
    {
        source.root.AddMember(nodes.Add(Box(1 + i, 0, 0, 2 + i, 1, 1)));
        source.root.AddMember(nodes.Add(Box(-2 - i, 0, 0, -1 - i, 1, 1)));
    }
    source.root.AddMember(nodes.Add(Box(-1, 0, 0, 1, 1, 1)));
    ASSERT_TRUE(source.root.First()->SplitCellByPlane(0, 4.0, 4.0, 0, 0));
    const int members = source.root.TotalMemberCount();
    const int leaves = source.root.TotalLeafCellCount();
    BoxNode* probe = nodes[0];
    const int probeRefs = probe->RefCount();

    // Made as a copy: the whole tree, or an empty leaf that says it failed.
    const int madeFailures = CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            refuse();
            BSPCell made(source.root);
            serve();
            if (made.CopyFailed())
            {
                EXPECT_TRUE(made.IsLeaf());
                EXPECT_EQ(made.TotalMemberCount(), 0);
                EXPECT_EQ(probe->RefCount(), probeRefs);
                return false;
            }
            EXPECT_EQ(made.TotalMemberCount(), members);
            EXPECT_EQ(made.TotalLeafCellCount(), leaves);
            EXPECT_EQ(static_cast<BSPCell*>(made.FindCellContainingNode(probe))->Parent()->Parent(), &made);
            return true;
        });
    EXPECT_GT(madeFailures, 3); // the members and each cell of the subtree

    // Assigned: the whole tree, or the cell's own members and children.
    const int assignedFailures = CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            SplitAtZero target;
            BoxNode* own = nodes.Add(Box(3, 0, 0, 4, 1, 1));
            target.root.AddMember(own);
            BSPCell* ownLeaf = target.root.First();
            refuse();
            target.root = source.root;
            serve();
            if (target.root.CopyFailed())
            {
                EXPECT_EQ(target.root.TotalMemberCount(), 1);
                EXPECT_EQ(target.root.First(), ownLeaf);
                EXPECT_EQ(target.root.FindCellContainingNode(own), ownLeaf);
                EXPECT_EQ(probe->RefCount(), probeRefs);
                return false;
            }
            EXPECT_EQ(target.root.TotalMemberCount(), members);
            EXPECT_EQ(target.root.FindCellContainingNode(own), nullptr);
            return true;
        });
    EXPECT_EQ(assignedFailures, madeFailures);
}
