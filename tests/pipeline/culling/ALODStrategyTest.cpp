/*
 * Checks the map from the 16 raw levels to schema levels, and how pressure lowers the computed
 * levels. The maps are read for two concrete strategies and for the base class, whose plain band
 * numbers show where the bands begin.
 */
#include "tests/pipeline/culling/LODStrategyTestSupport.h"

#include "pipeline/culling/ALODStrategy.h"
#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "pipeline/culling/ScreenWidthLODStrategy.h"

namespace PipelineTests
{
TEST(ALODStrategy, DefaultMapsFollowTheBandsAndTheirSchemas)
{
    auto* width = Make<ScreenWidthLODStrategy>();
    auto* pixel = Make<PixelBasedLODStrategy>();
    const int expectWidth[16] = {0, 1, 1, 4, 4, 4, 4, 8, 8, 8, 8, 10, 10, 10, 10, 10};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(width->RawToSchemaMap()[i], expectWidth[i]) << i;
        // The bands are 0, 1 to 2, 3 to 6, 7 to 10 and 11 to 15. The two strategies differ only in
        // the last, where the pixel-based one gives 12 instead of 10.
        EXPECT_EQ(pixel->RawToSchemaMap()[i], i >= 11 ? 12 : expectWidth[i]) << i;
    }
    // The base rule numbers the bands 0 to 4.
    ALODStrategy base;
    const int expectBase[16] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(base.RawToSchemaMap()[i], expectBase[i]) << i;
    // Values outside 0 to 15 are held at the nearest end of the map.
    EXPECT_EQ(base.MapLODToSchema(-3.0f), 0);
    EXPECT_EQ(base.MapLODToSchema(16.0f), 4);
    // The fraction is dropped: 2.99 counts as raw level 2, in band 1. Rounding would give 3, in
    // band 2.
    EXPECT_EQ(base.MapLODToSchema(2.99f), 1);
    width->ReleaseRef();
    pixel->ReleaseRef();
}

TEST(ALODStrategy, OverPressureNeverGivesNegativeLevels)
{
    auto* width = Make<ScreenWidthLODStrategy>();
    width->UseTimePressure(true);
    width->TimePressure(2.0f); // combined pressure (1 - 2) = -1
    EXPECT_FLOAT_EQ(width->CombinedPressure(), -1.0f);
    StateHolder s;
    s->ScreenArea(0.2f);
    width->ComputeLOD(s.state, 128);
    // A negative pressure must end at level 0 in all three results.
    EXPECT_EQ(s->LOD(), 0);
    EXPECT_EQ(s->ShaderLOD(), 0);
    EXPECT_EQ(s->GeomLOD(), 0);
    width->ReleaseRef();
}

TEST(ALODStrategy, CombinedPressureIsCachedUntilAPressureOrUseFlagChanges)
{
    auto* s = Make<ScreenWidthLODStrategy>();
    s->UseCachePressure(true);
    s->CachePressure(0.5f);
    EXPECT_FLOAT_EQ(s->CombinedPressure(), 0.5f);
    s->CacheWeight(0.0f);
    EXPECT_FLOAT_EQ(s->CombinedPressure(), 0.5f) << "a weight alone does not refresh the cache";
    // Setting the same value again is enough to refresh the cache. The weight of 0 now takes
    // effect and cancels the cache pressure, which leaves 1.0.
    s->CachePressure(0.5f);
    EXPECT_FLOAT_EQ(s->CombinedPressure(), 1.0f);
    s->UseTimePressure(true);
    s->TimePressure(0.25f);
    // Only the time pressure still counts: 1 - 0.25.
    EXPECT_FLOAT_EQ(s->CombinedPressure(), 0.75f);
    s->ReleaseRef();
}
} // namespace PipelineTests
