/*
 * Exercises the software rasterizer from its smallest steps up to a whole depth map: walking a
 * segment over samples, float and point-in-triangle helpers, clipping triangles, and writing or
 * testing depths. The line scan and the triangle walker report to a plain function with a user
 * pointer, so the tests pass a vector or a counter and inspect it afterwards. Meshes go in with an
 * identity matrix, so the expected samples and depths follow directly from the coordinates given.
 * In the depth map smaller values are nearer, and the tests fill its buffer with 1 before drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hiddenline/raster/LineScanConverter.h"
#include "hiddenline/raster/Mathematics.h"
#include "hiddenline/raster/MeshDepthMap.h"
#include "hiddenline/raster/TriangleAlgorithm.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/SharedMatrix.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace
{
using namespace Vyx;
using namespace Vyx::Graphics;

// One reported sample: t is the parameter along the segment from its first end, and reversed is
// set when the samples arrive in the order from the second end to the first.
struct Sample
{
    int x, y;
    double t;
    bool reversed;
};

// user is the vector given to the LineScanConverter constructor, so that vector has to outlive the
// scans.
void Record(void* user, int x, int y, double t, bool reversed)
{
    static_cast<std::vector<Sample>*>(user)->push_back({x, y, t, reversed});
}

TEST(LineScanConverter, ReportsSamplesInWalkOrderWithParameterAndDirection)
{
    struct Case
    {
        float x0, y0, x1, y1;
        std::vector<Sample> expected;
    };
    // t is taken at the middle of a sample: on 5 columns, column 0 of a full-width segment gives
    // 0.5 / 5 = 0.1 and column 4 gives 0.9. Swapping the ends keeps the columns rising but turns t
    // around, so column 0 then has 0.9. A segment of no length still reports one sample, with t =
    // 0.
    const Case cases[] = {
        {0, 0.5f, 1, 0.5f, {{0, 2, 0.1, false}, {1, 2, 0.3, false}, {2, 2, 0.5, false}, {3, 2, 0.7, false}, {4, 2, 0.9, false}}},
        {1, 0.5f, 0, 0.5f, {{0, 2, 0.9, true}, {1, 2, 0.7, true}, {2, 2, 0.5, true}, {3, 2, 0.3, true}, {4, 2, 0.1, true}}},
        {0.5f, 0.5f, 0.5f, 0.5f, {{2, 2, 0.0, false}}},
        // Steep: the rows lead.
        {0.5f, 0, 0.5f, 1, {{2, 0, 0.1, false}, {2, 1, 0.3, false}, {2, 2, 0.5, false}, {2, 3, 0.7, false}, {2, 4, 0.9, false}}},
    };
    for (const Case& c : cases)
    {
        std::vector<Sample> got;
        LineScanConverter scan(5, 5, 0.5f, &Record, &got);
        EXPECT_EQ(scan.scanLine(c.x0, c.y0, c.x1, c.y1), int(c.expected.size()));
        // The loop below indexes both vectors, so unequal sizes must stop the test.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].x, c.expected[i].x);
            EXPECT_EQ(got[i].y, c.expected[i].y);
            EXPECT_NEAR(got[i].t, c.expected[i].t, 1e-6);
            EXPECT_EQ(got[i].reversed, c.expected[i].reversed);
        }
    }
    // Copies scan on their own.
    std::vector<Sample> got;
    LineScanConverter a(5, 5, 0.5f, &Record, &got);
    a.scanLine(0, 0.5f, 1, 0.5f);
    LineScanConverter b = a;
    // b scans to y = 1; if the copy shared its line with a, a's line would now end there and not
    // at 0.5.
    b.scanLine(0, 0, 1, 1);
    EXPECT_EQ(a.line().end.y, 0.5);
}

// The walk in segment order visits the samples of scanLine, with the same
// parameters, from the segment's start: for a walk whose major coordinate
// falls, scanLine's order backwards. Every pair of ends on a 9 x 7 map,
// shallow, steep, diagonal and with the error term's ties, either way.
TEST(LineScanConverter, WalksTheSameSamplesInSegmentOrder)
{
    const int width = 9, height = 7;
    std::vector<Sample> scanned;
    LineScanConverter scan(width, height, 0.5f, &Record, &scanned);
    int reversedWalks = 0;
    for (int a = 0; a < width * height; ++a)
        for (int b = 0; b < width * height; ++b)
        {
            // a and b number the 63 samples row by row: a = 10 is column 1, row 1. The two ends
            // use different offsets within a sample, so even a == b gives a segment of some
            // length.
            const float x0 = (a % width + 0.3f) / width, y0 = (a / width + 0.6f) / height;
            const float x1 = (b % width + 0.7f) / width, y1 = (b / width + 0.4f) / height;
            scanned.clear();
            const int n = scan.scanLine(x0, y0, x1, y1);
            std::vector<Sample> walked;
            const int m = scan.walk(x0, y0, x1, y1, [&](int x, int y, double t) { walked.push_back({x, y, t, false}); });
            ASSERT_EQ(m, n);
            ASSERT_EQ(walked.size(), scanned.size());
            const bool reversed = scanned[0].reversed;
            reversedWalks += reversed ? 1 : 0;
            for (size_t i = 0; i < walked.size(); ++i)
            {
                // With five samples scanned in reverse, i = 0 is compared with scanned[4].
                const Sample& s = scanned[reversed ? scanned.size() - 1 - i : i];
                ASSERT_EQ(walked[i].x, s.x) << a << " " << b << " " << i;
                ASSERT_EQ(walked[i].y, s.y) << a << " " << b << " " << i;
                // Exact equality: scanLine and walk have to arrive at the same t to the last bit.
                ASSERT_EQ(walked[i].t, s.t);
            }
        }
    // Makes sure that the backwards comparison really ran for a good share of the 63 × 63 pairs.
    EXPECT_GT(reversedWalks, 1000);
}

TEST(Mathematics, NextFloatAndPointInTriangle)
{
    EXPECT_EQ(Mathematics::nextafterf(1.0f, 2.0f), 1.0f + std::ldexp(1.0f, -23));
    // The next value below zero is the smallest negative denormal, so the step has to change sign.
    EXPECT_EQ(Mathematics::nextafterf(0.0f, -1.0f), -std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(Mathematics::nextafterf(1.0f, 0.0f), std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(Mathematics::nextafterf(2.0f, 2.0f), 2.0f);
    EXPECT_TRUE(std::isinf(Mathematics::nextafterf(std::numeric_limits<float>::max(), INFINITY)));
    // Marker values: a triangle of no area is refused and must leave u and v as they were.
    float u = 7, v = 8;
    EXPECT_FALSE(Mathematics::isPointInTriangleDefinitive({0.2f, 0.2f}, {0, 0}, {0, 0}, {0, 0}, u, v));
    EXPECT_EQ(u, 7.0f);
    EXPECT_EQ(v, 8.0f);
    EXPECT_TRUE(Mathematics::isPointInTriangleDefinitive({0.25f, 0.25f}, {0, 0}, {1, 0}, {0, 1}, u, v));
    EXPECT_NEAR(u, 0.25f, 1e-6f); // weight of c
    EXPECT_NEAR(v, 0.25f, 1e-6f); // weight of b
    // 0.9 + 0.9 = 1.8 is above 1, which leaves a weight of -0.8 for the corner at the origin:
    // outside.
    EXPECT_FALSE(Mathematics::isPointInTriangleDefinitive({0.9f, 0.9f}, {0, 0}, {1, 0}, {0, 1}, u, v));
}

struct Fan
{
    int triangles = 0;
};

bool CountTriangle(void* data, const HLR::HPoint&, const HLR::HPoint&, const HLR::HPoint&)
{
    ++static_cast<Fan*>(data)->triangles;
    return true;
}

TEST(TriangleAlgorithm, RejectsClipsAndFansTriangles)
{
    struct Case
    {
        std::vector<float> xyz; // clip space with w = 1 (identity matrix)
        // A clipped polygon of n corners is cut into n - 2 triangles. One corner beyond the near
        // plane leaves 4 corners and so 2 triangles; two beyond it leave 3 corners and so 1.
        int fan;
    };
    const Case cases[] = {
        {{0, 0, 0.5f, 0.5f, 0, 0.5f, 0, 0.5f, 0.5f}, 1},           // inside
        {{2, 0, 0.5f, 3, 0, 0.5f, 2, 0.5f, 0.5f}, 0},              // all beyond x = w
        {{0, 0, -2, 0.5f, 0, 0.5f, 0, 0.5f, 0.5f}, 2},             // one beyond the near plane: a quadrilateral
        {{0, 0, -2, 0.5f, 0, -2, 0, 0.5f, 0.5f}, 1},               // two beyond it: a smaller triangle
    };
    for (const Case& c : cases)
    {
        Fan fan;
        TriangleAlgorithm walker;
        walker.setTriangleFunc(&CountTriangle, &fan);
        Objects::AutoPtr<Devices::IRenderGeom> mesh = DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, c.xyz);
        walker.evaluateMesh(*static_cast<Devices::SimpleMesh*>(mesh.Get()), Objects::SharedMatrix());
        EXPECT_EQ(fan.triangles, c.fan);
    }
}

// rasterize answers whether the mesh has a visible sample against the stored depths, and with
// writing on it also stores the nearer ones. The steps build on one another: the square written at
// 0.25 is what the later meshes at 0.5 and 0.1 are tested against.
TEST(MeshDepthMap, WritesNearestAndTestsAndCountsSamples)
{
    MeshDepthMap map(8, 8);
    ASSERT_TRUE(map.IsValid());
    for (int i = 0; i < 64; ++i)
        map.buffer()[i] = 1.0f;
    map.setWriting(true);
    Objects::AutoPtr<Devices::IRenderGeom> near =
        DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.25f, -1, 1, 0.25f, 1, 1, 0.25f, 1, -1, 0.25f}, {0, 1, 2, 0, 2, 3});
    auto& nearMesh = *static_cast<Devices::SimpleMesh*>(near.Get());
    EXPECT_TRUE(map.rasterize(Objects::SharedMatrix(), nearMesh, nullptr));
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(map.buffer()[i], 0.25f, 1e-6f) << i; // both triangles cover every sample
    // Unique: an equal depth moves one float step nearer.
    const float before = map.buffer()[9];
    map.setUnique(true);
    map.rasterize(Objects::SharedMatrix(), nearMesh, nullptr);
    // A float step just below 0.25 is about 1.5e-8, far under the 1e-6 tolerance used above, so
    // only an exact comparison can see it.
    EXPECT_EQ(map.buffer()[9], std::nextafter(before, 0.0f));
    map.setUnique(false);
    // Test mode: a farther mesh is not visible; counting reports every sample.
    map.setWriting(false);
    Objects::AutoPtr<Devices::IRenderGeom> far =
        DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f});
    auto& farMesh = *static_cast<Devices::SimpleMesh*>(far.Get());
    EXPECT_FALSE(map.rasterize(Objects::SharedMatrix(), farMesh, nullptr));
    MeshDepthMap::FragmentCount count;
    EXPECT_FALSE(map.rasterize(Objects::SharedMatrix(), farMesh, &count));
    // The triangle covers half of the 64 samples, about 32, and the bound leaves room for those on
    // its edge. They count towards the total although they are hidden.
    EXPECT_GT(count.total, 20);
    EXPECT_EQ(count.frontVisible + count.backVisible, 0);
    Objects::AutoPtr<Devices::IRenderGeom> nearer =
        DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.1f, -1, 1, 0.1f, 1, 1, 0.1f});
    EXPECT_TRUE(map.rasterize(Objects::SharedMatrix(), *static_cast<Devices::SimpleMesh*>(nearer.Get()), nullptr));
}
TEST(MeshDepthMap, AtEqualDepthsABackFacingTriangleLosesEitherWay)
{
    // The same triangle in both windings, at one depth: one of them faces
    // front, whichever is written first.
    const std::vector<float> ccw = {-1, -1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f};
    const std::vector<float> cw = {-1, -1, 0.5f, -1, 1, 0.5f, 1, -1, 0.5f};
    for (int order = 0; order < 2; ++order)
    {
        MeshDepthMap map(8, 8);
        for (int i = 0; i < 64; ++i)
            map.buffer()[i] = 1.0f;
        map.setWriting(true);
        float front = 0.0f; // the depth right after the front-facing write
        for (int k = 0; k < 2; ++k)
        {
            // Order 0 draws ccw and then cw, order 1 the other way round: for order 1 and k = 0,
            // true == false picks cw.
            const bool first = (k == 0) == (order == 0);
            Objects::AutoPtr<Devices::IRenderGeom> mesh =
                DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, first ? ccw : cw);
            map.rasterize(Objects::SharedMatrix(), *static_cast<Devices::SimpleMesh*>(mesh.Get()), nullptr);
            // The mesh holds one triangle, so the facing left in the walker is that triangle's.
            // The test asks which winding is the front and does not assume it.
            if (map.walker().isFrontFacing())
                front = map.buffer()[0];
        }
        // The stored depth is the front-facing one's, not the back one's step farther.
        ASSERT_GT(front, 0.0f) << order;
        // When the front face was drawn first, the back-facing write came after it and must have
        // left this sample alone.
        EXPECT_EQ(map.buffer()[0], front) << order;
    }
}
} // namespace
