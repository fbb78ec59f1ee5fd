/*
 * Checks in float and in double that Triangulate turns an outline, seen in xy, into
 * counter-clockwise triangles made of the outline's own points. Outlines are written once as
 * double points; MakeOutline converts them to the tested type and Reversed supplies the other
 * winding. Process then adds three points per triangle to a result list, which is judged against
 * an exact list, or by count, winding, area and emptiness. Area and InsideTriangle help to judge
 * the fills, so they have tests of their own.
 */
#include "foundation/geometry/Triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using Vyx::vec3;
using Vyx::Graphics::Triangulate;

template <class T> using Points = Vyx::Objects::ListOfPoints3D<T>;

template <class T> Points<T> MakeOutline(const std::vector<vec3<double>>& pts)
{
    Points<T> list;
    for (const auto& p : pts)
        list.Add(vec3<T>{T(p.x), T(p.y), T(p.z)});
    return list;
}

// Reading the points backwards turns the winding round and also moves the start: the old last
// point comes first. The parameter is a copy, so the case table keeps its own order.
std::vector<vec3<double>> Reversed(std::vector<vec3<double>> pts)
{
    return {pts.rbegin(), pts.rend()};
}

// A star of `tips` points between radii 1 and `inner`, counter-clockwise.
std::vector<vec3<double>> Star(int tips, double inner)
{
    std::vector<vec3<double>> pts;
    for (int i = 0; i < 2 * tips; ++i)
    {
        // Tips and notches alternate, so a step is half the angle between two tips. With 5 tips, i
        // = 0 is a tip at 0 degrees, i = 1 a notch at 36 and i = 2 the next tip at 72.
        const double a = std::numbers::pi * i / tips;
        const double r = i % 2 ? inner : 1.0;
        // Each vertex gets its own z, so a triangle point whose z was dropped or mixed up matches
        // no outline point in SamePoint.
        pts.push_back({r * std::cos(a), r * std::sin(a), 0.25 * i});
    }
    return pts;
}

std::vector<vec3<double>> Circle(int n)
{
    std::vector<vec3<double>> pts;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / n;
        pts.push_back({std::cos(a), std::sin(a), 0.0});
    }
    return pts;
}

// Twice the signed area of a, b, c in xy: positive when counter-clockwise, 0 when collinear.
// (0,0), (1,0), (0,1) gives 1. The differences are taken in double, so float input loses nothing
// more to float rounding here.
template <class T> double Cross(const vec3<T>& a, const vec3<T>& b, const vec3<T>& c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Exact comparison is meant: triangle points must be unchanged copies of outline points, z
// included.
template <class T> bool SamePoint(const vec3<T>& a, const vec3<T>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

template <class T> class TriangulateTest : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TriangulateTest, Precisions);

// The unit square and a triangle in both windings: the triangles and their
// order as ear clipping from the last vertex cuts them, always
// counter-clockwise.
TYPED_TEST(TriangulateTest, SquareAndTriangleGiveCounterClockwiseTrianglesInEitherWinding)
{
    using T = TypeParam;
    const vec3<double> p0{0, 0, 0}, p1{1, 0, 0}, p2{1, 1, 0}, p3{0, 1, 0};
    struct Case
    {
        const char* name;
        std::vector<vec3<double>> outline;
        std::vector<vec3<double>> triangles;
    };
    // A clockwise outline is expected to give what its reversal gives. {p0, p3, p2, p1} read
    // backwards is p1, p2, p3, p0; the first ear joins the last point to the first two, p0, p1,
    // p2, and p2, p3, p0 remains.
    const Case cases[] = {
        {"square ccw", {p0, p1, p2, p3}, {p3, p0, p1, p1, p2, p3}},
        {"square cw", {p0, p3, p2, p1}, {p0, p1, p2, p2, p3, p0}},
        {"triangle ccw", {p0, p1, p2}, {p2, p0, p1}},
        {"triangle cw", {p0, p2, p1}, {p0, p1, p2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Points<T> outline = MakeOutline<T>(c.outline);
        Points<T> result;
        ASSERT_TRUE(Triangulate<T>::Process(outline, result));
        const Points<T> expected = MakeOutline<T>(c.triangles);
        ASSERT_EQ(result.Count(), expected.Count());
        for (int i = 0; i < expected.Count(); ++i)
            EXPECT_TRUE(SamePoint(result[i], expected[i])) << "point " << i;
    }
}

TYPED_TEST(TriangulateTest, AreaIsSignedByWinding)
{
    using T = TypeParam;
    EXPECT_EQ(Triangulate<T>::Area(Points<T>()), T(0));
    const std::vector<vec3<double>> square{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
    // 2 by 3 gives 6, and such small whole numbers are exact in float too, so no tolerance is
    // needed.
    EXPECT_EQ(Triangulate<T>::Area(MakeOutline<T>(square)), T(6));
    EXPECT_EQ(Triangulate<T>::Area(MakeOutline<T>(Reversed(square))), T(-6));
}

TYPED_TEST(TriangulateTest, InsideTriangleIncludesTheBoundary)
{
    using T = TypeParam;
    // The hypotenuse is the line x + y = 4: (2, 2) lies on it, while (3, 3) sums to 6 and is
    // outside.
    auto inside = [](T px, T py) { return Triangulate<T>::InsideTriangle(0, 0, 4, 0, 0, 4, px, py); };
    EXPECT_TRUE(inside(1, 1));
    EXPECT_TRUE(inside(2, 0));  // on an edge
    EXPECT_TRUE(inside(2, 2));  // on the hypotenuse
    EXPECT_TRUE(inside(0, 0));  // a corner
    EXPECT_FALSE(inside(3, 3)); // beyond the hypotenuse
    EXPECT_FALSE(inside(-1, 1));
}

// Concave and convex outlines in both windings: n - 2 counter-clockwise
// triangles of outline points that cover the outline's area, none with
// another outline vertex inside or on it.
TYPED_TEST(TriangulateTest, ConcaveOutlinesAreFilledExactly)
{
    using T = TypeParam;
    struct Case
    {
        const char* name;
        std::vector<vec3<double>> outline;
    };
    const Case cases[] = {
        {"five-pointed star", Star(5, 0.38)},
        {"thin sixteen-pointed star", Star(16, 0.2)},
        {"circle of 64 points", Circle(64)},
        {"L shape", {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}},
        {"comb",
         {{0, 0, 0},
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
        {"rectangle with collinear edge points",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}}},
    };
    for (const Case& c : cases)
        for (int winding = 0; winding < 2; ++winding)
        {
            SCOPED_TRACE(std::string(c.name) + (winding ? " clockwise" : " counter-clockwise"));
            const Points<T> outline = MakeOutline<T>(winding ? Reversed(c.outline) : c.outline);
            const int n = outline.Count();
            Points<T> result;
            ASSERT_TRUE(Triangulate<T>::Process(outline, result));
            // Every ear takes one vertex away until three are left. The five-pointed star has 10
            // points, so 8 triangles and 24 result points.
            ASSERT_EQ(result.Count(), 3 * (n - 2));
            double area = 0.0;
            for (int t = 0; t < result.Count(); t += 3)
            {
                const double twice = Cross(result[t], result[t + 1], result[t + 2]);
                // The strict comparison also rejects a triangle of no area, which the rectangle
                // with collinear edge points would yield if three points of its bottom edge were
                // joined.
                EXPECT_GT(twice, 0.0) << "triangle " << t / 3 << " is not counter-clockwise";
                area += 0.5 * twice;
                for (int k = 0; k < 3; ++k)
                {
                    bool found = false;
                    for (int i = 0; i < n && !found; ++i)
                        found = SamePoint(result[t + k], outline[i]);
                    EXPECT_TRUE(found) << "triangle point " << t + k << " is no outline point";
                }
                const auto &a = result[t], &b = result[t + 1], &cc = result[t + 2];
                for (int i = 0; i < n; ++i)
                {
                    const auto& p = outline[i];
                    // InsideTriangle counts the boundary as inside, so the triangle's own corners
                    // would fail the check below. They are told apart by value, because the result
                    // holds points and not outline indices.
                    if (SamePoint(p, a) || SamePoint(p, b) || SamePoint(p, cc))
                        continue;
                    EXPECT_FALSE(Triangulate<T>::InsideTriangle(a.x, a.y, b.x, b.y, cc.x, cc.y, p.x, p.y))
                        << "outline point " << i << " lies in triangle " << t / 3;
                }
            }
            // The triangle areas are summed in double, but the coordinates and Area carry the
            // rounding of T, so float needs the wider margin. Area is negative for the clockwise
            // run, hence the absolute value.
            const double tolerance = std::is_same_v<T, float> ? 1e-5 : 1e-12;
            EXPECT_NEAR(area, std::fabs(double(Triangulate<T>::Area(outline))), tolerance);
        }
}

// Outlines without a fill: no triangles, a reported failure, and the result
// list keeps what it held before the call.
TYPED_TEST(TriangulateTest, DegenerateOutlinesFailWithoutTriangles)
{
    using T = TypeParam;
    struct Case
    {
        const char* name;
        std::vector<vec3<double>> outline;
    };
    // Some of these do enclose something. The bow tie's two halves wind in opposite directions, so
    // its signed area is 0. The square with a repeated corner has area 1 and is still expected to
    // fail. Points apart only in z fall on one spot in xy.
    const Case cases[] = {
        {"empty", {}},
        {"one point", {{1, 2, 3}}},
        {"two points", {{0, 0, 0}, {1, 0, 0}}},
        {"three collinear points", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
        {"five collinear points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}},
        {"one point repeated", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
        {"two points repeated", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}},
        {"points apart only in z", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}},
        {"square with a repeated corner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"bow tie", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}},
        {"not a number", {{0, 0, 0}, {1, 0, 0}, {std::nan(""), 1, 0}, {0, 1, 0}}},
    };
    for (const Case& c : cases)
        for (int winding = 0; winding < 2; ++winding)
        {
            SCOPED_TRACE(std::string(c.name) + (winding ? " reversed" : ""));
            const Points<T> outline = MakeOutline<T>(winding ? Reversed(c.outline) : c.outline);
            Points<T> result;
            // One point put in beforehand tells an untouched list from a cleared one, which would
            // count 0, and from one left with part of a fill, which would count more than 1.
            const vec3<T> held{T(7), T(8), T(9)};
            result.Add(held);
            EXPECT_FALSE(Triangulate<T>::Process(outline, result));
            ASSERT_EQ(result.Count(), 1);
            EXPECT_TRUE(SamePoint(result[0], held));
        }
}

// Triangles are appended after what the result list already holds.
TYPED_TEST(TriangulateTest, AppendsToTheResultList)
{
    using T = TypeParam;
    const Points<T> outline = MakeOutline<T>(Star(5, 0.38));
    Points<T> result;
    ASSERT_TRUE(Triangulate<T>::Process(outline, result));
    const int once = result.Count();
    ASSERT_TRUE(Triangulate<T>::Process(outline, result));
    ASSERT_EQ(result.Count(), 2 * once);
    // The second run must repeat the first point for point, so the fill may not depend on what the
    // result list already holds.
    for (int i = 0; i < once; ++i)
        EXPECT_TRUE(SamePoint(result[i], result[once + i]));
}

} // namespace
