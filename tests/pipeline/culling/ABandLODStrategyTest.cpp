/*
 * Checks how PixelBasedLODStrategy picks a geometry level from a traversal state's pixel size,
 * through its map from raw levels to schema levels. The tests cover a node that brings its own
 * schema, threads that share one strategy, and clones. Levels are read from the state after
 * ComputeLOD or directly from the map.
 */
#include "tests/pipeline/culling/LODStrategyTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

#include "pipeline/culling/DefaultLODMapSchema.h"
#include "pipeline/culling/ILODStrategy.h"
#include "pipeline/culling/PixelBasedLODStrategy.h"

namespace PipelineTests
{
TEST(ABandLODStrategy, NodeSchemaDecidesTheGeometryLevel)
{
    Vyx::Objects::AutoPtr<SchemaNode> node = Vyx::Objects::MakeShared<SchemaNode>(7);
    StateHolder s;
    s->SpatialNode(node);
    // A size of 0.5 * 2^n gives raw level n, as 0.5 * 256 gives 8 further down. Here n is 20,
    // which is held at the top level, 15.
    s->PixelSize(0.5f * 1048576.0f);
    auto* pixel = Make<PixelBasedLODStrategy>();
    pixel->ComputeLOD(s.state, 128);
    EXPECT_EQ(s->GeomLOD(), 7);
    EXPECT_EQ(s->LOD(), 15);
    // Raw level 1, far from the first size, yet the node's schema still answers 7.
    s->PixelSize(1.0f);
    pixel->ComputeLOD(s.state, 128);
    EXPECT_EQ(s->GeomLOD(), 7);
    pixel->ReleaseRef();
    node = nullptr;
}

TEST(ABandLODStrategy, ConcurrentFirstUseSeesACompleteMap)
{
    // Many threads meet an unbuilt map at once: each one must read the new
    // schema's level, never a stale or half-written entry.
    for (int round = 0; round < 50; ++round)
    {
        auto* pixel = Make<PixelBasedLODStrategy>();
        // Alternates between 13 and 14, so a level left over from the round before would be
        // counted as wrong.
        auto* schema = new DefaultLODMapSchema(13 + round % 2);
        pixel->HighResLOD(schema);
        pixel->MidResLOD(new DefaultLODMapSchema(9));
        std::atomic<int> wrong{0};
        // Holds the started threads back until all eight exist, so that their first ComputeLOD
        // calls fall as close together as possible.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [&]
                {
                    // Each thread has its own state; only the strategy and its map are shared.
                    StateHolder s;
                    while (!go.load())
                        std::this_thread::yield();
                    for (int i = 0; i < 20; ++i)
                    {
                        s->PixelSize(0.5f * 1048576.0f);
                        pixel->ComputeLOD(s.state, 128);
                        if (s->GeomLOD() != 13 + round % 2)
                            ++wrong;
                        s->PixelSize(0.5f * 256.0f); // raw 8: the mid band
                        pixel->ComputeLOD(s.state, 128);
                        if (s->GeomLOD() != 9)
                            ++wrong;
                    }
                });
        go = true;
        // The threads capture this round's locals by reference, so they must be joined before the
        // count is read and the strategy released.
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0);
        pixel->ReleaseRef();
    }
}

TEST(ABandLODStrategy, ClonesOwnTheirMapAndDefaultSchemas)
{
    auto* pixel = Make<PixelBasedLODStrategy>();
    pixel->PixelScale(2.0f);
    pixel->HighResLOD(new DefaultLODMapSchema(14));
    pixel->InvisibleThreshold(2);
    auto* clone = dynamic_cast<PixelBasedLODStrategy*>(pixel->Clone());
    ASSERT_NE(clone, nullptr);
    // Takes the reference that the ReleaseRef at the end of the test gives back.
    clone->AddRef();
    EXPECT_NE(clone->RawToSchemaMap(), pixel->RawToSchemaMap());
    EXPECT_FLOAT_EQ(clone->PixelScale(), 2.0f);
    EXPECT_EQ(clone->InvisibleThreshold(), 2);
    // Fresh default schemas: the copied threshold applies, the source's
    // schema does not.
    EXPECT_EQ(clone->RawToSchemaMap()[1], 0);
    // The default high-resolution schema gives 12; the source's would have given 14.
    EXPECT_EQ(clone->RawToSchemaMap()[15], 12);
    EXPECT_NE(clone->HighResLOD(), pixel->HighResLOD());
    EXPECT_EQ(clone->GetInterface(ILODStrategy::InterfaceID()), static_cast<ILODStrategy*>(clone));
    clone->ReleaseRef();
    pixel->ReleaseRef();
}
} // namespace PipelineTests
