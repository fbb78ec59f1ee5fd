#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hiddenline/depthmap/DepthSamples.h"
#include "hiddenline/depthmap/FaceRaster.h"

namespace
{
using namespace Vyx::Graphics;

// A back-facing triangle lies one float step farther than its plane, at any
// depth (either sign, zero of either sign), so it loses a tie with a
// front-facing one. Rows of 40
// samples run through the wide lanes of the span loop and its remainder.
TEST(FaceRaster, ABackFacingTriangleLiesOneFloatStepFarther)
{
    const float depths[] = {0.5f, -0.25f, 0.0f, -0.0f, 1e-30f, -1e-30f, 0.999f};
    for (const float z : depths)
    {
        SCOPED_TRACE(z);
        DepthSamples samples;
        ASSERT_TRUE(samples.Begin(40, 4));
        FaceRaster raster;
        // A flat triangle over every sample of the map.
        const double x[3] = {-1.0, 100.0, -1.0}, y[3] = {-1.0, -1.0, 100.0}, zs[3] = {z, z, z};
        float gx = 1.0f, gy = 1.0f;
        ASSERT_TRUE(raster.Add(x, y, zs, 7, true, gx, gy));
        EXPECT_EQ(gx, 0.0f);
        raster.Rasterize(samples);
        const float farther = std::nextafter(z, std::numeric_limits<float>::infinity());
        for (int c = 0; c < 40; ++c)
        {
            EXPECT_EQ(samples.Depth(c, 2), farther) << c;
            EXPECT_EQ(samples.Record(c, 2), 7);
        }
        // A front-facing one at the same depth replaces it.
        ASSERT_TRUE(raster.Add(x, y, zs, 9, false, gx, gy));
        raster.Rasterize(samples);
        EXPECT_EQ(samples.Depth(39, 3), z);
        EXPECT_EQ(samples.Record(39, 3), 9);
        EXPECT_EQ(samples.Record(0, 0), 9);
    }
}
} // namespace
