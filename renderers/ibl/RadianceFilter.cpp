/*
 * Blurs a latitude-longitude environment with a cosine-power lobe and, separately, converts floats
 * to 16-bit halves through tables. BuildDirectionTable has to fill the table first; FilterRadiance
 * then derives the cone from the exponent and runs RadianceFilter over the output rows with TBB.
 * The tasks share source and table for reading and write separate output rows, so they need no
 * lock. HalfFromFloat relies on the tables that BuildHalfTables fills.
 */
#include "renderers/ibl/RadianceFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace Vyx
{
namespace Graphics
{
namespace
{
constexpr float kPi = 3.1415927f;

// The arena's work: one task of a task group runs the loop over the rows;
// the group is waited for inside the arena.
struct ArenaFunctor
{
    struct TaskGroupFunctor
    {
        const RadianceFilter& filter;
        void operator()() const
        {
            // Grain size 1 allows splitting down to single rows, which matters because rows near
            // the poles scan much wider windows than those at the equator.
            tbb::parallel_for(tbb::blocked_range<int>(0, filter.height, 1), filter, tbb::auto_partitioner());
        }
    };
    const RadianceFilter& filter;
    tbb::task_group& group;
    // The call to run returns without waiting and the task holds only a reference, so the filter
    // must outlive the wait.
    void operator()() const { group.run(TaskGroupFunctor{filter}); }
};

struct TaskGroupWaitFunctor
{
    tbb::task_group& group;
    void operator()() const { group.wait(); }
};
} // namespace

void BuildDirectionTable(float* table, int width, int height, bool bottomUp)
{
    for (int y = 0; y < height; ++y)
    {
        const float theta = float(y) * kPi / float(height);
        // A band between two polar angles covers (cos a - cos b) * 2 pi, shared evenly by its
        // columns. With width 4 and height 2 each texel gets 2 pi / 4 = 1.571, and the table sums
        // to 4 pi.
        const float band = (std::cos(theta) - std::cos(theta + kPi / float(height))) * 2.0f * kPi / float(width);
        float* row = table + size_t(bottomUp ? height - 1 - y : y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x)
        {
            const float phi = float(x) * 2.0f * kPi / float(width);
            row[x * 4 + 0] = -std::sin(phi) * std::sin(theta);
            row[x * 4 + 1] = std::cos(theta);
            row[x * 4 + 2] = std::cos(phi) * std::sin(theta);
            row[x * 4 + 3] = band;
        }
    }
}

float ConeAngle(float exponent, int height)
{
    const float delta = static_cast<float>(3.14159265358979323846 / double(height));
    // For exponent 100 the power is 0.891 and the angle 0.471. The height must be at least 2, as
    // std::clamp needs its lower bound, pi / height, not to exceed the upper one.
    const float alpha = std::acos(std::pow(1e-5f, 1.0f / exponent));
    return std::clamp(alpha, delta, kPi / 2.0f);
}

void RadianceFilter::operator()(const tbb::blocked_range<int>& rows) const
{
    // The same expression as in ConeAngle, so a cone clamped to one row divides to exactly 1 and
    // the window still reaches the neighbouring rows.
    const float delta = static_cast<float>(3.14159265358979323846 / double(height));
    const int rowRadius = static_cast<int>(coneAngle / delta);
    const double c = std::sin(double(coneAngle));
    for (int y = rows.begin(); y != rows.end(); ++y)
    {
        const int to = flip ? height - 1 - y : y;
        const float theta = float(y) * delta;
        const float w1 = static_cast<float>(
            c * double(kPi) /
            (std::fabs(std::sin(double(std::clamp(theta - coneAngle, 0.0f, kPi)))) + 1e-6));
        const float w2 = static_cast<float>(
            c * double(kPi) /
            (std::fabs(std::sin(double(std::clamp(theta + coneAngle, 0.0f, kPi)))) + 1e-6));
        const float omega = std::clamp(std::max(w1, w2), 0.0f, 2.0f * kPi);
        // A column step is taken as pi / height, which fits tables twice as wide as high. With
        // height 64 and cone 0.471 the row at the equator gets omega 1.599, radius 16 and 33
        // columns; row 0 gets 2 pi and radius 64.
        const int columnRadius = std::min(static_cast<int>(omega * 0.5f / delta), height);
        // At full radius both ends of the window fall on the same column, so one is dropped to
        // avoid counting it twice.
        const int columns = columnRadius == height ? 2 * columnRadius : 2 * columnRadius + 1;
        const int r0 = std::max(y - rowRadius, 0);
        const int r1 = std::min(y + rowRadius, height - 1);
        const float* centreRow = directions + size_t(y) * size_t(width) * 4;
        float* out = output + (size_t(slice) * size_t(height) + size_t(to)) * size_t(width) * 4;
        for (int x = 0; x < width; ++x)
        {
            const float* d = centreRow + size_t(x) * 4;
            const float dx = d[0], dy = d[1], dz = d[2];
            float sr = 0, sg = 0, sb = 0, sw = 0;
            for (int r = r0; r <= r1; ++r)
            {
                const float* tableRow = directions + size_t(r) * size_t(width) * 4;
                const float* sourceRow =
                    source.texels + size_t((r * source.height) / height) * size_t(source.width) * 4;
                int column = x - columnRadius;
                // Longitude wraps: with width 128, x = 2 and radius 16 the walk starts at 114,
                // runs to 127 and goes on from 0 to 18.
                if (column < 0)
                    column += width;
                for (int k = 0; k < columns; ++k, ++column)
                {
                    if (column >= width)
                        column -= width;
                    const float* t = tableRow + size_t(column) * 4;
                    const float dot = dx * t[0] + dy * t[1] + dz * t[2];
                    // The negated test also skips NaN, and pow gets no negative base.
                    if (!(dot > 0.0f))
                        continue;
                    // The solid angle keeps the many small texels near a pole from outweighing
                    // those at the equator.
                    const float p = std::pow(dot, exponent) * t[3];
                    const float* l = sourceRow + size_t((column * source.width) / width) * 4;
                    sr += p * l[0];
                    sg += p * l[1];
                    sb += p * l[2];
                    sw += p;
                }
            }
            // The centre texel is in its own window: the weight sum is positive.
            out[x * 4 + 0] = sr / sw;
            out[x * 4 + 1] = sg / sw;
            out[x * 4 + 2] = sb / sw;
            out[x * 4 + 3] = 1.0f;
        }
    }
}

void FilterRadiance(const RadianceImage& source, const float* directions, int width, int height, int slice,
                    float exponent, bool flip, float* output, int threads)
{
    const RadianceFilter filter{height,      width,  width > 0 ? source.width / width : 1,
                                slice,       flip,   exponent,
                                ConeAngle(exponent, height), source, directions,
                                output};
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic, 1);
    tbb::task_group group;
    arena.execute(ArenaFunctor{filter, group});
    // Waiting inside the same arena keeps the calling thread's help within the arena's thread
    // limit.
    arena.execute(TaskGroupWaitFunctor{group});
    arena.terminate();
}

void BuildHalfTables(uint16_t base[512], uint8_t shift[512])
{
    for (int e = 0; e < 256; ++e)
    {
        const int u = e - 127;
        uint16_t b;
        uint8_t s;
        // Shift 24 clears the whole 23-bit mantissa, for zero and for infinity alike. Between
        // them, u = -15 gives the subnormal base 0x0200 with shift 14, and u = 0 the normal base
        // 0x3C00 with shift 13. The last case keeps the top mantissa bits, which tell NaN from
        // infinity.
        if (u < -24)
            b = 0x0000, s = 24;
        else if (u < -14)
            b = static_cast<uint16_t>(0x0400 >> (-u - 14)), s = static_cast<uint8_t>(-u - 1);
        else if (u <= 15)
            b = static_cast<uint16_t>((u + 15) << 10), s = 13;
        else if (u < 128)
            b = 0x7C00, s = 24;
        else
            b = 0x7C00, s = 13;
        base[e] = b;
        base[e + 256] = static_cast<uint16_t>(b | 0x8000);
        shift[e] = s;
        shift[e + 256] = s;
    }
}

uint16_t HalfFromFloat(const uint16_t base[512], const uint8_t shift[512], float value)
{
    // NaN fails the comparison and passes through unclamped.
    const float clamped = value > 65504.0f ? 65504.0f : value;
    uint32_t v;
    std::memcpy(&v, &clamped, 4);
    const uint32_t i = v >> 23;
    // For 1.5 the index is 127 and the result 0x3C00 + (0x400000 >> 13) = 0x3E00.
    return static_cast<uint16_t>(base[i] + ((v & 0x7FFFFF) >> shift[i]));
}
} // namespace Graphics
} // namespace Vyx
