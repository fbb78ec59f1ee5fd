#include "core/bsp/CellEntries.h"

#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using namespace SpatialFixtures;

namespace
{
struct Case
{
    const char* name;
    SBox3 frame;
    std::vector<SBox3> boxes;
};

// Boxes `size` wide spread over [at, at + span) on every axis.
std::vector<SBox3> Spread(double at, double span, double size, int count)
{
    std::vector<SBox3> boxes;
    for (int i = 0; i < count; ++i)
    {
        const double t = at + span * (i * 0.6180339887 - std::floor(i * 0.6180339887));
        boxes.push_back(Box(t, t * 0.5 + at * 0.5, at + span - size - (t - at) * 0.25, t + size,
                            t * 0.5 + at * 0.5 + size * 0.3, at + span - (t - at) * 0.25));
    }
    return boxes;
}

SBox3 Around(const std::vector<SBox3>& boxes)
{
    SBox3 all;
    all.Clear();
    for (const SBox3& b : boxes)
        all.IncludeBox(b);
    return all;
}
} // namespace

// Every box read back holds the node's box and lies less than one grid step
// outside it on each side, the grid's step a power of two; the floats read
// back are the exact grid values, however far from the origin the cell lies.
TEST(CellEntries, BoxesAreRoundedOutwardsByLessThanAStep)
{
    std::vector<Case> cases = {
        {"unit boxes in a small cell", {}, Spread(-3.0, 8.0, 1.0, 20)},
        {"small boxes far from the origin", {}, Spread(1.0e6, 2.0, 0.2, 20)},
        {"negative, wide", {}, Spread(-5.0e4, 3.0e4, 7.0, 30)},
        {"boxes on grid values", {}, {Box(0, 0, 0, 1, 1, 1), Box(0.5, 0.25, 0, 2, 2, 2), Box(1, 1, 1, 2, 2, 2)}},
        {"a point and a flat box", {}, {Box(1, 2, 3, 1, 2, 3), Box(-4, 2, 3, 5, 2, 3.5)}},
        {"a cell wider than its members", Box(-100, -100, -100, 100, 100, 100), Spread(10.0, 1.0, 0.1, 5)},
    };
    for (Case& c : cases)
    {
        if (c.frame.IsEmpty())
            c.frame = Around(c.boxes);
        Nodes nodes;
        std::vector<ARenderNode*> members;
        for (const SBox3& b : c.boxes)
            members.push_back(nodes.Add(b));
        CellEntries entries;
        ASSERT_TRUE(entries.Make(members.data(), int(members.size()), c.frame)) << c.name;
        ASSERT_EQ(entries.Count(), int(members.size())) << c.name;
        for (int a = 0; a < 3; ++a)
        {
            int e = 0;
            ASSERT_EQ(std::frexp(entries.Step(a), &e), 0.5f) << c.name << ": a power of two";
        }
        for (size_t i = 0; i < members.size(); ++i)
        {
            const CellMember m = entries.At(int(i));
            const SBox3& b = c.boxes[i];
            ASSERT_TRUE(m.IsBounded()) << c.name << " " << i;
            EXPECT_FALSE(m.IsPlainGeometry()) << "not a geometry node";
            for (int a = 0; a < 3; ++a)
            {
                const double step = entries.Step(a);
                EXPECT_LE(m.mMin[a], b.mMin[a]) << c.name << " " << i << " axis " << a;
                EXPECT_GT(m.mMin[a] + step, b.mMin[a]) << c.name << " " << i << " axis " << a;
                EXPECT_GE(m.mMax[a], b.mMax[a]) << c.name << " " << i << " axis " << a;
                EXPECT_LT(m.mMax[a] - step, b.mMax[a]) << c.name << " " << i << " axis " << a;
                // A grid value, exactly.
                EXPECT_EQ(std::fmod(double(m.mMin[a]), step), 0.0) << c.name << " " << i;
                EXPECT_EQ(std::fmod(double(m.mMax[a]), step), 0.0) << c.name << " " << i;
            }
            EXPECT_EQ(m.IsPointLike(), b.mMin.x == b.mMax.x && b.mMin.y == b.mMax.y && b.mMin.z == b.mMax.z) << c.name << " " << i;
        }
        // A run reads the same values as one by one.
        std::vector<CellMember> run(members.size());
        entries.Unpack(0, int(run.size()), run.data());
        for (size_t i = 0; i < run.size(); ++i)
        {
            const CellMember one = entries.At(int(i));
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_EQ(run[i].mMin[a], one.mMin[a]);
                EXPECT_EQ(run[i].mMax[a], one.mMax[a]);
            }
            EXPECT_EQ(run[i].mFlags, one.mFlags);
        }
    }
}

// What a grid cannot hold keeps no box, so that no pass culls it by one:
// a box outside the cell's box, an unbounded one, and every box of a cell
// whose box floats cannot span.
TEST(CellEntries, BoxesOffTheGridAreKeptWithoutBox)
{
    Nodes nodes;
    ARenderNode* members[] = {nodes.Add(Box(0, 0, 0, 1, 1, 1)), nodes.Add(Box(0, 0, 0, 20, 1, 1)),
                              nodes.Add(SBox3())};
    CellEntries entries;
    ASSERT_TRUE(entries.Make(members, 3, Box(0, 0, 0, 10, 10, 10)));
    EXPECT_TRUE(entries.At(0).IsBounded());
    EXPECT_FALSE(entries.At(1).IsBounded()) << "outside the cell's box";
    EXPECT_FALSE(entries.At(2).IsBounded()) << "an empty box";

    CellEntries huge;
    ASSERT_TRUE(huge.Make(members, 1, Box(-1e300, 0, 0, 1e300, 1, 1)));
    EXPECT_FALSE(huge.At(0).IsBounded()) << "a cell beyond the float range";
    EXPECT_EQ(huge.Step(0), 0.0f);

    CellEntries none;
    EXPECT_TRUE(none.Make(members, 0, Box(0, 0, 0, 1, 1, 1)));
    EXPECT_FALSE(none.Kept()) << "no block for no members";
}
