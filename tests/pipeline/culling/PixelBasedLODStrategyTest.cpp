/*
 * Checks the pixel-based strategy's fast paths against slower references. One test compares the
 * level without pressure with a logarithm computed here; another compares ComputeLevel with
 * ComputeLOD on two states given equal sizes. Both use a broad sweep of sizes, dense runs of
 * neighbouring floats around powers of two, and special values such as NaN and infinity.
 */
#include "tests/pipeline/culling/LODStrategyTestSupport.h"

#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "tests/pipeline/PipelineTestSupport.h"

#include <cmath>
#include <vector>

namespace PipelineTests
{
TEST(PixelBasedLODStrategy, ComputedLevelsFromPixelSize)
{
    struct Case
    {
        float size;
        int lod, geomLOD;
    };
    const Case cases[] = {
        {0.5f, 0, 0},                // log2(1) = 0
        {0.5f * 1048576.0f, 15, 12}, // 2^20 times the scale: raw 15.99999
        {0.5f * 8.0f, 3, 4},         // log2(8) = 3
    };
    for (const Case& c : cases)
    {
        StateHolder s;
        auto* strategy = Make<PixelBasedLODStrategy>();
        s->PixelSize(c.size);
        strategy->ComputeLOD(s.state, 128);
        EXPECT_EQ(s->LOD(), c.lod) << c.size;
        EXPECT_EQ(s->ShaderLOD(), c.lod);
        EXPECT_EQ(s->GeomLOD(), c.geomLOD) << c.size;
        EXPECT_EQ(s->TextureLOD(), c.geomLOD);
        strategy->ReleaseRef();
    }
}

// Without pressure the level is read from the pixel size's exponent: it must
// be the logarithm's level for every size, also a few floats either side of
// each power of two, where the two could part.
TEST(PixelBasedLODStrategy, LevelsWithoutPressureAreTheLogarithmsLevels)
{
    // The factor 1.442695 is 1 / ln 2, turning the natural logarithm into log2. Zero, negative and
    // NaN inputs fail both comparisons and give 0; infinity is capped at 15.99999, which is cut to
    // 15.
    auto byLogarithm = [](float x)
    {
        const float v = static_cast<float>(std::log(static_cast<double>(x))) * 1.442695f;
        const float raw = v >= 16.0f ? 15.99999f : (v > 0.0f ? v : 0.0f);
        return static_cast<int>(raw);
    };
    // The first two scales are powers of two with exact reciprocals; 1/3 has to be rounded, so the
    // product of size and reciprocal is inexact there.
    for (const float scale : {0.5f, 1.0f / 256.0f, 3.0f})
    {
        auto* strategy = Make<PixelBasedLODStrategy>();
        strategy->PixelScale(scale);
        // Any other pressure would scale the level, and the plain logarithm would no longer be the
        // right reference.
        ASSERT_EQ(strategy->CombinedPressure(), 1.0f);
        std::vector<float> sizes = {0.0f, -2.0f, NAN, INFINITY, 1e-40f, 3e38f};
        for (float size = 1e-4f; size < 1e8f; size *= 1.013f)
            sizes.push_back(size);
        // The powers run from 1/8 to 2^19, past both ends of the level range, so the clamping to 0
        // and 15 is covered too.
        for (int k = -3; k < 20; ++k)
        {
            float x = std::ldexp(1.0f, k);
            // Steps 200 floats below the power of two; the 400 steps upward that follow then cover
            // both sides of it.
            for (int i = 0; i < 200; ++i)
                x = std::nextafter(x, 0.0f);
            for (int i = 0; i < 400; ++i, x = std::nextafter(x, INFINITY))
                sizes.push_back(x * scale);
        }
        StateHolder s;
        for (float size : sizes)
        {
            s->PixelSize(size);
            strategy->ComputeLOD(s.state, 128);
            // The reference takes the same product of reciprocal and size as its input. Dividing
            // by the scale could round differently and shift a size across a level boundary.
            ASSERT_EQ(s->LOD(), byLogarithm(strategy->PixelScaleReciprocal() * size))
                << "size " << size << " scale " << scale;
            ASSERT_EQ(s->ShaderLOD(), s->LOD());
        }
        strategy->ReleaseRef();
    }
}

// The LOD agent's path for the class itself gives ComputeLOD's four levels,
// with and without pressure, for sizes near and far from powers of two, on
// states with and without a node.
TEST(PixelBasedLODStrategy, ComputeLevelGivesComputeLODsLevels)
{
    std::vector<float> sizes = {0.0f, -2.0f, NAN, INFINITY, 1e-40f, 3e38f};
    for (float size = 1e-4f; size < 1e8f; size *= 1.07f)
        sizes.push_back(size);
    for (int k = -3; k < 20; ++k)
    {
        float x = std::ldexp(1.0f, k);
        for (int i = 0; i < 20; ++i)
            x = std::nextafter(x, 0.0f);
        // Multiplying by 0.5, the default pixel scale, puts the neighbouring floats around the
        // level boundaries once the strategy divides the scale out.
        for (int i = 0; i < 40; ++i, x = std::nextafter(x, INFINITY))
            sizes.push_back(x * 0.5f);
    }
    Vyx::Objects::AutoPtr<TestNode> node = Vyx::Objects::MakeShared<TestNode>(0);
    for (const float pressure : {0.0f, 0.3f})
        for (const bool withNode : {false, true})
        {
            auto* strategy = Make<PixelBasedLODStrategy>();
            // At 0 the cache pressure is switched off and the combined pressure stays 1; at 0.3 it
            // becomes 0.7, which takes the path with pressure.
            strategy->UseCachePressure(pressure > 0.0f);
            strategy->CachePressure(pressure);
            // State a receives ComputeLOD's levels as the reference and b receives ComputeLevel's,
            // so neither call can hide a level the other left unset.
            StateHolder a, b;
            if (withNode)
            {
                a->SpatialNode(node);
                b->SpatialNode(node);
            }
            for (float size : sizes)
            {
                a->PixelSize(size);
                b->PixelSize(size);
                strategy->ComputeLOD(a.state, 128);
                strategy->ComputeLevel(*b.state);
                ASSERT_EQ(b->LOD(), a->LOD()) << "size " << size << " pressure " << pressure;
                ASSERT_EQ(b->ShaderLOD(), a->ShaderLOD());
                ASSERT_EQ(b->GeomLOD(), a->GeomLOD()) << "size " << size << " pressure " << pressure;
                ASSERT_EQ(b->TextureLOD(), a->TextureLOD());
            }
            strategy->ReleaseRef();
        }
}

TEST(PixelBasedLODStrategy, PixelScaleSetterAndItsReciprocal)
{
    auto* pixel = Make<PixelBasedLODStrategy>();
    pixel->PixelScale(4.0f);
    EXPECT_FLOAT_EQ(pixel->PixelScaleReciprocal(), 0.25f);
    pixel->ReleaseRef();
}
} // namespace PipelineTests
