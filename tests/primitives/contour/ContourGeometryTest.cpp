/*
 * Checks the geometric groundwork for filling contours: the choice of projection axes, the contour
 * normal, the convexity class and the point-inside test. The first, third and fourth tests run
 * tables of small shapes whose answers can be worked out by hand, while the normal is compared
 * with known areas. The tests share no state, so each can run alone.
 */
#include "primitives/contour/ContourGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vyx::Tarvik;

namespace
{
// Points start at the top of the circle and advance by step places of n. With n = 5 and step = 2
// the corners are visited in the order 0, 2, 4, 1, 3, which draws a pentagram instead of a
// pentagon.
std::vector<ZR_Point> RegularPolygon(int n, int step, double radius = 1.0)
{
    std::vector<ZR_Point> pts;
    for (int k = 0; k < n; ++k)
    {
        double a = M_PI / 2 + k * step * 2 * M_PI / n;
        pts.push_back({float(radius * std::cos(a)), float(radius * std::sin(a)), 0.0f});
    }
    return pts;
}
} // namespace

TEST(ContourGeometry, AxesDropTheDominantComponentOfTheNormal)
{
    struct Case
    {
        const char* name;
        std::vector<ZR_Point> points;
        // Indices of the two kept coordinates, with 0 for x, 1 for y and 2 for z.
        int u, v;
    };
    // Dropping the largest normal component keeps the projection with the most area. In the tie, x
    // and y are equally large and y is dropped, leaving 0 and 2. Collinear points have a zero
    // normal and fall back to x and y.
    const std::vector<Case> cases = {
        {"x-y plane", {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, 0, 1},
        {"x-z plane", {{0, 3, 0}, {1, 3, 0}, {1, 3, 1}, {0, 3, 1}}, 0, 2},
        {"y-z plane", {{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}}, 1, 2},
        {"normal (1, 1, 0): tie goes on to z", {{0, 0, 0}, {1, -1, 0}, {1, -1, 1}, {0, 0, 1}}, 0, 2},
        // No enclosed area: the plane comes from the first corner.
        {"figure eight in x-z", {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}}, 0, 2},
        {"collinear points", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 0, 1},
    };
    // The choice does not depend on the scale of the points.
    for (const Case& c : cases)
        for (double scale : {1.0, 1e-4, 1e-2, 1e3, 1e5})
        {
            // Normal components grow with the square of the scale: a unit square gives terms near
            // 1e-8 at 1e-4 and near 1e10 at 1e5, so a fixed threshold would fail at one end.
            std::vector<ZR_Point> points = c.points;
            for (ZR_Point& p : points)
                p = ZR_Point{float(p.x * scale), float(p.y * scale), float(p.z * scale)};
            ZR_Contour_Processing_Info info;
            ZR_Choose_Axes(&info, int32_t(points.size()), points.data());
            EXPECT_EQ(info.mAxisU, c.u) << c.name << ", scale " << scale;
            EXPECT_EQ(info.mAxisV, c.v) << c.name << ", scale " << scale;
        }
}

TEST(ContourGeometry, NormalIsFourTimesTheVectorArea)
{
    std::vector<ZR_Point> ccw = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<ZR_Point> cw(ccw.rbegin(), ccw.rend());
    // A 2 by 3 rectangle of area 6, so the length is 4 * 6 = 24. Its first two edges run along +z
    // and then +x, whose cross product points to +y.
    std::vector<ZR_Point> inXZ = {{0, 0, 0}, {0, 0, 2}, {3, 0, 2}, {3, 0, 0}};
    ZR_Point n = ZR_Contour_Normal(4, ccw.data());
    // Exact comparison works because small integers have exact float values.
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 4.0f);
    EXPECT_EQ(ZR_Contour_Normal(4, cw.data()).z, -4.0f);
    ZR_Point m = ZR_Contour_Normal(4, inXZ.data());
    EXPECT_EQ(m.x, 0.0f);
    EXPECT_EQ(m.y, 24.0f);
    EXPECT_EQ(m.z, 0.0f);
}

TEST(ContourGeometry, ConvexityClasses)
{
    struct Case
    {
        const char* name;
        std::vector<ZR_Point> points;
        // 0 for convex, 1 for concave, and 2 when the corners turn one way but wind more than
        // once: the pentagram turns 5 * 144 = 720 degrees.
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0},
        {"regular pentagon", RegularPolygon(5, 1), 0},
        {"pentagram winds twice", RegularPolygon(5, 2), 2},
        {"L shape", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 1},
        {"square with repeated points",
         {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}},
         0},
        {"square repeating its first point", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, 0},
        {"square with collinear points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 0},
        {"four points in a row", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0},
        {"convex contour tilted in space", {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}, 0},
        // Turning back along an edge makes the contour cover area outside
        // its convex part.
        {"square with a spike along its base", {{0, 0, 0}, {3, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 1},
        {"spike back and forth", {{3, 3, 0}, {1, 3, 0}, {2, 3, 0}, {3, 4, 0}, {2, 4, 0}, {1, 0, 0}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZR_Classify_Convexity(int32_t(c.points.size()), c.points.data()), c.expected) << c.name;
}

TEST(ContourGeometry, PointInsideByFillRule)
{
    // Two nested squares with the same winding.
    std::vector<ZR_Point> pts = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                 {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
    // Splits the eight points into two contours of four.
    int32_t counts[] = {4, 4};
    ZR_Contour_Set_Data set(2, counts, pts.data(), false);
    struct Case
    {
        float x, y;
        bool evenOdd, nonzero;
    };
    // Winding 2 is even but not zero, so only the inner square separates the two rules. Points
    // level with a vertex or a horizontal edge would get the wrong parity if a shared corner were
    // counted twice or missed.
    const Case cases[] = {
        {0.5f, 0.5f, true, true},                              // between the squares: winding 1
        {2.0f, 2.0f, false, true},                             // inner square: winding 2
        {5.0f, 2.0f, false, false},  {2.0f, 3.0f, true, true}, // on the level of the inner square's top edge
        {-1.0f, 1.0f, false, false},                           // on the level of a vertex, left of everything
        {0.5f, 1.0f, true, true},                              // on the level of the inner square's corners
    };
    for (const Case& c : cases)
    {
        // The same set answers under both rules, 0 for even-odd and 1 for nonzero, so the rule has
        // to take effect at each query.
        set.mFillRule = 0;
        EXPECT_EQ(ZR_Point_In_Contours(&set, c.x, c.y), c.evenOdd) << c.x << ", " << c.y;
        set.mFillRule = 1;
        EXPECT_EQ(ZR_Point_In_Contours(&set, c.x, c.y), c.nonzero) << c.x << ", " << c.y;
    }
}
