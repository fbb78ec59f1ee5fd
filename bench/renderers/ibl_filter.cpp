// The image-based-lighting generator's processor filter (the 128 x 64 maps of
// dimension 0, eight exponents 1 to 128, a smooth 1024 x 512 source) against
// a full-sphere filter written here: the same direction table and point
// sampling, every table texel for every output texel, a plain oneTBB loop
// over output rows. The two run in turn at equal threads, on 8 and on one;
// the figure of each is the median of the paired runs' ratios, the full
// sphere's time over the generator's. Target on 8 threads: the generator's
// filter 1.25 times as fast as the full-sphere one, agreeing within 1e-4 at
// each thread count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "renderers/ibl/IBLImageGeneratorFragment.h"
#include "renderers/ibl/RadianceFilter.h"

namespace
{
using namespace Vyx::Graphics;

// Both filters and the comparison in main take their sizes from these. The source is exactly eight
// times the table in each direction (1024 / 128 and 512 / 64), so the point sampling in FullSphere
// lands on whole texels at an even step.
constexpr int kWidth = 128, kHeight = 64, kExponents = 8;
constexpr int kSourceWidth = 1024, kSourceHeight = 512;
constexpr int kThreads = 8;

// The input shared by both filters. It is filled once by the constructor and only read afterwards,
// so the worker threads can use it without a lock.
struct Setup
{
    // Four floats a texel in each. In the table the first three are the direction and the fourth
    // is the texel's weight in the sum, as FullSphere uses them; in the source they are red,
    // green, blue and a constant 1.
    std::vector<float> table, source;
    std::vector<float> exponents;
    Setup()
    {
        table.resize(size_t(kWidth) * kHeight * 4);
        BuildDirectionTable(table.data(), kWidth, kHeight, false);
        source.resize(size_t(kSourceWidth) * kSourceHeight * 4);
        for (int y = 0; y < kSourceHeight; ++y)
            for (int x = 0; x < kSourceWidth; ++x)
            {
                // The half-texel shift takes the angles at texel centres: theta runs from pi/1024
                // in the first row to just short of pi in the last, so no row sits exactly on a
                // pole.
                const float theta = (float(y) + 0.5f) * 3.1415927f / float(kSourceHeight);
                const float phi = (float(x) + 0.5f) * 2 * 3.1415927f / float(kSourceWidth);
                float* t = source.data() + (size_t(y) * kSourceWidth + x) * 4;
                // The channels stay within 0.5 to 2.5, 0.5 to 1.5 and 0.5 to 1. A weighted mean of
                // them stays in the same range, so the relative difference taken in main never
                // divides by a value near zero.
                t[0] = 1.5f + std::cos(theta);
                t[1] = 1.0f + 0.5f * std::sin(phi) * std::sin(theta);
                t[2] = 0.75f + 0.25f * std::cos(2 * phi);
                t[3] = 1.0f;
            }
        Vyx::Objects::_ArrayList<float> list;
        // The loops of both filters index exponents from 0 to kExponents - 1, so the list has to
        // come back with at least eight entries.
        IBLImageGeneratorFragment::CalcLogarithmicShininessValues(1, 128, kExponents, list);
        for (int i = 0; i < list.Count(); ++i)
            exponents.push_back(list[i]);
    }
};

const Setup& Data()
{
    // Built on the first call, by whichever filter gets here first. The language makes this
    // initialisation happen once, even with several threads calling.
    static const Setup setup;
    return setup;
}

void Generator(std::vector<float>& out, int threads)
{
    const Setup& s = Data();
    out.assign(size_t(kExponents) * kWidth * kHeight * 4, 0.0f);
    const RadianceImage image{s.source.data(), kSourceWidth, kSourceHeight};
    // One call for each exponent, all with the start of the same buffer; the index i tells the
    // maps apart. They must end up in the order FullSphere writes, because main compares the two
    // buffers value by value.
    for (int i = 0; i < kExponents; ++i)
        FilterRadiance(image, s.table.data(), kWidth, kHeight, i, s.exponents[size_t(i)], false, out.data(), threads);
}

// Every table texel weighs in for every output texel.
void FullSphere(std::vector<float>& out, int threads)
{
    const Setup& s = Data();
    out.assign(size_t(kExponents) * kWidth * kHeight * 4, 0.0f);
    // The arena caps the concurrency, the calling thread included, so with threads at 1 the loop
    // runs on the caller alone.
    tbb::task_arena arena(threads);
    arena.execute(
        [&]
        {
            for (int i = 0; i < kExponents; ++i)
            {
                const float e = s.exponents[size_t(i)];
                // Each output row is written by one task only, and the sums are local to a texel,
                // so no locking is needed. The call returns when all rows are done, so the
                // exponents follow one another.
                tbb::parallel_for(tbb::blocked_range<int>(0, kHeight), [&](const tbb::blocked_range<int>& rows)
                {
                    for (int y = rows.begin(); y != rows.end(); ++y)
                        for (int x = 0; x < kWidth; ++x)
                        {
                            const float* d = s.table.data() + (size_t(y) * kWidth + x) * 4;
                            float sr = 0, sg = 0, sb = 0, sw = 0;
                            for (int r = 0; r < kHeight; ++r)
                            {
                                // Picks one source row for each table row without averaging: r =
                                // 63 gives 63 * 512 / 64 = 504. Columns go the same way below, c =
                                // 127 giving 1016.
                                const float* sourceRow =
                                    s.source.data() + size_t((r * kSourceHeight) / kHeight) * kSourceWidth * 4;
                                for (int c = 0; c < kWidth; ++c)
                                {
                                    const float* t = s.table.data() + (size_t(r) * kWidth + c) * 4;
                                    const float dot = d[0] * t[0] + d[1] * t[1] + d[2] * t[2];
                                    // Drops directions on the far side of the output direction. It
                                    // also keeps std::pow from a negative base, which gives NaN
                                    // for a fractional exponent.
                                    if (!(dot > 0.0f))
                                        continue;
                                    const float p = std::pow(dot, e) * t[3];
                                    const float* l = sourceRow + size_t((c * kSourceWidth) / kWidth) * 4;
                                    sr += p * l[0];
                                    sg += p * l[1];
                                    sb += p * l[2];
                                    sw += p;
                                }
                            }
                            // Maps lie one after another, each row by row: i = 1, y = 2, x = 3
                            // gives ((64 + 2) * 128 + 3) * 4 = 33804.
                            float* o = out.data() + ((size_t(i) * kHeight + y) * kWidth + x) * 4;
                            // Dividing by the summed weights makes this a mean, so a source of one
                            // colour would come back as that colour for every exponent.
                            o[0] = sr / sw, o[1] = sg / sw, o[2] = sb / sw, o[3] = 1.0f;
                        }
                });
            }
        });
}

// Per thread count ([0] one thread, [1] eight): the paired times (mode 0 the
// full sphere, 1 the generator) and the maps each gave.
struct Figures
{
    BenchSupport::PairedTimes times;
    std::vector<float> generator, reference;
    bool measured = false;
};
Figures gFigures[2];

// The maps are written into gFigures rather than into locals, so those of the last run outlive the
// benchmark and main can compare them.
void BM_FilterPairs(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const int threads = mode ? kThreads : 1;
    Figures& f = gFigures[mode];
    auto run = [&](int side)
    {
        if (side == 0)
            FullSphere(f.reference, threads);
        else
            Generator(f.generator, threads);
        return true;
    };
    f.measured = BenchSupport::MeasurePairs(state, 1, false, run, f.times);
    state.counters["ratio"] = f.times.speedup;
}
} // namespace

// Eight threads are measured first, then one. The fixed count keeps the library from choosing its
// own number of iterations.
BENCHMARK(BM_FilterPairs)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bool any = false;
    for (int mode : {1, 0})
    {
        const Figures& f = gFigures[mode];
        if (!f.measured)
            continue;
        any = true;
        const int threads = mode ? kThreads : 1;
        // The same maps: every value within 1e-4 of the full sphere's, relative.
        double worst = 0;
        const std::vector<float>& a = f.generator;
        const std::vector<float>& b = f.reference;
        // Guards the loop below: b is indexed by a's length, and two empty buffers must not pass
        // as agreement.
        const bool sized = a.size() == b.size() && !a.empty();
        for (size_t i = 0; sized && i < a.size(); ++i)
            worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])) / std::max(1e-6, std::fabs(double(b[i]))));
        char comparison[96];
        std::snprintf(comparison, sizeof comparison, "processor filter against the full sphere on %d thread%s",
                      threads, threads > 1 ? "s" : "");
        BenchSupport::SameWork::Check(comparison, sized && worst <= 1e-4,
                                      "%zu values, largest relative difference %.2e (limit 1e-4)", a.size(), worst);
    }
    if (any)
    {
        std::printf("image-based-lighting processor filter, %d x %d maps, %d exponents, %d x %d source "
                    "(best of each; ratio is the median of the paired runs, full sphere over generator):\n",
                    kWidth, kHeight, kExponents, kSourceWidth, kSourceHeight);
        for (int mode : {1, 0})
        {
            const Figures& f = gFigures[mode];
            if (!f.measured)
                continue;
            const int threads = mode ? kThreads : 1;
            // Times are held in seconds, hence the factor 1e3. Index 1 is the generator and 0 the
            // full sphere, matching the side passed to run.
            std::printf("  on %d thread%s: generator %.1f ms, full sphere %.1f ms, ratio %.2f%s\n", threads,
                        threads > 1 ? "s" : "", f.times.best[1] * 1e3, f.times.best[0] * 1e3, f.times.speedup,
                        mode ? " (target >= 1.25)" : "");
        }
    }
    return BenchSupport::SameWork::Report();
}
