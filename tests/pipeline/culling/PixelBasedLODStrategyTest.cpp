#include "tests/pipeline/culling/LODStrategyTestSupport.h"

#include "pipeline/culling/PixelBasedLODStrategy.h"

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

TEST(PixelBasedLODStrategy, PixelScaleSetterAndItsReciprocal)
{
    auto* pixel = Make<PixelBasedLODStrategy>();
    pixel->PixelScale(4.0f);
    EXPECT_FLOAT_EQ(pixel->PixelScaleReciprocal(), 0.25f);
    pixel->ReleaseRef();
}
} // namespace PipelineTests
