/*
 * Runs the edge sweep over a table of small contour sets and checks which of three results it
 * gives: separating, meeting or enclosed. Each shape is swept three times: as written in the x-y
 * plane, moved to the x-z plane, and turned half a turn. The result must not depend on the plane
 * or on the direction in which the sweep meets the edges.
 */
#include "primitives/contour/ContourEdgeSweep.h"
#include "tests/primitives/contour/ContourTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ContourTest;
using namespace Vyx::Tarvik;

namespace
{

// Gives the corners counter-clockwise from (x0, y0), or reversed for a contour of opposite
// winding, as holes need.
std::vector<ZR_Point> Rect(float x0, float y0, float x1, float y1, bool ccw = true)
{
    std::vector<ZR_Point> r = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    if (!ccw)
        std::reverse(r.begin(), r.end());
    return r;
}

// Sweeps the flat arrays counts and points, not the nested contours, so a caller that edits the
// contours must flatten them first. The arguments u and v choose the coordinates that span the
// plane: 0 is x, 1 is y and 2 is z.
ContourEdgeSweep::EResult Swept(const Contours& shape, int32_t u = 0, int32_t v = 1)
{
    ZR_Contour_Set_Data set(int32_t(shape.counts.size()), shape.counts.data(), shape.points.data(), false);
    return ContourEdgeSweep(&set, u, v).Run();
}

} // namespace

// The sweep passes a set only when its edges are apart and each lies between
// zero and nonzero winding; every kind of meeting, near meeting and enclosed
// region stops it.
TEST(ContourEdgeSweep, PassesOnlySetsWhoseEdgesAreApartAndSeparate)
{
    using R = ContourEdgeSweep::EResult;
    struct Case
    {
        const char* name;
        Contours shape;
        R expected;
    };
    // The offset is a 4-millionth of such an edge, yet it still changes a float near 4, where
    // neighbouring values are about 5e-7 apart. The 0.01 of the "clear" case is 10,000 times
    // larger and must count as separate.
    const float off = 1e-6f; // far inside the tolerance of a 4-unit edge
    // Winding numbers explain the close pairs. Inside two same-facing squares the winding is 2, so
    // the inner edges lie between 1 and 2, both nonzero, and the set is enclosed. Facing opposite
    // ways the overlap has winding 0, so those edges do separate and only the crossing itself
    // stops the sweep.
    const std::vector<Case> cases = {
        {"L shape", Contours{{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
         R::kSeparating},
        {"square with a hole winding the other way", Contours{Rect(0, 0, 4, 4), Rect(1, 1, 3, 3, false)},
         R::kSeparating},
        {"disjoint squares at one level", Contours{Rect(0, 0, 1, 1), Rect(2, 0, 3, 1), Rect(4, 0, 5, 1)},
         R::kSeparating},
        {"repeated points",
         Contours{{{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}},
         R::kSeparating},
        {"comb of horizontal runs",
         Contours{{{0, 0, 0},
                   {5, 0, 0},
                   {5, 3, 0},
                   {4, 3, 0},
                   {4, 1, 0},
                   {3, 1, 0},
                   {3, 3, 0},
                   {2, 3, 0},
                   {2, 1, 0},
                   {1, 1, 0},
                   {1, 3, 0},
                   {0, 3, 0}}},
         R::kSeparating},
        {"nested same-facing squares", Contours{Rect(0, 0, 4, 4), Rect(1, 1, 3, 3)}, R::kEnclosed},
        {"overlapping squares facing each way", Contours{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3, false)},
         R::kMeeting},
        {"overlapping same-facing squares", Contours{Rect(0, 0, 2, 2), Rect(1, 1, 3, 3)}, R::kEnclosed},
        {"figure eight", Contours{{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}}, R::kMeeting},
        {"squares sharing an edge", Contours{Rect(0, 0, 2, 2), Rect(2, 0, 4, 2)}, R::kMeeting},
        {"squares touching at a corner", Contours{Rect(0, 0, 2, 2), Rect(2, 2, 4, 4)}, R::kMeeting},
        {"hole touching the outer square",
         Contours{Rect(0, 0, 4, 4, false), {{0, 2, 0}, {2, 1, 0}, {3, 2, 0}, {2, 3, 0}}}, R::kMeeting},
        {"hole's vertex a rounding step inside the outer edge",
         Contours{Rect(0, 0, 4, 4), {{2, off, 0}, {1, 2, 0}, {3, 2, 0}}}, R::kMeeting},
        {"hole's vertex a rounding step outside the outer edge",
         Contours{Rect(0, 0, 4, 4), {{2, -off, 0}, {1, 2, 0}, {3, 2, 0}}}, R::kMeeting},
        {"hole's vertex a rounding step beside the outer edge's end",
         Contours{Rect(0, 0, 4, 4), {{4 - off, 4 + off, 0}, {3, 1.5f, 0}, {2, 2, 0}}}, R::kMeeting},
        {"hole's vertex clear of the outer edge",
         Contours{Rect(0, 0, 4, 4), {{2, 0.01f, 0}, {1, 2, 0}, {3, 2, 0}}}, R::kSeparating},
        {"contour touching itself",
         Contours{{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4, 0}, {2, 2, 0}, {3, 3, 0}, {2, 4, 0}, {0, 4, 0}}},
         R::kMeeting},
        {"spike back along an edge", Contours{{{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {2, 2, 0}}}, R::kMeeting},
    };
    for (const Case& c : cases)
    {
        // The casts to int let a failure print the result as a plain number, next to the name of
        // the case.
        EXPECT_EQ(int(Swept(c.shape)), int(c.expected)) << c.name;
        // The same in the x-z plane, and turned half a turn (the order of the
        // sweep reversed).
        Contours xz = c.shape, turned = c.shape;
        // Moves y into z, so a sweep over axes 0 and 2 sees exactly the same coordinates; a
        // difference can only come from the choice of axes.
        for (auto& contour : xz.contours)
            for (ZR_Point& p : contour)
                p = ZR_Point{p.x, 0, p.y};
        // Negating both coordinates is a rotation, not a mirroring, so the windings stay as they
        // were and the expected result holds.
        for (auto& contour : turned.contours)
            for (ZR_Point& p : contour)
                p = ZR_Point{-p.x, -p.y, 0};
        // The copies still carry the flat points of the original shape; without flattening, the
        // sweeps below would run on the unmoved coordinates.
        xz.Flatten();
        turned.Flatten();
        EXPECT_EQ(int(Swept(xz, 0, 2)), int(c.expected)) << c.name << ", x-z plane";
        EXPECT_EQ(int(Swept(turned)), int(c.expected)) << c.name << ", turned";
    }
}
