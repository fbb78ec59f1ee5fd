#include "hiddenline/depthmap/FaceRaster.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "hiddenline/depthmap/DepthSamples.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The first and last column of a row of the map (width columns) whose
// sample centres lie at or right of lo and at or left of hi; first > last
// when there is none.
inline int FirstColumn(double lo, int width)
{
    const double c = std::ceil(lo - 0.5);
    return c < 0.0 ? 0 : (c > width - 1 ? width : static_cast<int>(c));
}

inline int LastColumn(double hi, int width)
{
    const double c = std::floor(hi - 0.5);
    return c > width - 1 ? width - 1 : (c < 0.0 ? -1 : static_cast<int>(c));
}

// kLanes floats and kLanes ints in one vector: eight fill an AVX2
// register, four an SSE2 one.
template <int kLanes> struct Lanes
{
    typedef float F __attribute__((vector_size(4 * kLanes)));
    typedef int32_t I __attribute__((vector_size(4 * kLanes)));
};

// The lanes' indices 0, 1, ... (up to eight lanes).
constexpr int32_t kLaneIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// The columns start to start + kLanes - 1 of a row, under a triangle whose
// depth is zRow + gx (c - c0) at column c: where it is nearer, its depth and
// record replace the stored ones (a back-facing triangle's depth lies one
// float step farther and wins only where the stored depth is farther than
// its own). kMasked: only the columns c0 to c1 lie under it, the others keep
// what they hold.
template <int kLanes, bool kBack, bool kMasked>
[[gnu::always_inline]] inline void WriteBlock(float* depth, int32_t* record, int start, int c0, int c1, float zRow,
                                              float gx, int32_t id)
{
    using F = typename Lanes<kLanes>::F;
    using I = typename Lanes<kLanes>::I;
    static_assert(kLanes <= 8);
    I index;
    std::memcpy(&index, kLaneIndex, sizeof index);
    const I column = start + index;
    const F z = zRow + gx * __builtin_convertvector((start - c0) + index, F);
    F old;
    I held;
    std::memcpy(&old, depth + start, sizeof old);
    std::memcpy(&held, record + start, sizeof held);
    I wins = kBack ? I(old > z) : I(old >= z);
    if constexpr (kMasked)
        wins &= (column >= c0) & (column <= c1);
    I written = (I)z;
    if constexpr (kBack)
    {
        // The next float towards the largest one (Mathematics::nextafterf
        // towards 3.40282e38 for a finite depth), in integer steps: adding +0
        // turns -0 into +0, whose next float is the smallest denormal (bits
        // 1); a positive float's bits grow by one, a negative one's shrink by
        // one.
        written = (I)(z + 0.0f);
        written += 1 + 2 * (written >> 31);
    }
    const I d = (written & wins) | ((I)old & ~wins);
    const I r = (id & wins) | (held & ~wins);
    std::memcpy(depth + start, &d, sizeof d);
    std::memcpy(record + start, &r, sizeof r);
}

// Columns c0 to c1 of a row of width samples. A run of kLanes columns or
// more is written by whole blocks, the last one ending at c1 and reaching
// back over columns written already (writing a sample twice leaves what one
// write does); a shorter one by one block inside the row, of which only the
// run's columns change, or, in a row narrower than a block, through a
// block's copy. Only the row is read and written, so rows of other bands may
// be written at the same time.
template <int kLanes, bool kBack>
[[gnu::always_inline]] inline void WriteSpan(float* depth, int32_t* record, int width, int c0, int c1, float zRow,
                                             float gx, int32_t id)
{
    if (c1 - c0 + 1 >= kLanes)
    {
        int start = c0;
        for (; start + kLanes - 1 <= c1; start += kLanes)
            WriteBlock<kLanes, kBack, false>(depth, record, start, c0, c1, zRow, gx, id);
        if (start <= c1)
            WriteBlock<kLanes, kBack, false>(depth, record, c1 - kLanes + 1, c0, c1, zRow, gx, id);
    }
    else if (width >= kLanes)
    {
        WriteBlock<kLanes, kBack, true>(depth, record, std::min(c0, width - kLanes), c0, c1, zRow, gx, id);
    }
    else
    {
        float d[kLanes] = {};
        int32_t r[kLanes] = {};
        std::copy_n(depth, width, d);
        std::copy_n(record, width, r);
        WriteBlock<kLanes, kBack, true>(d, r, 0, c0, c1, zRow, gx, id);
        std::copy_n(d, width, depth);
        std::copy_n(r, width, record);
    }
}

// The rows first to last (inside the map) of a triangle, by blocks of
// kLanes samples.
template <int kLanes>
[[gnu::always_inline]] inline void WriteRows(DepthSamples& samples, const FaceRaster::Face& f, int first, int last)
{
    const int width = samples.Width();
    for (int r = first; r <= last; ++r)
    {
        const double Y = r + 0.5;
        if (f.flatRun * (Y - f.flatY) < 0.0)
            continue;
        auto at = [Y](const double* edge) { return edge[0] + (Y - edge[1]) * edge[2]; };
        const double hi = std::min(at(f.right[0]), at(f.right[1]));
        const double lo = std::max(at(f.left[0]), at(f.left[1]));
        if (lo > hi)
            continue;
        const int c0 = FirstColumn(lo, width), c1 = LastColumn(hi, width);
        if (c0 > c1)
            continue;
        float* depth = samples.DepthRow(r);
        int32_t* record = samples.RecordRow(r);
        // The plane along the row in single precision from the row's first
        // sample (within a few float steps of the double plane).
        const float zRow = static_cast<float>(f.z0 + f.gy * (Y - f.y0) + f.gx * (c0 + 0.5 - f.x0));
        const float gx = static_cast<float>(f.gx);
        if (f.back)
            WriteSpan<kLanes, true>(depth, record, width, c0, c1, zRow, gx, f.record);
        else
            WriteSpan<kLanes, false>(depth, record, width, c0, c1, zRow, gx, f.record);
    }
}

// The row writer built for AVX2 (eight lanes, and the roundings of a row's
// ends in one instruction), for processors that have it, and for the
// baseline (four lanes). Both do the same operations in the same order.
__attribute__((target("avx2"))) void WriteRowsAVX2(DepthSamples& samples, const FaceRaster::Face& f, int first,
                                                   int last)
{
    WriteRows<8>(samples, f, first, last);
}

void WriteRowsBaseline(DepthSamples& samples, const FaceRaster::Face& f, int first, int last)
{
    WriteRows<4>(samples, f, first, last);
}

// The rows of a face in the band of rows r0 to r1.
void RasterizeBand(DepthSamples& samples, const FaceRaster::Face& f, int r0, int r1)
{
    const int width = samples.Width();
    const int first = std::max(r0, static_cast<int>(std::ceil(f.minY - 0.5)));
    const int last = std::min(r1, static_cast<int>(std::floor(f.maxY - 0.5)));
    if (first > last)
        return;
    // The band is one row of tiles: the tiles under the face's columns are
    // cleared once for all its rows (a tile it misses is cleared to what an
    // untouched one reads as).
    const int c0 = FirstColumn(f.minX, width), c1 = LastColumn(f.maxX, width);
    if (c0 > c1)
        return;
    samples.Touch(first, c0, c1);
    static const bool avx2 = __builtin_cpu_supports("avx2");
    (avx2 ? WriteRowsAVX2 : WriteRowsBaseline)(samples, f, first, last);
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
    double xs[3], ys[3], zs[3];
    for (int k = 0; k < 3; ++k)
    {
        xs[k] = x[order[k]];
        ys[k] = y[order[k]];
        zs[k] = z[order[k]];
    }
    const double ax = xs[1] - xs[0], ay = ys[1] - ys[0], bx = xs[2] - xs[0], by = ys[2] - ys[0];
    const double det = ax * by - ay * bx;
    f.gx = ((zs[1] - zs[0]) * by - (zs[2] - zs[0]) * ay) / det;
    f.gy = ((zs[2] - zs[0]) * ax - (zs[1] - zs[0]) * bx) / det;
    f.x0 = xs[0];
    f.y0 = ys[0];
    f.z0 = zs[0];
    f.minX = std::min({xs[0], xs[1], xs[2]});
    f.maxX = std::max({xs[0], xs[1], xs[2]});
    f.minY = std::min({ys[0], ys[1], ys[2]});
    f.maxY = std::max({ys[0], ys[1], ys[2]});
    int rights = 0, lefts = 0;
    f.flatY = f.flatRun = 0.0;
    for (int e = 0; e < 3; ++e)
    {
        const int b = (e + 1) % 3;
        const double dy = ys[b] - ys[e];
        if (dy == 0.0)
        {
            f.flatY = ys[e];
            f.flatRun = xs[b] - xs[e];
            continue;
        }
        double* edge = dy > 0.0 ? f.right[rights++] : f.left[lefts++];
        edge[0] = xs[e];
        edge[1] = ys[e];
        edge[2] = (xs[b] - xs[e]) / dy;
    }
    for (; rights < 2; ++rights)
        f.right[rights][0] = 1e300, f.right[rights][1] = 0.0, f.right[rights][2] = 0.0;
    for (; lefts < 2; ++lefts)
        f.left[lefts][0] = -1e300, f.left[lefts][1] = 0.0, f.left[lefts][2] = 0.0;
    f.record = record;
    f.back = backFacing;
    if (!std::isfinite(f.gx) || !std::isfinite(f.gy) || !std::isfinite(f.z0))
        return false;
    gx = static_cast<float>(f.gx);
    gy = static_cast<float>(f.gy);
    mFaces.push_back(f);
    return true;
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
