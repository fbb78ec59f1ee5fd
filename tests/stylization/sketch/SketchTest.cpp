/*
 * Checks the noise tables, the vertex jitter and the line wiggle against numbers worked out by
 * hand or taken from the same tables. Item builds a line item from one polyline, and the jitter
 * and wiggle tests read vertex positions back from its buffer. Jitter returns a new item, while
 * LineWiggler changes the buffer it is given, in a fixed order of calls: Lines, MeasureSegments,
 * Subdivide, BuildOffsets, Displace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/nodes/AttributeLODList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/sketch/GradientNoise.h"
#include "stylization/sketch/JitterFragment.h"
#include "stylization/sketch/JitterTable.h"
#include "stylization/sketch/WiggleFragment.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
TEST(GradientNoiseTest, TablesAndNoiseIdentities)
{
    const std::vector<int>& p = NoisePermutation();
    const std::vector<float>& g = NoiseGradients();
    ASSERT_EQ(p.size(), 514u);
    ASSERT_EQ(g.size(), 514u);
    // 256 distinct values with minimum 0 and maximum 255 can only be a permutation of 0 to 255.
    EXPECT_EQ(std::set<int>(p.begin(), p.begin() + 256).size(), 256u);
    EXPECT_EQ(*std::min_element(p.begin(), p.begin() + 256), 0);
    EXPECT_EQ(*std::max_element(p.begin(), p.begin() + 256), 255);
    // The tables hold 256 + 258 entries: from 256 on they repeat from the start, so a lookup can
    // run on to index 513 without wrapping. At i = 257, p[513] is compared with p[257], itself a
    // repeat of p[1].
    for (int i = 0; i < 258; ++i)
    {
        EXPECT_EQ(p[size_t(256 + i)], p[size_t(i)]);
        EXPECT_EQ(g[size_t(256 + i)], g[size_t(i)]);
    }
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_GE(g[size_t(i)], -1.0f);
        EXPECT_LE(g[size_t(i)], 255.0f / 256.0f);
        EXPECT_EQ(g[size_t(i)] * 256.0f, std::floor(g[size_t(i)] * 256.0f)) << "steps of 1/256";
    }
    // Gradient noise vanishes at whole numbers, negative ones too, so the check at 0.37 is what
    // shows that the function isn't zero throughout.
    for (float x : {0.0f, 1.0f, -3.0f, 17.0f})
        EXPECT_EQ(Noise1(x), 0.0f) << x;
    EXPECT_NE(Noise1(0.37f), 0.0f);

    FractalNoise noise(2.0f, 1.0f);
    EXPECT_EQ(noise.Weights(), (std::vector<float>{1.0f, 0.5f, 0.25f, 0.125f}));
    for (float x : {0.1f, 0.37f, 5.3f})
    {
        EXPECT_EQ(noise.Evaluate(x, 0.0f), 0.0f);
        EXPECT_EQ(noise.Evaluate(x, 1.0f), Noise1(x));
        EXPECT_FLOAT_EQ(noise.Evaluate(x, 3.0f), Noise1(x) + 0.5f * Noise1(2 * x) + 0.25f * Noise1(4 * x));
        // Past the limit the count is the limit (the weights end at four).
        EXPECT_EQ(noise.Evaluate(x, 9.0f), noise.Evaluate(x, 3.0f));
        // For a count of 1.5 the expected sum holds two whole octaves, weighted 1 and 0.5, plus
        // the fraction 0.5 of the third octave's weight 0.25.
        EXPECT_FLOAT_EQ(noise.Evaluate(x, 1.5f), Noise1(x) + 0.5f * Noise1(2 * x) + 0.5f * 0.25f * Noise1(4 * x));
    }
}

// A stylized line item of one polyline of points (x, y, 0).
Objects::AutoPtr<StylizedLineItem<float>> Item(const std::vector<std::pair<float, float>>& points, bool closed = false)
{
    std::vector<float> xyz;
    for (auto [x, y] : points)
        xyz.insert(xyz.end(), {x, y, 0.0f});
    // The mesh and effect serve only to construct the item; SetLines then gives it the polyline
    // that the tests work on.
    auto mesh = Testing::LineMesh({0, 0, 0, 1, 0, 0});
    Objects::AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    Devices::RenderItem source(effect.Get(), mesh.Get());
    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(source, nullptr));
    auto lines = Testing::PositionBuffer();
    lines->AddPolyline(xyz.data(), int(points.size()), closed);
    item->SetLines(lines.Get());
    return item;
}

TEST(JitterFragmentTest, CopiesEveryPolylineAndMovesEveryVertexByTheTable)
{
    EXPECT_FLOAT_EQ(JitterTable[0], 0.51387f);
    EXPECT_FLOAT_EQ(JitterTable[11], 0.389647f);
    EXPECT_FLOAT_EQ(JitterTable[1023], 0.546001f);
    EXPECT_EQ(*std::min_element(JitterTable, JitterTable + 1024), 0.001256f);
    EXPECT_EQ(*std::max_element(JitterTable, JitterTable + 1024), 0.998893f);

    auto item = Item({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Output vertex v takes table entries 2v and 2v + 1 for x and y and moves by (entry - 0.5) *
    // 8, so by less than 4 either way. Vertex 0 moves in x by (0.51387 - 0.5) * 8 = 0.11096;
    // vertex 4, the first of the second copy, starts at entry 8.
    Objects::AutoPtr<StylizedLineItem<float>> out(JitterFragment::Jitter(*item, 3, 8.0f, 0));
    ASSERT_TRUE(out);
    const EditableLineBuffer& b = out->GetEditableLineBuffer();
    ASSERT_EQ(b.VertexCount(), 12);
    ASSERT_EQ(b.Polylines().size(), 3u);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(b.Polylines()[size_t(c)].start, 4 * c);
        EXPECT_EQ(b.Polylines()[size_t(c)].end, 4 * c + 3);
    }
    EXPECT_NEAR(Testing::PositionOf(b, 0).x, 0.11096f, 1e-5f);
    EXPECT_NEAR(Testing::PositionOf(b, 0).y, -2.594072f, 1e-5f);
    EXPECT_NEAR(Testing::PositionOf(b, 1).x, 10 + (JitterTable[2] - 0.5f) * 8, 1e-5f);
    EXPECT_NEAR(Testing::PositionOf(b, 1).y, (JitterTable[3] - 0.5f) * 8, 1e-5f);
    EXPECT_NEAR(Testing::PositionOf(b, 4).x, (JitterTable[8] - 0.5f) * 8, 1e-5f) << "the second copy reads on";
    for (int v = 0; v < 12; ++v)
        EXPECT_EQ(Testing::PositionOf(b, v).z, 0.0f);
    EXPECT_EQ(b.WChannel().Count(), 12);
    EXPECT_EQ(Testing::PositionOf(item->GetEditableLineBuffer(), 0).x, 0.0f) << "the input is only read";

    // Seed 1023 wraps to entry 0 for the first y; delta 0 copies exactly; count 0 gives nothing.
    Objects::AutoPtr<StylizedLineItem<float>> wrapped(JitterFragment::Jitter(*item, 1, 8.0f, 1023));
    EXPECT_NEAR(Testing::PositionOf(wrapped->GetEditableLineBuffer(), 0).x, (0.546001f - 0.5f) * 8, 1e-5f);
    EXPECT_NEAR(Testing::PositionOf(wrapped->GetEditableLineBuffer(), 0).y, (0.51387f - 0.5f) * 8, 1e-5f);
    Objects::AutoPtr<StylizedLineItem<float>> exact(JitterFragment::Jitter(*item, 2, 0.0f, 5));
    EXPECT_EQ(Testing::PositionOf(exact->GetEditableLineBuffer(), 6).x, 10.0f);
    EXPECT_EQ(JitterFragment::Jitter(*item, 0, 8.0f, 0), nullptr);
}

TEST(WiggleFragmentTest, StepAndSeedFollowTheParameters)
{
    LineWiggler defaults(8.0f, 0.02f, 3.0f, 0.002f, 1.0f, 2.0f, 96.0f, 0);
    EXPECT_FALSE(defaults.TraceOff());
    // 6.25 is 1 / (0.02 * 8). With the first argument down at 0.0001 the trace is off, and the
    // step becomes 1 / 0.002 = 500, from the frequency that Profile still uses.
    EXPECT_FLOAT_EQ(defaults.Step(), 6.25f);
    LineWiggler faint(0.0001f, 0.02f, 3.0f, 0.002f, 1.0f, 2.0f, 96.0f, 0);
    EXPECT_TRUE(faint.TraceOff());
    EXPECT_FLOAT_EQ(faint.Step(), 500.0f);
    EXPECT_FLOAT_EQ(faint.Profile(7.0f), 3.0f * Noise1(7.0f * 0.002f));
    LineWiggler flat(8.0f, 0.02f, 3.0f, 0.002f, 0.0f, 2.0f, 96.0f, 0);
    EXPECT_FLOAT_EQ(flat.Step(), 6.25f) << "no decay: three octaves";
    // These seeds fit an offset that is the seed modulo 1037, brought into 0 to 1036: 1037 gives
    // 0, and -1 gives 1036 rather than a negative offset.
    struct Case
    {
        int seed;
        float sigma;
    } seeds[] = {{0, 0}, {1037, 0}, {1, 1}, {-1, 1036}};
    for (const Case& c : seeds)
        EXPECT_NEAR(LineWiggler(8, 0.02f, 3, 0.002f, 1, 2, 96, c.seed).SeedOffset(), c.sigma, 1e-3f) << c.seed;
}

TEST(WiggleFragmentTest, StraightLineIsRefinedAndMovedAlongItsNormal)
{
    auto item = Item({{0, 0}, {20, 0}});
    LineWiggler wiggler(8.0f, 0.02f, 3.0f, 0.002f, 1.0f, 2.0f, 96.0f, 0);
    wiggler.Lines(&item->GetEditableLineBuffer());
    wiggler.MeasureSegments();
    // 20 / 6.25 = 3.2 gives 3 inserted vertices, which make 4 pieces of length 5 and 5 vertices.
    EXPECT_EQ(wiggler.SubdivisionCounts(), (std::vector<int>{3}));
    wiggler.Subdivide();
    ASSERT_EQ(wiggler.SegmentLengths().size(), 4u);
    wiggler.BuildOffsets();
    // Two offsets for each of the 4 pieces, 2.5 apart, and a closing 0 make 9 entries.
    ASSERT_EQ(wiggler.Offsets().size(), 9u);
    EXPECT_EQ(wiggler.Offsets().back(), 0.0f);
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(wiggler.Offsets()[size_t(k)], wiggler.Profile(2.5f * float(k))) << k;
    wiggler.Displace();
    const EditableLineBuffer& b = item->GetEditableLineBuffer();
    ASSERT_EQ(b.VertexCount(), 5);
    // Vertex v is checked against offset v, so the last vertex, at x = 20, expects Profile(10).
    for (int v = 0; v < 5; ++v)
    {
        EXPECT_NEAR(Testing::PositionOf(b, v).x, 5.0f * float(v), 1e-4f) << "moved along the normal only";
        // The right normal of +x is -y.
        EXPECT_NEAR(Testing::PositionOf(b, v).y, -wiggler.Profile(2.5f * float(v)), 1e-5f) << v;
    }
}

TEST(WiggleFragmentTest, SingleVertexPolylinesAreLeftInPlace)
{
    // A lone MoveTo makes a polyline of one vertex.
    auto item = Item({{0, 0}, {30, 0}});
    auto& lines = item->GetEditableLineBuffer();
    const float lone[3] = {3, 4, 0};
    lines.MoveTo(lone, 12, nullptr);
    ASSERT_EQ(lines.Polylines().size(), 2u);
    LineWiggler wiggler(8.0f, 0.02f, 3.0f, 0.002f, 1.0f, 2.0f, 96.0f, 3);
    wiggler.Lines(&lines);
    wiggler.MeasureSegments();
    wiggler.Subdivide();
    wiggler.BuildOffsets();
    wiggler.Displace();
    // Refining the first polyline can move the lone vertex to another index, so its position is
    // looked up through the polyline afterwards instead of being assumed to be 2.
    const PolylineDesc& single = lines.Polylines()[1];
    ASSERT_EQ(single.start, single.end);
    EXPECT_EQ(Testing::PositionOf(lines, single.start).x, 3.0f);
    EXPECT_EQ(Testing::PositionOf(lines, single.start).y, 4.0f);
    EXPECT_GT(lines.VertexCount(), 3) << "the other polyline was refined";
}
} // namespace
} // namespace Vyx::Graphics
