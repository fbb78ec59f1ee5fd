#include "core/bsp/BSPCell.h"

#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

using namespace SpatialFixtures;
using Objects::ISpatialNode;

namespace
{
// `count` unit boxes at x in [x0, x0 + width], y and z in [0, height].
void Cluster(OpenCell& cell, Nodes& nodes, int count, double x0, double width = 1.0, double height = 1.0)
{
    for (int i = 0; i < count; ++i)
        cell.AddMember(nodes.Add(Box(x0, 0, 0, x0 + width, height, 1)));
}

bool AllAtX(OpenCell* cell, double lo, double hi)
{
    for (int i = 0; i < cell->MemberCount(); ++i)
    {
        SBox3 b = cell->Member(i)->WorldBox();
        if (b.mMin.x < lo || b.mMax.x > hi)
            return false;
    }
    return true;
}

// Restores a tuning static when the test ends.
template <class T> struct Tuned
{
    T& value;
    T saved;
    Tuned(T& v, T now) : value(v), saved(v) { value = now; }
    ~Tuned() { value = saved; }
};
} // namespace

TEST(BSPSplitStrategies, TwoClustersSplitMidwayOnceTheCellHoldsTwentyMembers)
{
    struct Case
    {
        int near, far;
        bool splits;
    };
    for (const Case& c : {Case{10, 9, false}, Case{10, 10, true}, Case{13, 12, true}})
    {
        OpenCell cell(0);
        Nodes nodes;
        Cluster(cell, nodes, c.near, 0.0);
        Cluster(cell, nodes, c.far, 9.0);
        EXPECT_TRUE(cell.IsLeaf()); // adding never splits
        EXPECT_EQ(cell.SplitNow(), c.splits) << c.near << "+" << c.far;
        if (!c.splits)
        {
            EXPECT_TRUE(cell.IsLeaf());
            EXPECT_EQ(cell.SplitAttempts(), 1);
            continue;
        }
        // Centres at 0.5 and 9.5 along X: the cheapest plane lies midway.
        EXPECT_EQ(cell.GetSplitAxis(), 0);
        EXPECT_DOUBLE_EQ(cell.Split(), 5.0);
        EXPECT_EQ(cell.SplitAttempts(), 2);
        EXPECT_EQ(cell.MemberCount(), 0);
        EXPECT_EQ(cell.Second()->MemberCount(), c.near);
        EXPECT_TRUE(AllAtX(cell.Second(), 0.0, 1.0));
        EXPECT_EQ(cell.First()->MemberCount(), c.far);
        EXPECT_TRUE(AllAtX(cell.First(), 9.0, 10.0));
        EXPECT_TRUE(cell.First()->IsLeaf());
    }
}

TEST(BSPSplitStrategies, ATraversalSplitsAPendingLeafAndAddingAListSplitsAtOnce)
{
    OpenCell traversed(0);
    Nodes nodes;
    Cluster(traversed, nodes, 10, 0.0);
    Cluster(traversed, nodes, 10, 9.0);
    std::vector<ISpatialNode*> seen;
    Walk(&traversed, seen);
    EXPECT_FALSE(traversed.IsLeaf());
    EXPECT_EQ(seen.size(), 20u);

    ListOfNodes list;
    for (size_t i = 0; i < nodes.size(); ++i)
        list.Add(nodes[i]);
    OpenCell filled(0);
    filled.AddMembers(list);
    EXPECT_FALSE(filled.IsLeaf());
    EXPECT_DOUBLE_EQ(filled.Split(), 5.0);
    // An interior cell routes a list and splits the leaves it fills.
    filled.AddMembers(list);
    EXPECT_EQ(filled.TotalMemberCount(), 40);
    for (OpenCell* leaf : {filled.First(), filled.Second()})
    {
        EXPECT_EQ(leaf->GetFlags() & BSPCell::eSplitPending, 0);
        EXPECT_EQ(leaf->SplitAttempts(), 2); // tried at 20 identical boxes
    }
}

// A leaf that a traversal left unsplit (too few members) splits on a later
// traversal once members have arrived, whether they come one by one or set
// the pending flag directly.
TEST(BSPSplitStrategies, ALeafTraversedBeforeSplitsOnTheNextTraversalAfterNewMembers)
{
    for (bool byFlag : {false, true})
    {
        OpenCell cell(0);
        Nodes nodes;
        Cluster(cell, nodes, 10, 0.0);
        Cluster(cell, nodes, 9, 9.0);
        std::vector<ISpatialNode*> seen;
        Walk(&cell, seen);
        EXPECT_TRUE(cell.IsLeaf());
        Walk(&cell, seen);
        EXPECT_TRUE(cell.IsLeaf());
        if (byFlag)
        {
            // Members placed without the insertion path; the flag asks for
            // the split.
            cell.AddToMemberList(nodes.Add(Box(9, 0, 0, 10, 1, 1)));
            cell.SetFlags(BSPCell::eSplitPending);
        }
        else
            Cluster(cell, nodes, 1, 9.0);
        seen.clear();
        Walk(&cell, seen);
        EXPECT_FALSE(cell.IsLeaf()) << byFlag;
        EXPECT_EQ(seen.size(), 20u);
        EXPECT_DOUBLE_EQ(cell.Split(), 5.0);
    }
}

TEST(BSPSplitStrategies, WhereBoxesMeetTheEndingBoxesCountBeforeTheStartingOnes)
{
    // x in [0, 3] and [3, 6]: at 3 the near boxes end before the far ones
    // start, so the plane at 3 costs (12.5 + 2) / 20. Counted the other way
    // round the best plane would cost above 0.9.
    OpenCell cell(0);
    Nodes nodes;
    Cluster(cell, nodes, 10, 0.0, 3.0);
    Cluster(cell, nodes, 10, 3.0, 3.0);
    int axis = -1, upper = -1, lower = -1;
    double position = -1.0;
    EXPECT_FLOAT_EQ(static_cast<float>(cell.SplitCellSortedBoundaries(0.25f, axis, position, upper, lower)),
                    0.725f);
    EXPECT_DOUBLE_EQ(position, 3.0);
    ASSERT_TRUE(cell.SplitNow());
    EXPECT_DOUBLE_EQ(cell.Split(), 3.0);
    // Both clusters touch the plane: they stay in the interior cell.
    EXPECT_EQ(cell.MemberCount(), 20);
}

TEST(BSPSplitStrategies, IdenticalBoxesAreNotSplitAndWaitForTwiceTheMembers)
{
    OpenCell cell(0);
    Nodes nodes;
    Cluster(cell, nodes, 20, 0.0);
    EXPECT_FALSE(cell.SplitNow());
    EXPECT_TRUE(cell.IsLeaf());
    EXPECT_EQ(cell.SplitAttempts(), 2);

    Cluster(cell, nodes, 19, 0.0); // 39: below 20 x 2, not tried
    EXPECT_FALSE(cell.SplitNow());
    EXPECT_EQ(cell.SplitAttempts(), 2);
    Cluster(cell, nodes, 1, 0.0); // 40: tried and refused again
    EXPECT_FALSE(cell.SplitNow());
    EXPECT_EQ(cell.SplitAttempts(), 3);
    EXPECT_EQ(cell.MemberCount(), 40);
}

TEST(BSPSplitStrategies, UpTo256MembersSweepSortedBoundariesAboveThatBins)
{
    struct Case
    {
        int near, far;
        double plane;
    };
    // Sorted: midway between the last near and the first far centre. Binned:
    // the last bin boundary (of 256 over 0..10) below the far centres' bin.
    for (const Case& c : {Case{128, 128, 5.0}, Case{129, 128, 243 * (10.0 / 256)}})
    {
        OpenCell cell(0);
        Nodes nodes;
        Cluster(cell, nodes, c.near, 0.0);
        Cluster(cell, nodes, c.far, 9.0);
        ASSERT_TRUE(cell.SplitNow()) << c.near + c.far;
        EXPECT_EQ(cell.GetSplitAxis(), 0);
        EXPECT_DOUBLE_EQ(cell.Split(), c.plane) << c.near + c.far;
        EXPECT_EQ(cell.Second()->MemberCount(), c.near);
        EXPECT_EQ(cell.First()->MemberCount(), c.far);
        EXPECT_EQ(cell.MemberCount(), 0);
    }
}

TEST(BSPSplitStrategies, SortedSweepCostsOfBothVariants)
{
    // Near cluster x in [0, 3], height 1; far cluster x in [7, 10], height 5.
    // Worked by hand along X (e = 6, 1/16 per unit): the plain sweep's best
    // plane at 5 costs 11.25, the tight one, which measures each side's own
    // height, 8.75; both normalised as (cost + 2) / 20.
    struct Case
    {
        unsigned char strategy;
        float cost;
    };
    for (const Case& c : {Case{3, 0.6625f}, Case{4, 0.5375f}})
    {
        OpenCell cell(0, 0, c.strategy);
        Nodes nodes;
        Cluster(cell, nodes, 10, 0.0, 3.0, 1.0);
        Cluster(cell, nodes, 10, 7.0, 3.0, 5.0);
        int axis = -1, upper = -1, lower = -1;
        double position = -1.0;
        const double cost = cell.SplitCellSortedBoundaries(0.25f, axis, position, upper, lower);
        EXPECT_FLOAT_EQ(static_cast<float>(cost), c.cost) << int(c.strategy);
        EXPECT_EQ(axis, 0);
        EXPECT_DOUBLE_EQ(position, 5.0);
        EXPECT_EQ(upper, 10);
        EXPECT_EQ(lower, 10);
    }
}

TEST(BSPSplitStrategies, ACellFlatOnEveryAxisIsNeverSplit)
{
    OpenCell cell(0);
    Nodes nodes;
    for (int i = 0; i < 300; ++i)
        cell.AddMember(nodes.Add(Box(1, 2, 3, 1, 2, 3)));
    int axis = -1, upper = -1, lower = -1;
    double position = -1.0;
    EXPECT_EQ(cell.SplitCellSortedBoundaries(0.25f, axis, position, upper, lower), 999999.0);
    EXPECT_EQ(cell.SplitCellBinnedBoundaries(0.25f, axis, position, upper, lower), 999999.0);
    EXPECT_EQ(axis, -1);
    EXPECT_EQ(position, -1.0);
    EXPECT_FALSE(cell.SplitNow());
    EXPECT_TRUE(cell.IsLeaf());
}

TEST(BSPSplitStrategies, TuningStaticsAreReadAtEachSplit)
{
    Nodes nodes;
    {
        // The two-cluster split costs about 0.31.
        Tuned<float> cost(OpenCell::msMaxCost, 0.3f);
        OpenCell cell(0);
        Cluster(cell, nodes, 10, 0.0);
        Cluster(cell, nodes, 10, 9.0);
        EXPECT_FALSE(cell.SplitNow());
    }
    {
        Tuned<float> capacity(OpenCell::msMeanWidthMinCellCapacity, 4.0f);
        OpenCell cell(0);
        Cluster(cell, nodes, 2, 0.0);
        Cluster(cell, nodes, 2, 9.0);
        EXPECT_TRUE(cell.SplitNow());
    }
    {
        // With a sort limit of 8, twenty members go through 8 bins.
        Tuned<int> sort(OpenCell::msMaxSortCount, 8);
        OpenCell cell(0);
        Cluster(cell, nodes, 10, 0.0);
        Cluster(cell, nodes, 10, 9.0);
        EXPECT_TRUE(cell.SplitNow());
        EXPECT_DOUBLE_EQ(cell.Split(), 7 * (10.0 / 8));
    }
}

TEST(BSPSplitStrategies, MedianSplitNeedsThreeMembersWhollyOnOneSide)
{
    for (int small : {2, 3})
    {
        OpenCell cell(0, 0, 0);
        Nodes nodes;
        for (int i = 0; i < 24 - small; ++i)
            cell.AddMember(nodes.Add(Box(0, 0, 0, 10, 10, 10)));
        for (int i = 0; i < small; ++i)
            cell.AddMember(nodes.Add(Box(0, 0, 0, 1, 1, 1)));
        EXPECT_EQ(cell.SplitNow(), small == 3);
        EXPECT_EQ(cell.SplitAttempts(), 2);
        if (small == 2)
        {
            EXPECT_TRUE(cell.IsLeaf());
            continue;
        }
        EXPECT_EQ(cell.GetSplitAxis(), 0);
        EXPECT_DOUBLE_EQ(cell.Split(), 5.0);
        EXPECT_EQ(cell.MemberCount(), 21);
        EXPECT_EQ(cell.Second()->MemberCount(), 3);
        EXPECT_EQ(cell.First()->MemberCount(), 0);
    }
}

TEST(BSPSplitStrategies, MedianSplitsCycleTheAxisAndStrategyOneStartsOnTheLongest)
{
    // Four groups of twelve: x in [0,1] or [9,10], y in [0,1] or [9,10].
    OpenCell cell(0, 0, 0);
    Nodes nodes;
    for (double x : {0.0, 9.0})
        for (double y : {0.0, 9.0})
            for (int i = 0; i < 12; ++i)
                cell.AddMember(nodes.Add(Box(x, y, 0, x + 1, y + 1, 1)));
    ASSERT_TRUE(cell.SplitNow());
    EXPECT_EQ(cell.GetSplitAxis(), 0);
    for (OpenCell* child : {cell.First(), cell.Second()})
    {
        ASSERT_FALSE(child->IsLeaf());
        EXPECT_EQ(child->GetSplitAxis(), 1);
        EXPECT_DOUBLE_EQ(child->Split(), 5.0);
        EXPECT_EQ(child->First()->MemberCount(), 12);
        EXPECT_EQ(child->First()->GetSplitAxis(), 2);
    }

    // Separable along X (length 3) and Z (length 20): strategy 0 starts on
    // the cell's axis X, strategy 1 on the longest.
    for (unsigned char strategy : {0, 1})
    {
        OpenCell s(0, 0, strategy);
        for (int i = 0; i < 12; ++i)
        {
            s.AddMember(nodes.Add(Box(0, 0, 0, 1, 1, 1)));
            s.AddMember(nodes.Add(Box(2, 0, 19, 3, 1, 20)));
        }
        ASSERT_TRUE(s.SplitNow());
        EXPECT_EQ(s.GetSplitAxis(), strategy == 0 ? 0 : 2);
    }
}

TEST(BSPSplitStrategies, VertexCountSplitGivesEachSideHalfTheVertices)
{
    struct Case
    {
        const char* name;
        std::vector<int> vertices; // member i lies at x in [i, i + 0.5]
        int lower;                 // members of the second child; 0: no split
        double plane;
    };
    std::vector<int> uniform(24, 417);
    std::vector<int> short9999(23, 417);
    short9999.push_back(408);
    std::vector<int> tooFew(23, 1000);
    auto lightFirst = [](int first)
    {
        std::vector<int> v{first, 20000};
        v.resize(24, 1);
        return v;
    };
    const Case cases[] = {
        {"uniform", uniform, 12, 11.75},
        {"9999 in all", short9999, 0, 0},
        {"23 members", tooFew, 0, 0},
        {"lower half 499", lightFirst(499), 0, 0},
        {"lower half 500", lightFirst(500), 1, 0.75},
    };
    for (const Case& c : cases)
    {
        OpenCell cell(0, 0, 2);
        Nodes nodes;
        for (size_t i = 0; i < c.vertices.size(); ++i)
            cell.AddMember(nodes.Add(Box(double(i), 0, 0, i + 0.5, 1, 1), c.vertices[i], 3));
        EXPECT_EQ(cell.SplitNow(), c.lower > 0) << c.name;
        EXPECT_EQ(cell.SplitAttempts(), 1) << c.name;
        if (c.lower == 0)
        {
            EXPECT_TRUE(cell.IsLeaf()) << c.name;
            continue;
        }
        EXPECT_EQ(cell.GetSplitAxis(), 0) << c.name;
        EXPECT_DOUBLE_EQ(cell.Split(), c.plane) << c.name;
        EXPECT_EQ(cell.MemberCount(), 0) << c.name;
        EXPECT_EQ(cell.Second()->MemberCount(), c.lower) << c.name;
        EXPECT_EQ(cell.First()->MemberCount(), int(c.vertices.size()) - c.lower) << c.name;
        EXPECT_TRUE(AllAtX(cell.Second(), 0.0, c.lower - 0.5)) << c.name;
    }
}

// A vertex-count split goes on down the subtree it makes: at every level the
// second child holds the members whose centres lie below the plane, the
// first those above, each side about half the vertices, and every cell's box
// holds its members' boxes; a leaf that takes new members later splits them
// by what it reads then.
TEST(BSPSplitStrategies, VertexCountSplitsDownTheSubtreeKeepHalvesAndBoxes)
{
    struct Check
    {
        int members = 0;
        long long vertices = 0;
    };
    // Whether each interior cell's sides hold about half its vertices (right
    // after a split of the whole tree).
    bool halves = true;
    std::function<Check(OpenCell*)> walk = [&](OpenCell* cell) -> Check
    {
        Check here;
        const SBox3 box = cell->WorldBox();
        for (int i = 0; i < cell->MemberCount(); ++i)
        {
            const SBox3 b = cell->Member(i)->WorldBox();
            EXPECT_TRUE(box.mMin.x <= b.mMin.x && box.mMin.y <= b.mMin.y && box.mMin.z <= b.mMin.z &&
                        box.mMax.x >= b.mMax.x && box.mMax.y >= b.mMax.y && box.mMax.z >= b.mMax.z);
            ++here.members;
            here.vertices += static_cast<ARenderNode*>(cell->Member(i))->VertexCountOfLOD(3);
        }
        if (cell->IsLeaf())
            return here;
        const int axis = cell->GetSplitAxis();
        const double plane = cell->Split();
        std::function<void(OpenCell*, bool)> side = [&](OpenCell* c, bool below)
        {
            for (int i = 0; i < c->MemberCount(); ++i)
            {
                const SBox3 b = c->Member(i)->WorldBox();
                const double centre = (b.mMin[axis] + b.mMax[axis]) * 0.5;
                EXPECT_TRUE(below ? centre <= plane : centre >= plane) << centre << " against " << plane;
            }
            if (!c->IsLeaf())
            {
                side(c->First(), below);
                side(c->Second(), below);
            }
        };
        side(cell->Second(), true);
        side(cell->First(), false);
        const Check lower = walk(cell->Second()), upper = walk(cell->First());
        if (halves)
        {
            EXPECT_LE(std::llabs(lower.vertices - upper.vertices), 2 * 900) << "at level " << cell->Level();
        }
        here.members += lower.members + upper.members;
        here.vertices += lower.vertices + upper.vertices;
        return here;
    };
    OpenCell cell(0, 0, 2);
    Nodes nodes;
    long long vertices = 0;
    for (int i = 0; i < 3000; ++i)
    {
        const double x = (i * 37) % 1000, y = (i * 101) % 700, z = (i * 13) % 300;
        const int count = 100 + (i * 7919) % 800;
        vertices += count;
        cell.AddMember(nodes.Add(Box(x, y, z, x + 1 + i % 5, y + 1, z + 2), count, 3));
    }
    ASSERT_TRUE(cell.SplitNow());
    Check all = walk(&cell);
    EXPECT_EQ(all.members, 3000);
    EXPECT_EQ(all.vertices, vertices);
    EXPECT_GT(cell.TotalLeafCellCount(), 16);

    // New members of one leaf, centred on one of its members, of growing
    // sizes.
    OpenCell* leaf = &cell;
    while (!leaf->IsLeaf())
        leaf = leaf->First();
    const SBox3 at = leaf->Member(0)->WorldBox();
    const double cx = (at.mMin.x + at.mMax.x) * 0.5, cy = (at.mMin.y + at.mMax.y) * 0.5,
                 cz = (at.mMin.z + at.mMax.z) * 0.5;
    for (int i = 0; i < 60; ++i)
    {
        const double h = 0.25 + i * 0.125;
        leaf->AddMember(nodes.Add(Box(cx - h, cy - h, cz - h, cx + h, cy + h, cz + h), 500, 3));
        vertices += 500;
    }
    EXPECT_TRUE(leaf->SplitNow());
    halves = false;
    all = walk(&cell);
    EXPECT_EQ(all.members, 3060);
    EXPECT_EQ(all.vertices, vertices);
}

// A plain cell's split hands each member's reference down the subtree it
// makes, whatever the strategy: every member ends in one cell whose box holds
// it (a leaf, for the vertex-count split), holds one reference from the tree
// while the tree lives and none once it goes.
TEST(BSPSplitStrategies, PlainSplitsHandEachReferenceDownOnce)
{
    for (const unsigned char strategy : {0, 2, 3, 4})
    {
        SCOPED_TRACE(int(strategy));
        Nodes nodes;
        auto* cell = new BSPCell(0, 0, strategy);
        for (int i = 0; i < 2000; ++i)
        {
            const double x = (i * 37) % 900, y = (i * 53) % 500, z = (i * 11) % 200;
            cell->AddMember(nodes.Add(Box(x, y, z, x + 2 + i % 7, y + 1, z + 1), 50 + (i * 7919) % 300, 3));
        }
        if (Objects::IWorldIterator* it = cell->GetIterator(Objects::eSceneFilterAll))
            it->Delete();
        ASSERT_FALSE(cell->IsLeaf());
        EXPECT_GT(cell->TotalLeafCellCount(), 8);
        std::map<ISpatialNode*, int> seen;
        std::function<void(ISpatialCell*)> walk = [&](ISpatialCell* c)
        {
            const SBox3 box = c->WorldBox();
            for (int i = 0; i < c->MemberCount(); ++i)
            {
                if (strategy == 2)
                {
                    EXPECT_TRUE(c->IsLeaf());
                }
                const SBox3 b = c->Member(i)->WorldBox();
                EXPECT_TRUE(box.mMin.x <= b.mMin.x && box.mMin.y <= b.mMin.y && box.mMin.z <= b.mMin.z &&
                            box.mMax.x >= b.mMax.x && box.mMax.y >= b.mMax.y && box.mMax.z >= b.mMax.z);
                ++seen[c->Member(i)];
            }
            for (int k = 0; !c->IsLeaf() && k < c->ChildCount(); ++k)
                walk(c->Child(k));
        };
        walk(cell);
        EXPECT_EQ(seen.size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ(seen[nodes[i]], 1);
            EXPECT_EQ(nodes[i]->RefCount(), 2); // the test's and the tree's
        }
        delete cell;
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i]->RefCount(), 1);
    }
}

// The vertex-count split of a seeded grid scene, whose members tie on their
// sort keys all the time, comes out member for member as it always has: each
// cell's level, split and members in order, folded into one number.
TEST(BSPSplitStrategies, VertexCountSplitOfTiedMembersKeepsItsCellsMemberForMember)
{
    OpenCell cell(0, 0, 2);
    Nodes nodes;
    std::map<const ISpatialNode*, int> index;
    for (int i = 0; i < 4000; ++i)
    {
        const double x = (i * 7) % 40, y = (i * 3) % 25, z = i % 4;
        BoxNode* node = nodes.Add(Box(x, y, z, x + 1, y + 1, z + 1), 50 + (i * 31) % 400, 3);
        index[node] = i;
        cell.AddMember(node);
    }
    ASSERT_TRUE(cell.SplitNow());
    uint64_t signature = 1469598103934665603ull;
    auto fold = [&](uint64_t v)
    {
        signature ^= v;
        signature *= 1099511628211ull;
    };
    int leaves = 0;
    std::function<void(OpenCell*)> walk = [&](OpenCell* c)
    {
        fold(uint64_t(c->Level()));
        fold(uint64_t(c->MemberCount()));
        for (int i = 0; i < c->MemberCount(); ++i)
            fold(uint64_t(index.at(c->Member(i))));
        if (c->IsLeaf())
        {
            ++leaves;
            return;
        }
        fold(uint64_t(c->GetSplitAxis()));
        fold(uint64_t(c->Split() * 1024.0));
        walk(c->Second());
        walk(c->First());
    };
    walk(&cell);
    EXPECT_GT(leaves, 16);
    EXPECT_EQ(signature, 13494764585414958500ull) << signature;
}

// A plain cell's split down a subtree takes each member's box from the level
// above instead of from the node; it makes the same cells, member for member
// and in order, as a cell of a derived class, whose splits read every box
// from the nodes, on boxes of many sizes (binned sweeps above 256 members,
// sorted ones below). No member is placed by the centre toggle, whose state
// the two splits would not share.
TEST(BSPSplitStrategies, APlainSplitDownTheSubtreeMakesTheCellsOfOneThatReadsEachBox)
{
    Tuned<float> ratio(OpenCell::msMinMemberRatio, 0.0f);
    for (const unsigned char strategy : {3, 4})
    {
        SCOPED_TRACE(int(strategy));
        Nodes nodes;
        std::map<const ISpatialNode*, int> index;
        BSPCell plain(0, 0, strategy);
        OpenCell reading(0, 0, strategy);
        for (int i = 0; i < 6000; ++i)
        {
            const double x = (i * 37) % 997, y = (i * 53) % 613, z = (i * 11) % 211;
            const double size = 0.5 + (i * 7919) % 40;
            BoxNode* node = nodes.Add(Box(x, y, z, x + size, y + 1 + i % 3, z + size * 0.5));
            index[node] = i;
            plain.AddMember(node);
            reading.AddMember(node);
        }
        plain.SetFlags(BSPCell::eSplitPending);
        if (Objects::IWorldIterator* it = plain.GetIterator(Objects::eSceneFilterAll))
            it->Delete();
        ASSERT_TRUE(reading.SplitNow());
        std::vector<std::string> cells[2];
        std::function<void(ISpatialCell*, std::vector<std::string>&)> walk =
            [&](ISpatialCell* c, std::vector<std::string>& out)
        {
            auto* bsp = static_cast<BSPCell*>(c);
            std::string line = std::to_string(bsp->Level()) + ":";
            for (int i = 0; i < c->MemberCount(); ++i)
                line += " " + std::to_string(index.at(c->Member(i)));
            if (!c->IsLeaf())
                line +=
                    " | axis " + std::to_string(bsp->GetSplitAxis()) + " at " + std::to_string(bsp->Split());
            out.push_back(line);
            for (int k = 0; !c->IsLeaf() && k < c->ChildCount(); ++k)
                walk(c->Child(k), out);
        };
        walk(&plain, cells[0]);
        walk(&reading, cells[1]);
        EXPECT_GT(plain.TotalLeafCellCount(), 32);
        ASSERT_EQ(cells[0].size(), cells[1].size());
        for (size_t i = 0; i < cells[0].size(); ++i)
            EXPECT_EQ(cells[0][i], cells[1][i]) << "cell " << i;
    }
}
