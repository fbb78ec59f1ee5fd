/*
 * Counts meshes from eight threads at once and checks that the engine's static counters lose none
 * and go back to zero on reset.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/LineMeshCounters.h"
#include "symbolization/engine/StylizationEngine.h"

using namespace Vyx::Graphics;

TEST(StylizationEngine, CountersAddUpFromEveryThreadUntilReset)
{
    StylizationEngine::ResetCounters();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 1000; ++i)
                    LineMeshCounters::CountMesh(2);
            });
    // Totals are read only after the joins: 8 * 1000 meshes with 2 vertices each.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(StylizationEngine::MeshCounter(), 8000u);
    EXPECT_EQ(StylizationEngine::VertexCounter(), 16000u);
    StylizationEngine::ResetCounters();
    EXPECT_EQ(StylizationEngine::MeshCounter(), 0u);
    EXPECT_EQ(StylizationEngine::VertexCounter(), 0u);
}
