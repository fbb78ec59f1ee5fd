#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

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

// Triangles of every size, overlapping, facing either way, on maps narrower
// than a row block, a few blocks wide and two bands of tiles high: each
// sample holds the nearest triangle whose interior covers its centre, at the
// depth of its plane, and a sample no triangle covers holds nothing. Samples
// within a hair of an edge or of a tie between two triangles are left out.
TEST(FaceRaster, EachSampleHoldsTheNearestTriangleOverIt)
{
    struct Triangle
    {
        double x[3], y[3], z[3];
        bool back;
    };
    std::mt19937 random(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const int width : {5, 8, 13, 37})
    {
        SCOPED_TRACE(width);
        const int height = 40;
        std::vector<Triangle> triangles;
        for (int i = 0; i < 40; ++i)
        {
            Triangle t;
            // From slivers under a block to triangles wider than the map.
            const double size = i % 4 == 0 ? 1.5 : (i % 4 == 1 ? 6.0 : 0.6 * (width + height));
            const double cx = unit(random) * width, cy = unit(random) * height;
            for (int k = 0; k < 3; ++k)
            {
                t.x[k] = cx + (unit(random) - 0.5) * size;
                t.y[k] = cy + (unit(random) - 0.5) * size;
                t.z[k] = unit(random);
            }
            t.back = i % 3 == 0;
            triangles.push_back(t);
        }
        DepthSamples samples;
        ASSERT_TRUE(samples.Begin(width, height));
        FaceRaster raster;
        std::vector<int> kept; // the record of each triangle kept, or -1
        for (const Triangle& t : triangles)
        {
            float gx, gy;
            const int record = int(kept.size());
            kept.push_back(raster.Add(t.x, t.y, t.z, record, t.back, gx, gy) ? record : -1);
        }
        raster.Rasterize(samples);
        int checked = 0;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
            {
                const double px = c + 0.5, py = r + 0.5;
                double best = 2.0, second = 2.0;
                int winner = DepthSamples::kNoRecord;
                bool unclear = false;
                for (size_t i = 0; i < triangles.size() && !unclear; ++i)
                {
                    const Triangle& t = triangles[i];
                    if (kept[i] < 0)
                        continue;
                    const double area = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.y[1] - t.y[0]) * (t.x[2] - t.x[0]);
                    double w[3];
                    bool inside = true;
                    for (int k = 0; k < 3; ++k)
                    {
                        const int a = (k + 1) % 3, b = (k + 2) % 3;
                        w[k] = ((t.x[b] - t.x[a]) * (py - t.y[a]) - (t.y[b] - t.y[a]) * (px - t.x[a])) / area;
                        const double length = std::hypot(t.x[b] - t.x[a], t.y[b] - t.y[a]);
                        unclear = unclear || std::fabs(w[k] * area) / length < 1e-6;
                        inside = inside && w[k] > 0.0;
                    }
                    if (!inside)
                        continue;
                    const double z = w[0] * t.z[0] + w[1] * t.z[1] + w[2] * t.z[2];
                    if (z < best)
                    {
                        second = best;
                        best = z;
                        winner = kept[i];
                    }
                    else
                    {
                        second = std::min(second, z);
                    }
                }
                if (unclear || second - best < 1e-5)
                    continue;
                ++checked;
                ASSERT_EQ(samples.Record(c, r), winner) << c << ", " << r;
                if (winner >= 0)
                {
                    EXPECT_NEAR(samples.Depth(c, r), best, 1e-5) << c << ", " << r;
                }
            }
        EXPECT_GT(checked, width * height / 2);
    }
}
} // namespace
