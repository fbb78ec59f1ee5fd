/*
 * Checks the level-of-detail values computed from a screen area held in the state, and how the
 * strategy treats a full-resolution area of zero.
 */
#include "tests/pipeline/culling/LODStrategyTestSupport.h"

#include "pipeline/culling/ScreenWidthLODStrategy.h"

namespace PipelineTests
{
TEST(ScreenWidthLODStrategy, ComputedLevelsFromScreenArea)
{
    struct Case
    {
        float area;
        int lod, geomLOD;
    };
    // LOD is the raw value cut to an integer, 3.2 to 3; geometry and texture LOD share a second
    // scale, where 15 becomes 10 and 3 becomes 4.
    const Case cases[] = {
        {0.1f, 15, 10},                 // full area: raw 15.99
        {0.5f, 15, 10},                 // above it
        {0.1f / 32768.0f, 0, 0},        // the invisible end
        {0.1f / 32768.0f * 8.0f, 3, 4}, // log scale: 16 * ln 8 / ln 32768 = 3.2
    };
    for (const Case& c : cases)
    {
        StateHolder s;
        auto* strategy = Make<ScreenWidthLODStrategy>();
        s->ScreenArea(c.area);
        strategy->ComputeLOD(s.state, 128);
        EXPECT_EQ(s->LOD(), c.lod) << c.area;
        EXPECT_EQ(s->ShaderLOD(), c.lod);
        EXPECT_EQ(s->GeomLOD(), c.geomLOD) << c.area;
        EXPECT_EQ(s->TextureLOD(), c.geomLOD);
        strategy->ReleaseRef();
    }
}

TEST(ScreenWidthLODStrategy, FullResAreaSetterAndItsReciprocal)
{
    auto* width = Make<ScreenWidthLODStrategy>();
    // Zero is raised to 0.0005, which keeps the reciprocal finite: 1 / 0.0005 = 2000.
    width->FullResArea(0.0f);
    EXPECT_FLOAT_EQ(width->FullResArea(), 0.0005f);
    EXPECT_FLOAT_EQ(width->FullResAreaReciprocal(), 2000.0f);
    EXPECT_FALSE(width->IsMapBuilt());
    width->ReleaseRef();
}
} // namespace PipelineTests
