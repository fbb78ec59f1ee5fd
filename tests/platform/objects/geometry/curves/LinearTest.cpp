#include <gtest/gtest.h>

#include <cmath>

#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/geometry/curves/LineSegment.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/curves/XLine.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
// The unit cube [-1, 1]^3 as six inward planes.
XPlaneSet<float> Cube()
{
    XPlane<float> planes[6] = {
        XPlane<float>(vec4<float>{1, 0, 0, 1}), XPlane<float>(vec4<float>{-1, 0, 0, 1}),
        XPlane<float>(vec4<float>{0, 1, 0, 1}), XPlane<float>(vec4<float>{0, -1, 0, 1}),
        XPlane<float>(vec4<float>{0, 0, 1, 1}), XPlane<float>(vec4<float>{0, 0, -1, 1}),
    };
    return XPlaneSet<float>(6, planes);
}
} // namespace

TEST(Linear, ClippingAgainstPlaneSetsGivesTheWholeLinesInterval)
{
    const XPlaneSet<float> cube = Cube();
    struct Case
    {
        vec3<double> origin, direction;
        bool hit;
        double t0, t1;
    } cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true, 4, 6},   {{0, 0, 0}, {2, 0, 0}, true, -0.5, 0.5},
        {{5, 0, 0}, {1, 0, 0}, true, -6, -4},  // behind a ray's origin: still the line's interval
        {{0, 3, 0}, {1, 0, 0}, false, 0, 0},   // parallel, outside
        {{-5, -5, 0}, {1, 2, 0}, false, 0, 0}, // passes the cube by a corner
        {{0, 0, 0}, {0, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        XLine<double> line(c.origin, c.direction);
        double t0 = 99, t1 = 99;
        ASSERT_EQ(line.Intersect(cube, t0, t1), c.hit) << c.origin.x << "," << c.origin.y;
        if (c.hit)
        {
            EXPECT_NEAR(t0, c.t0, 1e-12);
            EXPECT_NEAR(t1, c.t1, 1e-12);
        }
    }
    // A disabled plane does not clip.
    XPlaneSet<float> open = cube;
    open.EnableMask(uint16_t(0x3F & ~0x2));
    XLine<float> line({0, 0, 0}, {1, 0, 0});
    float t0, t1;
    EXPECT_FALSE(line.Intersect(open, t0, t1)) << "an unbounded piece is no clip";
}

TEST(Linear, ClosestPointsKeepEachCurvesRange)
{
    Ray<float> pick({0, 0, 5}, {0, 0, -1});
    struct Case
    {
        int kind; // 0 line, 1 ray, 2 segment
        vec3<double> a, b;
        bool found;
        double tLine, tPick;
    } cases[] = {
        {0, {-3, 1, 0}, {1, 0, 0}, true, 3, 5},   // line through x = -3 + t crosses x = 0 at t = 3
        {1, {2, 1, 0}, {1, 0, 0}, true, 0, 5},    // the ray starts past the pick: its origin
        {2, {1, 1, 0}, {3, 1, 0}, true, 0, 5},    // segment from (1,1,0) to (3,1,0): its start
        {2, {-1, 0, 0}, {1, 0, 0}, true, 0.5, 5}, // segment through the pick ray
        {0, {0, 0, 0}, {0, 0, 1}, false, 0, 0},   // parallel to the pick
    };
    for (const Case& c : cases)
    {
        double tLine = -1;
        bool found = false;
        float tp = -1;
        if (c.kind == 0)
            found = XLine<double>(c.a, c.b).ClosestPointTo(pick, tLine, tp);
        else if (c.kind == 1)
            found = Ray<double>(c.a, c.b).ClosestPointTo(pick, tLine, tp);
        else
            found = LineSegment<double>(c.a, c.b).ClosestPointTo(pick, tLine, tp);
        ASSERT_EQ(found, c.found) << c.kind;
        if (!found)
            continue;
        EXPECT_NEAR(tLine, c.tLine, 1e-9) << c.kind;
        EXPECT_NEAR(tp, c.tPick, 1e-5) << c.kind;
    }
    Ray<double> wide(pick);
    EXPECT_EQ(wide.Origin().z, 5.0) << "a float ray widened element by element";
    LineSegment<float> s({1, 2, 3}, {4, 6, 3});
    EXPECT_EQ(s.PointAtDistance(1.0f).y, 6.0f);
    EXPECT_EQ(s.GeometryOffset().x, 1.0) << "a segment's offset is its start";
}

TEST(Linear, PlaneIntersectionOfTheWholeLine)
{
    XLine<float> line({0, 0, 4}, {0, 0, -2});
    float t = 0;
    ASSERT_TRUE(line.Intersect(XPlane<float>(vec4<float>{0, 0, 1, 0}), t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(line.Intersect(XPlane<float>(vec4<float>{1, 0, 0, 0}), t));
    EXPECT_EQ(Ray<double>({0, 0, 0}, {1, 0, 0}).BoundingBox().Center().x, 0.0);
}

TEST(Linear, RayMeetsAnEdgeOnlyWithinIt)
{
    // The edge from (0, 2) to (4, 2), as a ray whose direction spans it.
    const Ray<float> edge({0, 2, 0}, {4, 0, 0});
    struct Case
    {
        vec3<float> origin, direction;
        int result;
        float tRay, tEdge;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 1, 2, 0.25f},     // straight up into the edge
        {{1, 0, 0}, {0, -1, 0}, 0, -2, 0.25f},   // away from it: behind the ray
        {{5, 0, 0}, {0, 1, 0}, 0, 2, 1.25f},     // past the edge's end
        {{4, 0, 0}, {0, 0.5f, 0}, 1, 4, 1.0f},   // at its end point
        {{1, 1, 0}, {1, 0, 0}, -1, 0, 0},        // parallel
        {{1, 0, 1}, {0, 1, 0}, 0, 2, 0.25f},     // passes above it
    };
    for (const Case& c : cases)
    {
        float t[2] = {0, 0};
        ASSERT_EQ(Ray<float>(c.origin, c.direction).ClosestPointTo(edge, t), c.result)
            << c.origin.x << "," << c.origin.z;
        if (c.result < 0)
            continue;
        EXPECT_NEAR(t[0], c.tRay, 1e-6f);
        EXPECT_NEAR(t[1], c.tEdge, 1e-6f);
    }
}
