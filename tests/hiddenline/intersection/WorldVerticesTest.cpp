#include "hiddenline/intersection/WorldVertices.h"

#include <gtest/gtest.h>

#include <limits>

#include "hiddenline/intersection/TriangleBVH.h"

using namespace Vyx::Graphics::IntersectionEdges;
using WorldVertices = OccurrenceNode::WorldVertices;

namespace
{
void SetPositions(WorldVertices& wv, std::initializer_list<float> p)
{
    wv.mVertexCount = static_cast<int32_t>(p.size() / 3);
    wv.mPositions = std::make_unique<float[]>(p.size());
    std::copy(p.begin(), p.end(), wv.mPositions.get());
}
} // namespace

TEST(WorldVertices, WeldMergesWithinTheToleranceOnEveryAxis)
{
    // Two triangles in expanded storage: vertex 3 lies within tol of vertex
    // 1, vertex 4 exactly tol away on y, vertex 5 far away.
    WorldVertices wv;
    SetPositions(wv, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1.0005f, 0.0005f, 0, 0, 1.001f, 0, 5, 5, 5});
    const uint64_t added = wv.WeldVertices(0.001f);
    EXPECT_EQ(added, 4u * 6u);
    ASSERT_EQ(wv.mIndexCount, 6);
    EXPECT_EQ(wv.mIndices[3], 1u);
    EXPECT_EQ(wv.mIndices[4], 4u); // exactly tol apart is not merged
    EXPECT_EQ(wv.mIndices[5], 5u);
    EXPECT_FLOAT_EQ(wv.Position(1)[0], 1.00025f); // the average of both
    EXPECT_EQ(wv.ChargedSize(), (3u * 6u + 6u) * 4u);
}

TEST(WorldVertices, WeldMergesCoincidentVerticesFarFromTheOrigin)
{
    // Near 1e7 a key step is larger than the window: coincident and
    // near-coincident vertices must still meet.
    WorldVertices wv;
    const float x = 1.2e7f, y = 3.0e6f, z = 2.0e6f;
    SetPositions(wv, {x, y, z, x, y, z, x + 1, y, z});
    wv.mIndexCount = 3;
    wv.mIndices = std::make_unique<uint32_t[]>(3);
    for (uint32_t i = 0; i < 3; ++i)
        wv.mIndices[i] = i;
    EXPECT_EQ(wv.WeldVertices(0.5f), 0u); // indexed storage: nothing more charged
    EXPECT_EQ(wv.mIndices[0], wv.mIndices[1]);
    EXPECT_EQ(wv.mIndices[2], 2u);
}

TEST(WorldVertices, WeldMergesAcrossZeroAndLeavesNonFiniteVerticesAlone)
{
    // Keys of both signs and a negative zero around the origin, all within
    // tol: one vertex. Vertices that are not finite never merge.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    WorldVertices wv;
    SetPositions(wv, {0.0002f, 0, 0, -0.0002f, 0, 0, 5, 5, 5, nan, 0, 0, inf, 0, 0, -0.0f, -0.0f, -0.0f});
    EXPECT_EQ(wv.WeldVertices(0.001f), 4u * 6u);
    ASSERT_EQ(wv.mIndexCount, 6);
    const uint32_t expected[6] = {1, 1, 2, 3, 4, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(wv.mIndices[i], expected[i]) << i;
    EXPECT_NEAR(wv.Position(1)[0], 0.0f, 1e-9f);
}

TEST(WorldVertices, WithoutMergesNothingChanges)
{
    WorldVertices wv;
    SetPositions(wv, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    EXPECT_EQ(wv.WeldVertices(0.01f), 0u);
    EXPECT_EQ(wv.mIndexCount, 0);
    EXPECT_EQ(wv.mIndices, nullptr);
}

TEST(WorldVertices, TreeAndWeldOnlyAboveFiftyTriangles)
{
    for (int n : {50, 51})
    {
        WorldVertices wv;
        wv.mVertexCount = 3 * n;
        wv.mPositions = std::make_unique<float[]>(static_cast<size_t>(9 * n));
        for (int t = 0; t < n; ++t)
        {
            // Neighbouring triangles share a corner position.
            const float p[9] = {float(t), 0, 0, float(t + 1), 0, 0, float(t), 1, 0};
            std::copy(p, p + 9, wv.mPositions.get() + 9 * t);
        }
        uint64_t added = 0;
        EXPECT_TRUE(wv.Finish(0.001f, added));
        EXPECT_EQ(wv.mTree != nullptr, n == 51) << n;
        EXPECT_EQ(wv.mIndexCount, n == 51 ? 3 * n : 0) << n;
        EXPECT_EQ(wv.TriangleCount(), n);
    }
}

TEST(WorldVertices, StripCornersAlternateTheirWinding)
{
    WorldVertices wv;
    SetPositions(wv, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0});
    wv.mStrip = true;
    ASSERT_EQ(wv.TriangleCount(), 3);
    uint32_t c[3];
    wv.TriangleCorners(0, c);
    EXPECT_EQ((std::array<uint32_t, 3>{c[0], c[1], c[2]}), (std::array<uint32_t, 3>{0, 1, 2}));
    wv.TriangleCorners(1, c);
    EXPECT_EQ((std::array<uint32_t, 3>{c[0], c[1], c[2]}), (std::array<uint32_t, 3>{1, 3, 2}));
}
