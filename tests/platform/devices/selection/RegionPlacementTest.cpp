/*
 * Places points, segments, triangles, boxes and triangle sets against selection regions and
 * compares the answers with outside, crossing or inside. The fixture sets up a draw context in
 * which world units equal pixels, so the cases can be written as window pixels and turned into
 * world positions by a helper. A window region is first given its outline, then initialized from
 * the context, and only then queried. Depths come back through reference arguments, which also act
 * as limits in the triangle set queries.
 */
#include <gtest/gtest.h>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/selection/SphereRegion.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/SharedMatrix.h"

using namespace Vyx;
using namespace Vyx::Devices;

namespace
{
// A 100 x 100 window over world x, y from 0 to 100 (an orthographic view
// along +z; depth 0 at z = 0, 1 at z = 100): world (x, y) is pixel
// (x, 100 - y).
class RegionPlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The eye stands one unit in front of z = 0, so the near distance 1 falls on z = 0 and the
        // far distance 101 on z = 100. Changing one of these numbers alone would shift each depth
        // expected below.
        dc.ViewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
            {50.0f, 50.0f, -1.0f}, {50.0f, 50.0f, 0.0f}, {0.0f, 1.0f, 0.0f})));
        dc.ProjMatrix(new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(100.0f, 100.0f, 1.0f, 101.0f, true)));
        dc.ViewportSize(100, 100);
    }
    // Initializing gives the region its view and window size, so it has to come before the
    // queries. Returning the same region allows the call inside an initializer list.
    template <class R> R& Ready(R& region)
    {
        region.Initialize(dc, context);
        return region;
    }
    // Turns a window pixel into a world position by flipping y. The default z of 10 lies at depth
    // 0.1, well within the clip range.
    static vec3<float> At(float px, float py, float z = 10.0f) { return {px, 100.0f - py, z}; }
    // An L-shaped polygon: the square (20, 20)-(60, 60) without its upper
    // right quarter.
    static void MakeL(PolygonRegion& polygon)
    {
        // Pixel y runs downward, so the missing quarter spans x 40 to 60 and y 20 to 40, and the
        // reflex corner is the third point, (40, 40).
        for (const vec2<float>& p :
             std::vector<vec2<float>>{{20, 20}, {40, 20}, {40, 40}, {60, 40}, {60, 60}, {20, 60}})
            polygon.AddPoint(p);
    }

    ADrawContext dc;
    SelectionContext context;
};
} // namespace

TEST_F(RegionPlacementTest, RectanglesAndPolygonsPlaceProjectedPrimitives)
{
    RectangleRegion rectangle({20.0f, 20.0f}, {60.0f, 60.0f});
    PolygonRegion polygon;
    MakeL(polygon);
    // The order here is the index r used below: 0 is the rectangle and 1 the polygon, matching the
    // expected values and the label in the message.
    ISelectionRegion2D* regions[] = {&Ready(rectangle), &Ready(polygon)};
    struct Case
    {
        const char* what;
        // The number of points selects the query: one for a point, two for a segment, three for a
        // triangle.
        std::vector<vec3<float>> points;
        int rectangle, polygon;
    };
    // Some cases defeat a test of the ends alone. The segment from (30, 30) to (55, 45) has both
    // ends in the L, but at x = 40 it is at y = 36, inside the notch, so it crosses. The large
    // triangle has no corner in either region and no edge through one; it counts as crossing
    // because it contains them.
    const Case cases[] = {
        {"a point inside both", {At(30, 50)}, eRegionInside, eRegionInside},
        {"a point in the polygon's notch", {At(50, 30)}, eRegionInside, eRegionOutside},
        {"a point outside", {At(80, 80)}, eRegionOutside, eRegionOutside},
        {"a segment inside", {At(25, 45), At(35, 55)}, eRegionInside, eRegionInside},
        {"a segment across the notch", {At(30, 30), At(55, 45)}, eRegionInside, eRegionCrossing},
        {"a segment through, ends outside", {At(10, 50), At(90, 50)}, eRegionCrossing, eRegionCrossing},
        {"a segment outside", {At(70, 10), At(90, 30)}, eRegionOutside, eRegionOutside},
        {"a triangle inside", {At(22, 58), At(38, 58), At(30, 42)}, eRegionInside, eRegionInside},
        {"a triangle holding both regions",
         {At(0, 0), At(200, 0), At(0, 200)},
         eRegionCrossing,
         eRegionCrossing},
        {"a triangle across an edge", {At(50, 50), At(90, 50), At(70, 90)}, eRegionCrossing, eRegionCrossing},
        {"a triangle apart", {At(70, 10), At(90, 10), At(80, 15)}, eRegionOutside, eRegionOutside},
        {"a point beyond the far plane", {At(30, 50, 500.0f)}, eRegionOutside, eRegionOutside},
    };
    for (const Case& c : cases)
    {
        const int expected[2] = {c.rectangle, c.polygon};
        for (int r = 0; r < 2; ++r)
        {
            float depth = -1.0f;
            int place = -1;
            if (c.points.size() == 1)
                place = regions[r]->ComparePoint(c.points[0], depth);
            else if (c.points.size() == 2)
                place = regions[r]->CompareSegment(c.points[0], c.points[1], depth);
            else
                place = regions[r]->CompareTriangle(c.points[0], c.points[1], c.points[2], depth);
            EXPECT_EQ(place, expected[r]) << c.what << (r ? " (polygon)" : " (rectangle)");
        }
    }
}

TEST_F(RegionPlacementTest, BoxesAreOutsideCrossingOrInside)
{
    RectangleRegion rectangle({20.0f, 20.0f}, {60.0f, 60.0f});
    PolygonRegion polygon;
    MakeL(polygon);
    // Normalized coordinates become pixels by (-0.4 + 1) / 2 * 100 = 30 and, with y flipped, (1 -
    // 0.2) / 2 * 100 = 40. The last argument is the aperture, which reaches 2 pixels to each side.
    PointRegion point(-0.4f, 0.2f, 2.0f); // pixel (30, 40)
    // The sphere is given in world space and is queried without being initialized from the draw
    // context.
    SphereRegion sphere({50.0f, 50.0f, 10.0f}, 10.0f);
    Ready(rectangle);
    Ready(polygon);
    Ready(point);
    auto box = [](float x0, float y0, float x1, float y1, float z0 = 5.0f, float z1 = 15.0f) {
        // The flip of y swaps the edges, so the lower pixel edge y1 gives the smaller world y. For
        // pixels y 35 to 45 the box runs from world y 55 to 65.
        return Objects::SBox3(vec3<double>{x0, 100.0 - y1, z0}, vec3<double>{x1, 100.0 - y0, z1});
    };
    struct Case
    {
        const char* what;
        Objects::SBox3 box;
        int rectangle, polygon, point;
    };
    // The box under the pick point is 10 pixels wide, more than the aperture, so it can cross the
    // point region but never lie inside it. The box behind the far plane covers the same pixels as
    // the first one and is outside because of its depth alone.
    const Case cases[] = {
        {"inside the left half", box(22, 42, 38, 58), eRegionInside, eRegionInside, eRegionOutside},
        {"in the notch", box(45, 25, 55, 35), eRegionInside, eRegionOutside, eRegionOutside},
        {"under the pick point", box(25, 35, 35, 45), eRegionInside, eRegionInside, eRegionCrossing},
        {"across the right edge", box(50, 45, 70, 55), eRegionCrossing, eRegionCrossing, eRegionOutside},
        {"apart", box(70, 70, 90, 90), eRegionOutside, eRegionOutside, eRegionOutside},
        {"behind the far plane", box(22, 42, 38, 58, 200, 300), eRegionOutside, eRegionOutside,
         eRegionOutside},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(rectangle.CompareToBoundingBox(context, nullptr, c.box), c.rectangle) << c.what;
        EXPECT_EQ(polygon.CompareToBoundingBox(context, nullptr, c.box), c.polygon) << c.what;
        EXPECT_EQ(point.CompareToBoundingBox(context, nullptr, c.box), c.point) << c.what;
    }
    // The sphere has its centre at (50, 50, 10) and radius 10. The corners of the first box are
    // about 3.5 away, so it is inside. The second starts 5 away and ends beyond 20, so it crosses.
    // The nearest edge of the third is about 21.2 away.
    EXPECT_EQ(sphere.CompareToBoundingBox(context, nullptr, Objects::SBox3({48, 48, 8}, {52, 52, 12})),
              eRegionInside);
    EXPECT_EQ(sphere.CompareToBoundingBox(context, nullptr, Objects::SBox3({55, 48, 8}, {70, 52, 12})),
              eRegionCrossing);
    EXPECT_EQ(sphere.CompareToBoundingBox(context, nullptr, Objects::SBox3({65, 65, 8}, {70, 70, 12})),
              eRegionOutside);
    EXPECT_EQ(rectangle.CompareToBoundingBox(context, nullptr, Objects::SBox3()), eRegionOutside)
        << "an empty box";
}

TEST_F(RegionPlacementTest, APickPointGivesTheDepthOfWhatItMeets)
{
    PointRegion point(-0.4f, 0.2f, 2.0f); // pixel (30, 40)
    Ready(point);
    float depth = 0.0f;
    // A triangle across the pick point, tilted in depth from z = 10 to 30.
    EXPECT_EQ(point.CompareTriangle(At(20, 30, 10.0f), At(40, 30, 30.0f), At(30, 60, 20.0f), depth),
              eRegionCrossing);
    // Over this triangle z equals the pixel x minus 10, whatever y is, so the pick point at x = 30
    // meets it at z = 20.
    EXPECT_NEAR(depth, 0.2f, 1e-3f) << "z 20 halfway across, depth (20 - 0) / 100";
    // A segment one pixel beside it, within the aperture; one five pixels off.
    EXPECT_EQ(point.CompareSegment(At(31, 0), At(31, 100), depth), eRegionCrossing);
    EXPECT_EQ(point.CompareSegment(At(35, 0), At(35, 100), depth), eRegionOutside);
    // A point can lie wholly within the aperture, so it answers inside where the segment above
    // answers crossing. Pixel (31, 41) is about 1.4 away, and (34, 40) is 4 away.
    EXPECT_EQ(point.ComparePoint(At(31, 41), depth), eRegionInside);
    EXPECT_EQ(point.ComparePoint(At(34, 40), depth), eRegionOutside);
}

TEST_F(RegionPlacementTest, WindowRegionsTakeTheViewportAndMapToPixels)
{
    RectangleRegion rectangle({0.0f, 0.0f}, {10.0f, 10.0f});
    Ready(rectangle);
    EXPECT_EQ(rectangle.WindowSize().x, 100.0f);
    EXPECT_EQ(rectangle.WindowSize().y, 100.0f);
    EXPECT_FLOAT_EQ(rectangle.InverseWindowSize().x, 0.01f);
    vec3<float> pixel;
    // The helper and the region's projection are inverse to each other: pixel (25, 75) becomes
    // world (25, 25, 10) and must come back as the same pixel.
    ASSERT_TRUE(rectangle.ToWindow(At(25, 75), pixel));
    EXPECT_NEAR(pixel.x, 25.0f, 1e-3f);
    EXPECT_NEAR(pixel.y, 75.0f, 1e-3f);
    // A region given its own window keeps it.
    RectangleRegion sized({0.0f, 0.0f}, {10.0f, 10.0f});
    // The size has to be set before the region is initialized, since that step otherwise fills it
    // from the viewport.
    sized.WindowSize({640, 480});
    Ready(sized);
    EXPECT_EQ(sized.WindowSize().x, 640.0f);
}

// Convexity by kind and shape, and triangle sets in or across a region:
// an L-shaped polygon holds the four corners of a quad over its notch but
// not the quad's triangles, which still cross it; the depth limit falls to
// the nearest triangle that counts and a limit in front of it refuses.
TEST_F(RegionPlacementTest, ConvexityAndTriangleSets)
{
    RectangleRegion rectangle({20.0f, 20.0f}, {60.0f, 60.0f});
    PolygonRegion l;
    MakeL(l);
    PolygonRegion square;
    for (const vec2<float>& p : std::vector<vec2<float>>{{10, 10}, {70, 10}, {70, 70}, {10, 70}})
        square.AddPoint(p);
    PolygonRegion star;
    // In this order the points draw a five-pointed star whose corners all turn the same way. A
    // check of the turning direction alone would call it convex, so the total turn has to count
    // too.
    for (const vec2<float>& p : std::vector<vec2<float>>{{50, 0}, {80, 90}, {0, 35}, {100, 35}, {20, 90}})
        star.AddPoint(p);
    // These three points would make a convex triangle if closed; the false leaves the outline
    // open.
    PolygonRegion line(false);
    for (const vec2<float>& p : std::vector<vec2<float>>{{10, 10}, {70, 10}, {70, 70}})
        line.AddPoint(p);
    LassoRegion lasso;
    for (const vec2<float>& p : std::vector<vec2<float>>{{10, 10}, {70, 10}, {40, 70}})
        lasso.AddVertex(p);
    EXPECT_TRUE(rectangle.IsConvex());
    EXPECT_TRUE(CircleRegion({50, 50}, 10).IsConvex());
    EXPECT_TRUE(square.IsConvex());
    EXPECT_TRUE(lasso.IsConvex());
    EXPECT_FALSE(l.IsConvex()) << "a reflex corner";
    EXPECT_FALSE(star.IsConvex()) << "turning one way twice round";
    EXPECT_FALSE(line.IsConvex()) << "a polyline holds no inside";

    // A quad with its corners in both arms of the L and an edge across the
    // notch (window pixels (22, 22), (38, 22), (58, 42), (22, 58)), at depth
    // 0.1, as two triangles of local vertices placed by a translation.
    const float corners[12] = {22, 78, 0, 38, 78, 0, 58, 58, 0, 22, 42, 0};
    // Both triangles share the diagonal from (22, 22) to (58, 42). At x = 40 it is at y = 32,
    // inside the notch, so neither triangle lies wholly in the L.
    const int triangles[6] = {0, 1, 2, 2, 3, 0};
    const Objects::ADevMatrix world = Objects::ADevMatrix::Translation({0.0f, 0.0f, 10.0f});
    NodeState ns;
    Ready(rectangle);
    Ready(l);
    float limit = 1.0f;
    EXPECT_TRUE(rectangle.TestTrianglesIn(2, triangles, 3, corners, world, nullptr, context, ns, limit));
    EXPECT_NEAR(limit, 0.1f, 1e-3f);
    // The limit is input and output at once, so it is reset before the next query to keep the
    // depth of the last hit from deciding it.
    limit = 1.0f;
    int index = -1;
    EXPECT_TRUE(l.TestVerticesIn(4, 3, corners, world, nullptr, context, ns, limit, index))
        << "the corners all lie in the L";
    limit = 1.0f;
    EXPECT_FALSE(l.TestTrianglesIn(2, triangles, 3, corners, world, nullptr, context, ns, limit))
        << "the notch cuts into the quad";
    EXPECT_TRUE(l.TestTrianglesCrossing(2, triangles, 3, corners, world, nullptr, context, ns, limit));
    // The quad lies at depth 0.1, behind this limit, so the same triangles that crossed a moment
    // ago are now refused.
    limit = 0.05f;
    EXPECT_FALSE(l.TestTrianglesCrossing(2, triangles, 3, corners, world, nullptr, context, ns, limit))
        << "nearer hits are known already";
    // Triangles apart from the region meet nothing.
    const Objects::ADevMatrix away = Objects::ADevMatrix::Translation({200.0f, 0.0f, 10.0f});
    // The shift by 200 puts the quad at pixels 222 to 258, far right of the rectangle. The limit
    // is wide open again, so position alone causes the refusal.
    limit = 1.0f;
    EXPECT_FALSE(rectangle.TestTrianglesCrossing(2, triangles, 3, corners, away, nullptr, context, ns, limit));
}
