/*
 * Checks how the strategies turn a screen area or pixel size into levels. A size becomes a raw
 * level from 0 to 15 on a logarithmic scale, scaled down by the combined pressure; LOD and
 * ShaderLOD take it directly, while GeomLOD and TextureLOD go through a map from raw levels to
 * schema levels. That map is built at first use, which is why setters, clones and concurrent
 * callers are tested against it. Make hands each test one reference, which the test gives back
 * with ReleaseRef.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/states/TraversalState.h"
#include "pipeline/culling/LODStrategy.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"

namespace PipelineTests
{
namespace
{
// Each holder has a state of its own, so threads and paired computations never write levels into
// the same one.
struct StateHolder
{
    TraversalState* state = NewRootState();
    ~StateHolder() { state->Delete(); }
    TraversalState* operator->() { return state; }
};

template <class S> S* Make()
{
    S* s = Vyx::Objects::MakeShared<S>().Detach();
    return s;
}
} // namespace

TEST(LODStrategy, DefaultMapsFollowTheBandsAndTheirSchemas)
{
    auto* width = Make<ScreenWidthLODStrategy>();
    auto* pixel = Make<PixelBasedLODStrategy>();
    // The bands are raw 0, 1 to 2, 3 to 6, 7 to 10 and 11 to 15. The two strategies differ only in
    // the last one, 10 against 12.
    const int expectWidth[16] = {0, 1, 1, 4, 4, 4, 4, 8, 8, 8, 8, 10, 10, 10, 10, 10};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(width->RawToSchemaMap()[i], expectWidth[i]) << i;
        EXPECT_EQ(pixel->RawToSchemaMap()[i], i >= 11 ? 12 : expectWidth[i]) << i;
    }
    // The base rule numbers the bands 0 to 4.
    ALODStrategy base;
    const int expectBase[16] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(base.RawToSchemaMap()[i], expectBase[i]) << i;
    // Values outside the map are clamped to its ends: -3 reads entry 0 and 16 reads entry 15.
    // Fractions are cut off, so 2.99 reads entry 2; rounding would reach entry 3 and give 2.
    EXPECT_EQ(base.MapLODToSchema(-3.0f), 0);
    EXPECT_EQ(base.MapLODToSchema(16.0f), 4);
    EXPECT_EQ(base.MapLODToSchema(2.99f), 1);
    width->ReleaseRef();
    pixel->ReleaseRef();
}

TEST(LODStrategy, ComputedLevelsFromScreenAreaAndPixelSize)
{
    struct Case
    {
        bool pixelBased;
        float size; // screen area or pixel size
        int lod, geomLOD;
    };
    const Case cases[] = {
        {false, 0.1f, 15, 10},                 // full area: raw 15.99
        {false, 0.5f, 15, 10},                 // above it
        {false, 0.1f / 32768.0f, 0, 0},        // the invisible end
        {false, 0.1f / 32768.0f * 8.0f, 3, 4}, // log scale: 16 * ln 8 / ln 32768 = 3.2
        {true, 0.5f, 0, 0},                    // log2(1) = 0
        {true, 0.5f * 1048576.0f, 15, 12},     // 2^20 times the scale: raw 15.99999
        {true, 0.5f * 8.0f, 3, 4},             // log2(8) = 3
    };
    for (const Case& c : cases)
    {
        StateHolder s;
        // The casts bring both branches to one pointer type, which the conditional operator needs.
        ALODStrategy* strategy = c.pixelBased ? static_cast<ALODStrategy*>(Make<PixelBasedLODStrategy>())
                                              : static_cast<ALODStrategy*>(Make<ScreenWidthLODStrategy>());
        if (c.pixelBased)
            s->PixelSize(c.size);
        else
            s->ScreenArea(c.size);
        strategy->ComputeLOD(s.state, 128);
        EXPECT_EQ(s->LOD(), c.lod) << c.pixelBased << " " << c.size;
        EXPECT_EQ(s->ShaderLOD(), c.lod);
        // The geometry level is the map's entry for the raw level: raw 3.2 is cut to 3, and entry
        // 3 of the map is 4.
        EXPECT_EQ(s->GeomLOD(), c.geomLOD) << c.pixelBased << " " << c.size;
        EXPECT_EQ(s->TextureLOD(), c.geomLOD);
        strategy->ReleaseRef();
    }
}

TEST(LODStrategy, SizeScaleSettersAndTheirReciprocals)
{
    auto* width = Make<ScreenWidthLODStrategy>();
    width->FullResArea(0.0f);
    // Zero has no reciprocal, so the setter puts 0.0005 in its place, and 1 / 0.0005 = 2000.
    EXPECT_FLOAT_EQ(width->FullResArea(), 0.0005f);
    EXPECT_FLOAT_EQ(width->FullResAreaReciprocal(), 2000.0f);
    // Setting the area does not build the map; that waits until levels are first needed.
    EXPECT_FALSE(width->IsMapBuilt());
    width->ReleaseRef();
    auto* pixel = Make<PixelBasedLODStrategy>();
    pixel->PixelScale(4.0f);
    EXPECT_FLOAT_EQ(pixel->PixelScaleReciprocal(), 0.25f);
    pixel->ReleaseRef();
}

TEST(LODStrategy, OverPressureNeverGivesNegativeLevels)
{
    auto* width = Make<ScreenWidthLODStrategy>();
    width->UseTimePressure(true);
    width->TimePressure(2.0f); // combined pressure (1 - 2) = -1
    EXPECT_FLOAT_EQ(width->CombinedPressure(), -1.0f);
    StateHolder s;
    // This is above the full area of 0.1 and would give level 15 without pressure, so the zeros
    // below are due to the pressure alone.
    s->ScreenArea(0.2f);
    width->ComputeLOD(s.state, 128);
    EXPECT_EQ(s->LOD(), 0);
    EXPECT_EQ(s->ShaderLOD(), 0);
    EXPECT_EQ(s->GeomLOD(), 0);
    width->ReleaseRef();
}

TEST(LODStrategy, CombinedPressureIsCachedUntilAPressureOrUseFlagChanges)
{
    auto* s = Make<ScreenWidthLODStrategy>();
    s->UseCachePressure(true);
    s->CachePressure(0.5f);
    EXPECT_FLOAT_EQ(s->CombinedPressure(), 0.5f);
    s->CacheWeight(0.0f);
    EXPECT_FLOAT_EQ(s->CombinedPressure(), 0.5f) << "a weight alone does not refresh the cache";
    // Setting the same value again still refreshes the cache. With the weight now 0 the cache
    // pressure no longer counts, so the result is 1 - 0 * 0.5 = 1.
    s->CachePressure(0.5f);
    EXPECT_FLOAT_EQ(s->CombinedPressure(), 1.0f);
    s->UseTimePressure(true);
    s->TimePressure(0.25f);
    // Only the time pressure still has weight: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(s->CombinedPressure(), 0.75f);
    s->ReleaseRef();
}

TEST(LODStrategy, NodeSchemaDecidesTheGeometryLevel)
{
    Vyx::Objects::AutoPtr<SchemaNode> node = Vyx::Objects::MakeShared<SchemaNode>(7);
    StateHolder s;
    s->SpatialNode(node);
    s->PixelSize(0.5f * 1048576.0f);
    auto* pixel = Make<PixelBasedLODStrategy>();
    pixel->ComputeLOD(s.state, 128);
    EXPECT_EQ(s->GeomLOD(), 7);
    EXPECT_EQ(s->LOD(), 15);
    // The raw level is now log2(1 / 0.5) = 1, for which the strategy's own map gives 1, yet the
    // node's schema still answers 7.
    s->PixelSize(1.0f);
    pixel->ComputeLOD(s.state, 128);
    EXPECT_EQ(s->GeomLOD(), 7);
    pixel->ReleaseRef();
    node = nullptr;
}

TEST(LODStrategy, ConcurrentFirstUseSeesACompleteMap)
{
    // Many threads meet an unbuilt map at once: each one must read the new
    // schema's level, never a stale or half-written entry.
    for (int round = 0; round < 50; ++round)
    {
        auto* pixel = Make<PixelBasedLODStrategy>();
        // Alternates between 13 and 14, both different from the default 12, so an entry from the
        // default schema or from the round before shows up as wrong.
        auto* schema = new DefaultLODMapSchema(13 + round % 2);
        pixel->HighResLOD(schema);
        pixel->MidResLOD(new DefaultLODMapSchema(9));
        std::atomic<int> wrong{0};
        // Holds the threads back until all have been started, so that their first ComputeLOD calls
        // meet the unbuilt map together.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [&]
                {
                    StateHolder s;
                    while (!go.load())
                        std::this_thread::yield();
                    for (int i = 0; i < 20; ++i)
                    {
                        s->PixelSize(0.5f * 1048576.0f);
                        pixel->ComputeLOD(s.state, 128);
                        // Mismatches are only counted here and checked once after the join, which
                        // keeps the test macros out of the threads.
                        if (s->GeomLOD() != 13 + round % 2)
                            ++wrong;
                        s->PixelSize(0.5f * 256.0f); // raw 8: the mid band
                        pixel->ComputeLOD(s.state, 128);
                        if (s->GeomLOD() != 9)
                            ++wrong;
                    }
                });
        go = true;
        // The threads use this round's locals by reference, so they must end before the strategy
        // is released and the round's scope closes.
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0);
        pixel->ReleaseRef();
    }
}

TEST(LODStrategy, ClonesOwnTheirMapAndDefaultSchemas)
{
    auto* pixel = Make<PixelBasedLODStrategy>();
    pixel->PixelScale(2.0f);
    pixel->HighResLOD(new DefaultLODMapSchema(14));
    pixel->InvisibleThreshold(2);
    auto* clone = dynamic_cast<PixelBasedLODStrategy*>(pixel->Clone());
    ASSERT_NE(clone, nullptr);
    // Gives the test its own reference to the clone, matched by the ReleaseRef at the end.
    clone->AddRef();
    EXPECT_NE(clone->RawToSchemaMap(), pixel->RawToSchemaMap());
    EXPECT_FLOAT_EQ(clone->PixelScale(), 2.0f);
    EXPECT_EQ(clone->InvisibleThreshold(), 2);
    // Fresh default schemas: the copied threshold applies, the source's
    // schema does not.
    EXPECT_EQ(clone->RawToSchemaMap()[1], 0);
    EXPECT_EQ(clone->RawToSchemaMap()[15], 12);
    EXPECT_NE(clone->HighResLOD(), pixel->HighResLOD());
    // The cast yields the address of the interface part of the object, which is what GetInterface
    // has to return.
    EXPECT_EQ(clone->GetInterface(ILODStrategy::InterfaceID()), static_cast<ILODStrategy*>(clone));
    clone->ReleaseRef();
    pixel->ReleaseRef();
}
} // namespace PipelineTests
