/*
 * Tests how regions classify vertex arrays, with matrices simple enough to work out by hand.
 * Window regions get an identity view and a fixed window size, so vertices are given directly in
 * normalized coordinates and their z is the depth. Volume regions are tested in world space or in
 * a space placed by their own matrix. The queries share a limit and an index argument, which
 * report the nearest vertex inside where the region has a depth.
 */
#include <tuple>
#include <vector>

#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/selection/SphereRegion.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
namespace
{
using Vyx::Objects::ADevMatrix;

// Vertices given directly in normalized device coordinates: the identity
// view and world, a window of 200 x 100 pixels (one unit is 100 pixels
// across and 50 up).
template <class R> R Flat(R region)
{
    // Setting the matrix and the window size by hand takes the place of initializing from a draw
    // context. The region is passed and returned by value, so the caller keeps the prepared copy.
    region.ViewProjMatrix(ADevMatrix());
    region.WindowSize({200.0f, 100.0f});
    return region;
}
} // namespace

TEST(SelectionRegionTest, ScreenRegionsSortVerticesIntoInsidePartlyCrossingAndOutside)
{
    struct Case
    {
        const char* what;
        std::vector<float> xyz;
        // Type 1 takes the vertices as separate points, while type 3 joins them into a strip. Only
        // the joined form can cross a region that holds none of its vertices.
        int type;
        // A zero entry leaves its vertex out of the test; an empty mask is passed on as null and
        // leaves none out.
        std::vector<unsigned char> mask;
        // The results are 0 for outside, 1 for some vertices inside, 2 for crossing with no vertex
        // inside and 3 for all inside.
        int result;
        int index;   // the nearest vertex inside, -1 when none
        float limit; // the limit afterwards (it starts at 1.001)
    };
    // In the second case the vertex at x = 0.9 lies outside the box, so its nearer depth of 0.25
    // must not count, and the limit becomes 0.5. With the mask {1, 0} that vertex is ignored, and
    // the same data turns from some inside to all inside.
    const std::vector<Case> cases = {
        {"all inside", {0.1f, 0.1f, 0.5f, -0.2f, 0.3f, 0.25f}, 1, {}, 3, 1, 0.25f},
        {"some inside", {0.1f, 0.1f, 0.5f, 0.9f, 0.1f, 0.25f}, 1, {}, 1, 0, 0.5f},
        {"masked out", {0.1f, 0.1f, 0.5f, 0.9f, 0.1f, 0.25f}, 1, {1, 0}, 3, 0, 0.5f},
        {"none inside", {0.9f, 0.9f, 0.5f, -0.9f, 0.9f, 0.5f}, 1, {}, 0, -1, 1.001f},
        {"a strip crossing", {-0.9f, 0.0f, 0.5f, 0.9f, 0.0f, 0.5f}, 3, {}, 2, -1, 1.001f},
        {"points across", {-0.9f, 0.0f, 0.5f, 0.9f, 0.0f, 0.5f}, 1, {}, 0, -1, 1.001f},
        {"behind the far clip", {0.1f, 0.1f, 1.5f}, 1, {}, 0, -1, 1.001f},
    };
    Vyx::Devices::SelectionContext sc;
    Vyx::Devices::NodeState ns;
    // -0.5 to 0.5 on both axes.
    Vyx::Devices::RectangleRegion box = Flat(Vyx::Devices::RectangleRegion({50.0f, 25.0f}, {150.0f, 75.0f}));
    for (const Case& c : cases)
    {
        float limit = 1.001f;
        int index = -1;
        const int n = int(c.xyz.size() / 3);
        EXPECT_EQ(box.TestVerticesToBox(n, 3, c.xyz.data(), c.type, ADevMatrix(), nullptr, sc, ns, limit,
                                        index, c.mask.empty() ? nullptr : c.mask.data()),
                  c.result)
            << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        // Exact comparison works because the identity matrices leave the depths as they were
        // written, and a miss leaves the limit untouched.
        EXPECT_EQ(limit, c.limit) << c.what;
        // All in: the same vertices answer TestVerticesIn.
        float limitIn = 1.001f;
        int indexIn = -1;
        // This query takes no mask, so the masked case is expected to fail here: its second vertex
        // counts again and lies outside.
        EXPECT_EQ(box.TestVerticesIn(n, 3, c.xyz.data(), ADevMatrix(), nullptr, sc, ns, limitIn, indexIn),
                  c.result == 3 && c.mask.empty())
            << c.what;
    }
    // A nearest depth beyond the limit is no hit.
    const float near[3] = {0.0f, 0.0f, 0.6f};
    float limit = 0.5f;
    int index = -1;
    // The vertex is in the middle of the box, so only its depth of 0.6 against the limit of 0.5
    // can refuse it.
    EXPECT_FALSE(box.TestVerticesIn(1, 3, near, ADevMatrix(), nullptr, sc, ns, limit, index));
    EXPECT_EQ(limit, 0.5f);

    // The other window regions by their own outlines.
    Vyx::Devices::CircleRegion circle = Flat(Vyx::Devices::CircleRegion({100.0f, 50.0f}, 10.0f));
    Vyx::Devices::PolygonRegion triangle = Flat(Vyx::Devices::PolygonRegion(true));
    Vyx::Devices::PolygonRegion line = Flat(Vyx::Devices::PolygonRegion(false));
    // Both polygons get the same three points and differ only in being closed or open, so any
    // difference in the answers comes from that flag.
    for (Vyx::Devices::PolygonRegion* p : {&triangle, &line})
    {
        p->AddPoint({90.0f, 40.0f});
        p->AddPoint({130.0f, 40.0f});
        p->AddPoint({90.0f, 80.0f});
    }
    const float centre[3] = {0.0f, 0.0f, 0.5f};   // the window's centre pixel
    const float corner[3] = {0.25f, -0.5f, 0.5f}; // pixel (125, 75)
    // The triangle's long side is the line x + y = 170. The centre pixel (100, 50) sums to 150 and
    // is inside, while (125, 75) sums to 200 and is outside. The open line has no inside at all.
    // For the box, y = 75 is exactly its edge, so the edge counts as inside.
    for (auto [region, atCentre, atCorner] :
         std::vector<std::tuple<Vyx::Devices::ISelectionRegion2D*, bool, bool>>{
             {&circle, true, false}, {&triangle, true, false}, {&line, false, false}, {&box, true, true}})
    {
        // Both queries share this limit, so the corner, at the same depth 0.5 as the centre, must
        // still pass after a hit there.
        float l = 1.001f;
        int i = -1;
        EXPECT_EQ(region->TestVerticesIn(1, 3, centre, ADevMatrix(), nullptr, sc, ns, l, i), atCentre)
            << region->RegionType();
        EXPECT_EQ(region->TestVerticesIn(1, 3, corner, ADevMatrix(), nullptr, sc, ns, l, i), atCorner)
            << region->RegionType();
    }
}

TEST(SelectionRegionTest, APointRegionCoversItsApertureInPixelsOfTheWindow)
{
    Vyx::Devices::SelectionContext sc;
    Vyx::Devices::NodeState ns;
    // 3 pixels of a 200 x 100 window: 0.03 across, 0.06 up.
    Vyx::Devices::PointRegion pick = Flat(Vyx::Devices::PointRegion(0.0f, 0.0f, 3.0f));
    // The vertices come in pairs just within and just beyond the aperture, first across and then
    // up. Vertices 0 and 2 are covered, which makes the result 1, and vertex 2 is the nearer at
    // 0.4.
    const std::vector<float> xyz = {0.029f, 0.0f,   0.5f, 0.031f, 0.0f,   0.5f,
                                    0.0f,   0.059f, 0.4f, 0.0f,   0.061f, 0.5f};
    // The projected positions are left in the node state, one for each input vertex.
    pick.TransformVertices(4, 3, xyz.data(), ADevMatrix(), nullptr, ns, nullptr);
    ASSERT_EQ(ns.ProjectedVertices().size(), 4u);
    float limit = 1.001f;
    int index = -1;
    EXPECT_EQ(
        pick.TestVerticesToBox(4, 3, xyz.data(), 1, ADevMatrix(), nullptr, sc, ns, limit, index, nullptr), 1);
    EXPECT_EQ(index, 2) << "the nearest of the two under the aperture";
    EXPECT_EQ(limit, 0.4f);
}

TEST(SelectionRegionTest, VolumeRegionsTestVerticesInWorldOrRegionSpace)
{
    Vyx::Devices::SelectionContext sc;
    Vyx::Devices::NodeState ns;
    // The same local vertices serve both regions. Moved by 10, the inner ones lie 0.5 and about
    // 0.7 from the sphere's centre, while the second outer one lies 3 away. Without the move the
    // inner ones stay near the origin, about 10 away from the sphere.
    ADevMatrix moved = ADevMatrix::Translation({10.0f, 0.0f, 0.0f});
    const float inner[6] = {0.5f, 0.0f, 0.0f, -0.5f, 0.5f, 0.0f};
    const float outer[6] = {0.5f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f};
    float limit = 1.001f;
    int index = -1;
    Vyx::Devices::SphereRegion sphere({10.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_TRUE(sphere.TestVerticesIn(2, 3, inner, moved, nullptr, sc, ns, limit, index));
    EXPECT_FALSE(sphere.TestVerticesIn(2, 3, outer, moved, nullptr, sc, ns, limit, index));
    EXPECT_FALSE(sphere.TestVerticesIn(2, 3, inner, ADevMatrix(), nullptr, sc, ns, limit, index));

    // A cube placed at x = 10 by its own matrix.
    Vyx::Devices::CubeRegion cube({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    Vyx::Objects::AutoPtr<Vyx::Objects::SharedMatrix> placement(new Vyx::Objects::SharedMatrix(moved));
    // The bounds of -1 to 1 are in the cube's own space, and this matrix makes them cover x from 9
    // to 11 in the world.
    cube.WorldMatrix(placement.Get());
    EXPECT_TRUE(cube.TestVerticesIn(2, 3, inner, moved, nullptr, sc, ns, limit, index));
    EXPECT_FALSE(cube.TestVerticesIn(2, 3, outer, moved, nullptr, sc, ns, limit, index));
    EXPECT_EQ(limit, 1.001f) << "volume regions have no depth";
}
} // namespace DeviceTests
