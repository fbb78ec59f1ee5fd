/*
 * Checks the plane geometry used on glyph outlines: segment against segment, segment against
 * quadratic curve, and halving a quadratic. The functions return how many points they found and
 * write them to arrays of the caller, so a test checks the count before it reads a point. Expected
 * values can be worked out by hand from small integer coordinates.
 */
#include <gtest/gtest.h>

#include "text/fonts/outlines/GlyphIntersections.h"

using namespace Vyx;
using namespace Vyx::Text;
using Seg = Objects::LineSegment<float>;

namespace
{
// All shapes lie in the plane z = 0.
vec3<float> V(float x, float y) { return vec3<float>{x, y, 0.0f}; }

// Three control points make the curve quadratic; the first and last are its ends.
Objects::BezierCurve<float> Quad(vec3<float> a, vec3<float> b, vec3<float> c)
{
    Objects::ListOfPoints3D<float> p;
    p.Add(a);
    p.Add(b);
    p.Add(c);
    return Objects::BezierCurve<float>(p);
}
} // namespace

TEST(GlyphIntersections, SegmentPairs)
{
    // x0 and x1 are the expected x values in the order they are returned. Where count is below 2
    // the unused ones are 0 and are not compared.
    struct Case
    {
        const char* name;
        Seg a, b;
        int count;
        float x0, x1;
    } cases[] = {
        {"crossing", Seg(V(0, 0), V(2, 2)), Seg(V(0, 2), V(2, 0)), 1, 1, 0},
        {"apart", Seg(V(0, 0), V(1, 0)), Seg(V(2, 1), V(3, 5)), 0, 0, 0},
        {"parallel", Seg(V(0, 0), V(2, 0)), Seg(V(0, 1), V(2, 1)), 0, 0, 0},
        {"collinear overlap", Seg(V(0, 0), V(4, 0)), Seg(V(1, 0), V(6, 0)), 2, 1, 4},
        {"collinear touch at end", Seg(V(0, 0), V(2, 0)), Seg(V(2, 0), V(3, 0)), 1, 2, 0},
        {"collinear touch at start", Seg(V(0, 0), V(2, 0)), Seg(V(-3, 0), V(0, 0)), 1, 0, 0},
        {"collinear apart", Seg(V(0, 0), V(1, 0)), Seg(V(2, 0), V(3, 0)), 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Two entries are enough, since two segments share at most a point or a stretch with two
        // ends. The overlap of 0..4 and 1..6 gives 1 and 4.
        vec3<float> p[2];
        ASSERT_EQ(GlyphIntersections::IntersectSegments(c.a, c.b, p), c.count) << c.name;
        if (c.count > 0)
        {
            EXPECT_NEAR(p[0].x, c.x0, 1e-5) << c.name;
        }
        if (c.count > 1)
        {
            EXPECT_NEAR(p[1].x, c.x1, 1e-5) << c.name;
        }
    }
    float lo = 0, hi = 0;
    EXPECT_EQ(GlyphIntersections::IntervalOverlap(0, 1, 2, 3, lo, hi), 0);
    EXPECT_EQ(GlyphIntersections::IntervalOverlap(0, 1, 1, 3, lo, hi), 1);
    // The second interval is given backwards: 3, 1 is read as 1..3, which overlaps 0..2 from 1 to
    // 2.
    EXPECT_EQ(GlyphIntersections::IntervalOverlap(0, 2, 3, 1, lo, hi), 2);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 2.0f);
    float s = 0, t = 0;
    // The arguments are a point and a direction for each line. Here the directions (1,0) and (2,0)
    // are parallel, so there is no answer.
    EXPECT_FALSE(GlyphIntersections::LineLineParameters(V(0, 0), V(1, 0), V(0, 1), V(2, 0), s, t));
    // (0,0) + s(1,0) meets (3,-1) + t(0,2) at (3,0), so s = 3 and t = 0.5. s may exceed 1 because
    // the lines are unbounded.
    ASSERT_TRUE(GlyphIntersections::LineLineParameters(V(0, 0), V(1, 0), V(3, -1), V(0, 2), s, t));
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST(GlyphIntersections, SegmentsAgainstQuadratics)
{
    // The parabola from (0,0) over (1,2) to (2,0) peaks at (1,1).
    const auto arch = Quad(V(0, 0), V(1, 2), V(2, 0));
    vec3<float> p[2];
    float t[2];
    // On the arch x = 2t and y = 4t(1 - t), so y = 0.5 gives t of about 0.146 and 0.854. The
    // checks use the sums, which hold whichever point is returned first.
    ASSERT_EQ(GlyphIntersections::IntersectSegmentQuadratic(Seg(V(-1, 0.5f), V(3, 0.5f)), arch, p, t), 2);
    EXPECT_NEAR(p[0].y, 0.5f, 1e-5);
    EXPECT_NEAR(p[0].x + p[1].x, 2.0f, 1e-5);
    EXPECT_NEAR(t[0] + t[1], 1.0f, 1e-5);
    ASSERT_EQ(GlyphIntersections::IntersectSegmentQuadratic(Seg(V(-1, 1), V(3, 1)), arch, p, t), 1); // tangent
    EXPECT_NEAR(p[0].x, 1.0f, 1e-5);
    EXPECT_EQ(GlyphIntersections::IntersectSegmentQuadratic(Seg(V(-1, 2), V(3, 2)), arch, p, t), 0);
    // The height would hit the arch, but the segment spans x from 5 to 6, past the curve's end at
    // 2.
    EXPECT_EQ(GlyphIntersections::IntersectSegmentQuadratic(Seg(V(5, 0.5f), V(6, 0.5f)), arch, p, t), 0);

    // A control point on the chord intersects like the segment P0 -> P2.
    const auto flat = Quad(V(0, 0), V(1, 0), V(2, 0));
    ASSERT_EQ(GlyphIntersections::IntersectSegmentQuadratic(Seg(V(1.5f, -1), V(1.5f, 1)), flat, p, t), 1);
    EXPECT_NEAR(p[0].x, 1.5f, 1e-5);
    // Halfway along the segment the chord is crossed at x = 1.5, and 1.5 / 2 = 0.75.
    EXPECT_NEAR(t[0], 0.75f, 1e-5);
}

TEST(GlyphIntersections, SplitsProperQuadraticsAndRefusesStraightOnes)
{
    Objects::BezierCurve<float> a, b;
    // Halving at t = 0.5 gives (0,0) (0.5,1) (1,1) and (1,1) (1.5,1) (2,0).
    ASSERT_EQ(GlyphIntersections::SplitQuadratic(Quad(V(0, 0), V(1, 2), V(2, 0)), a, b), 0);
    const auto& pa = a.ControlPoints();
    const auto& pb = b.ControlPoints();
    EXPECT_NEAR(pa[2].x, 1.0f, 1e-5);
    EXPECT_NEAR(pa[2].y, 1.0f, 1e-5);
    EXPECT_NEAR(pa[1].x, 0.5f, 1e-5);
    EXPECT_NEAR(pa[1].y, 1.0f, 1e-5);
    EXPECT_NEAR(pb[1].x, 1.5f, 1e-5);
    EXPECT_NEAR(pb[2].x, 2.0f, 1e-5);
    // A straight curve is refused with -1. The points of a and b are read above, before both are
    // passed in again here.
    EXPECT_EQ(GlyphIntersections::SplitQuadratic(Quad(V(0, 0), V(1, 0), V(2, 0)), a, b), -1);
}
