#include "hiddenline/depthmap/FaceRaster.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "hiddenline/depthmap/DepthSamples.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The next float towards the largest one (Mathematics::nextafterf towards
// 3.40282e38 for a finite depth), in integer steps the compiler vectorizes:
// adding +0 turns -0 into +0, whose next float is the smallest denormal (bits
// 1); a positive float's bits grow by one, a negative one's shrink by one.
inline float StepFarther(float z)
{
    const int32_t bits = std::bit_cast<int32_t>(z + 0.0f);
    return std::bit_cast<float>(bits + 1 + 2 * (bits >> 31));
}

// One row's run of n samples of a triangle whose depth is zRow + gx k at
// sample k: where it is nearer, its depth and record replace the stored
// ones. Masks in place of branches, so that the loops vectorize; built for
// AVX2 too where the processor has it (the same operations, eight lanes).
// Not under the thread or address sanitizer: the clone's resolver runs while
// the program is loaded, before the sanitizer's run time is ready.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VYX_SPAN_CLONES
#else
#define VYX_SPAN_CLONES __attribute__((target_clones("avx2", "default")))
#endif
VYX_SPAN_CLONES void WriteSpan(float* __restrict d, int32_t* __restrict rec, int n, float zRow, float gx,
                               int32_t id, bool back)
{
    if (back)
    {
        // One float step farther: it wins only where the stored depth is
        // farther than the triangle's own.
        for (int k = 0; k < n; ++k)
        {
            const float z = zRow + gx * static_cast<float>(k);
            const float old = d[k];
            const int32_t wins = -static_cast<int32_t>(old > z);
            d[k] = old > z ? StepFarther(z) : old;
            rec[k] = (id & wins) | (rec[k] & ~wins);
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            const float z = zRow + gx * static_cast<float>(k);
            const float old = d[k];
            const int32_t wins = -static_cast<int32_t>(old >= z);
            d[k] = old >= z ? z : old;
            rec[k] = (id & wins) | (rec[k] & ~wins);
        }
    }
}
} // namespace

bool FaceRaster::Add(const double x[3], const double y[3], const double z[3], int32_t record, bool backFacing,
                     float& gx, float& gy)
{
    Face f;
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (!(std::fabs(area) > 1e-12))
        return false;
    const int order[3] = {0, area > 0.0 ? 1 : 2, area > 0.0 ? 2 : 1};
    double zs[3];
    for (int k = 0; k < 3; ++k)
    {
        f.x[k] = x[order[k]];
        f.y[k] = y[order[k]];
        zs[k] = z[order[k]];
    }
    const double ax = f.x[1] - f.x[0], ay = f.y[1] - f.y[0], bx = f.x[2] - f.x[0], by = f.y[2] - f.y[0];
    const double det = ax * by - ay * bx;
    f.gx = ((zs[1] - zs[0]) * by - (zs[2] - zs[0]) * ay) / det;
    f.gy = ((zs[2] - zs[0]) * ax - (zs[1] - zs[0]) * bx) / det;
    f.z0 = zs[0];
    f.minX = std::min({f.x[0], f.x[1], f.x[2]});
    f.maxX = std::max({f.x[0], f.x[1], f.x[2]});
    for (int e = 0; e < 3; ++e)
    {
        const int b = (e + 1) % 3;
        const double dy = f.y[b] - f.y[e];
        f.slope[e] = dy != 0.0 ? (f.x[b] - f.x[e]) / dy : 0.0;
    }
    f.minY = std::min({f.y[0], f.y[1], f.y[2]});
    f.maxY = std::max({f.y[0], f.y[1], f.y[2]});
    f.record = record;
    f.back = backFacing;
    if (!std::isfinite(f.gx) || !std::isfinite(f.gy) || !std::isfinite(f.z0))
        return false;
    gx = static_cast<float>(f.gx);
    gy = static_cast<float>(f.gy);
    mFaces.push_back(f);
    return true;
}

void FaceRaster::RasterizeBand(DepthSamples& samples, const Face& f, int r0, int r1) const
{
    const int width = samples.Width();
    const int first = std::max(r0, static_cast<int>(std::ceil(f.minY - 0.5)));
    const int last = std::min(r1, static_cast<int>(std::floor(f.maxY - 0.5)));
    if (first > last)
        return;
    // The band is one row of tiles: the tiles under the face's columns are
    // cleared once for all its rows (a tile it misses is cleared to what an
    // untouched one reads as).
    {
        const double cLo = std::ceil(f.minX - 0.5), cHi = std::floor(f.maxX - 0.5);
        const int c0 = cLo < 0.0 ? 0 : (cLo > width - 1 ? width : static_cast<int>(cLo));
        const int c1 = cHi > width - 1 ? width - 1 : (cHi < 0.0 ? -1 : static_cast<int>(cHi));
        if (c0 > c1)
            return;
        samples.Touch(first, c0, c1);
    }
    for (int r = first; r <= last; ++r)
    {
        const double Y = r + 0.5;
        double lo = -1e300, hi = 1e300;
        bool empty = false;
        for (int e = 0; e < 3 && !empty; ++e)
        {
            const int a = e, b = (e + 1) % 3;
            const double dy = f.y[b] - f.y[a];
            if (dy > 0.0)
                hi = std::min(hi, f.x[a] + (Y - f.y[a]) * f.slope[e]);
            else if (dy < 0.0)
                lo = std::max(lo, f.x[a] + (Y - f.y[a]) * f.slope[e]);
            else
                empty = (f.x[b] - f.x[a]) * (Y - f.y[a]) < 0.0;
        }
        if (empty || lo > hi)
            continue;
        const double cLo = std::ceil(lo - 0.5), cHi = std::floor(hi - 0.5);
        const int c0 = cLo < 0.0 ? 0 : (cLo > width - 1 ? width : static_cast<int>(cLo));
        const int c1 = cHi > width - 1 ? width - 1 : (cHi < 0.0 ? -1 : static_cast<int>(cHi));
        if (c0 > c1)
            continue;
        float* depth = samples.DepthRow(r);
        int32_t* record = samples.RecordRow(r);
        // The plane along the row in single precision from the row's first
        // sample (within a few float steps of the double plane).
        const float zRow = static_cast<float>(f.z0 + f.gy * (Y - f.y[0]) + f.gx * (c0 + 0.5 - f.x[0]));
        WriteSpan(depth + c0, record + c0, c1 - c0 + 1, zRow, static_cast<float>(f.gx), f.record, f.back);
    }
}

void FaceRaster::Rasterize(DepthSamples& samples)
{
    const int height = samples.Height();
    const int bands = (height + DepthSamples::kTile - 1) >> DepthSamples::kTileShift;
    auto bandOf = [&](double y)
    {
        const int r = static_cast<int>(std::floor(y - 0.5));
        return std::clamp(r < 0 ? 0 : r, 0, height - 1) >> DepthSamples::kTileShift;
    };
    // The faces of each band, in their order (a counting sort).
    mBandStart.assign(size_t(bands) + 1, 0);
    for (const Face& f : mFaces)
        if (f.maxY >= 0.0 && f.minY <= height)
            for (int b = bandOf(f.minY); b <= bandOf(f.maxY + 1.0); ++b)
                ++mBandStart[size_t(b) + 1];
    for (int b = 0; b < bands; ++b)
        mBandStart[size_t(b) + 1] += mBandStart[size_t(b)];
    mBandFaces.resize(size_t(mBandStart[size_t(bands)]));
    std::vector<int> fill(mBandStart.begin(), mBandStart.end() - 1);
    for (size_t i = 0; i < mFaces.size(); ++i)
    {
        const Face& f = mFaces[i];
        if (f.maxY >= 0.0 && f.minY <= height)
            for (int b = bandOf(f.minY); b <= bandOf(f.maxY + 1.0); ++b)
                mBandFaces[size_t(fill[size_t(b)]++)] = int(i);
    }
    tbb::parallel_for(tbb::blocked_range<int>(0, bands, 1),
                      [&](const tbb::blocked_range<int>& range)
                      {
                          for (int b = range.begin(); b != range.end(); ++b)
                          {
                              const int r0 = b << DepthSamples::kTileShift;
                              const int r1 = std::min(height, r0 + DepthSamples::kTile) - 1;
                              for (int k = mBandStart[size_t(b)]; k < mBandStart[size_t(b) + 1]; ++k)
                                  RasterizeBand(samples, mFaces[size_t(mBandFaces[size_t(k)])], r0, r1);
                          }
                      });
    mFaces.clear();
}
} // namespace Graphics
} // namespace Vyx
