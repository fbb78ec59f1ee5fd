// The image-based-lighting generator's processor filter (the 128 x 64 maps of
// dimension 0, eight exponents 1 to 128, a smooth 1024 x 512 source) against
// a full-sphere filter written here: the same direction table and point
// sampling, every table texel for every output texel, a plain oneTBB loop
// over output rows. Both run on 8 threads and on one. Targets on 8 threads:
// the generator's filter 1.25 times as fast as the parallel full-sphere one
// and 8 times as fast as the single-thread one, agreeing within 1e-4.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "bench/SameWork.h"
#include "renderers/ibl/IBLImageGeneratorFragment.h"
#include "renderers/ibl/RadianceFilter.h"

namespace
{
using namespace Vyx::Graphics;

constexpr int kWidth = 128, kHeight = 64, kExponents = 8;
constexpr int kSourceWidth = 1024, kSourceHeight = 512;
constexpr int kThreads = 8;

struct Setup
{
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
                const float theta = (float(y) + 0.5f) * 3.1415927f / float(kSourceHeight);
                const float phi = (float(x) + 0.5f) * 2 * 3.1415927f / float(kSourceWidth);
                float* t = source.data() + (size_t(y) * kSourceWidth + x) * 4;
                t[0] = 1.5f + std::cos(theta);
                t[1] = 1.0f + 0.5f * std::sin(phi) * std::sin(theta);
                t[2] = 0.75f + 0.25f * std::cos(2 * phi);
                t[3] = 1.0f;
            }
        Vyx::Objects::_ArrayList<float> list;
        IBLImageGeneratorFragment::CalcLogarithmicShininessValues(1, 128, kExponents, list);
        for (int i = 0; i < list.Count(); ++i)
            exponents.push_back(list[i]);
    }
};

const Setup& Data()
{
    static const Setup setup;
    return setup;
}

void Generator(std::vector<float>& out, int threads)
{
    const Setup& s = Data();
    out.assign(size_t(kExponents) * kWidth * kHeight * 4, 0.0f);
    const RadianceImage image{s.source.data(), kSourceWidth, kSourceHeight};
    for (int i = 0; i < kExponents; ++i)
        FilterRadiance(image, s.table.data(), kWidth, kHeight, i, s.exponents[size_t(i)], false, out.data(), threads);
}

// Every table texel weighs in for every output texel.
void FullSphere(std::vector<float>& out, int threads)
{
    const Setup& s = Data();
    out.assign(size_t(kExponents) * kWidth * kHeight * 4, 0.0f);
    tbb::task_arena arena(threads);
    arena.execute(
        [&]
        {
            for (int i = 0; i < kExponents; ++i)
            {
                const float e = s.exponents[size_t(i)];
                tbb::parallel_for(tbb::blocked_range<int>(0, kHeight), [&](const tbb::blocked_range<int>& rows)
                {
                    for (int y = rows.begin(); y != rows.end(); ++y)
                        for (int x = 0; x < kWidth; ++x)
                        {
                            const float* d = s.table.data() + (size_t(y) * kWidth + x) * 4;
                            float sr = 0, sg = 0, sb = 0, sw = 0;
                            for (int r = 0; r < kHeight; ++r)
                            {
                                const float* sourceRow =
                                    s.source.data() + size_t((r * kSourceHeight) / kHeight) * kSourceWidth * 4;
                                for (int c = 0; c < kWidth; ++c)
                                {
                                    const float* t = s.table.data() + (size_t(r) * kWidth + c) * 4;
                                    const float dot = d[0] * t[0] + d[1] * t[1] + d[2] * t[2];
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
                            float* o = out.data() + ((size_t(i) * kHeight + y) * kWidth + x) * 4;
                            o[0] = sr / sw, o[1] = sg / sw, o[2] = sb / sw, o[3] = 1.0f;
                        }
                });
            }
        });
}

struct Timing
{
    double ms = 0;
    std::vector<float> result;
};
Timing gGenerator[2], gReference[2]; // [0] one thread, [1] eight

template <class F> void Measure(benchmark::State& state, F run, Timing& timing, int threads)
{
    run(timing.result, threads); // warm-up
    double best = 1e300;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        run(timing.result, threads);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    timing.ms = best * 1000.0;
}

void BM_GeneratorFilter(benchmark::State& state)
{
    const int mode = int(state.range(0));
    Measure(state, Generator, gGenerator[mode], mode ? kThreads : 1);
}

void BM_FullSphereFilter(benchmark::State& state)
{
    const int mode = int(state.range(0));
    Measure(state, FullSphere, gReference[mode], mode ? kThreads : 1);
}
} // namespace

BENCHMARK(BM_GeneratorFilter)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FullSphereFilter)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    int status = 0;
    if (gGenerator[1].ms > 0 && gReference[1].ms > 0 && gReference[0].ms > 0)
    {
        // The same maps: every value within 1e-4 of the full sphere's, relative.
        double worst = 0;
        const std::vector<float>& a = gGenerator[1].result;
        const std::vector<float>& b = gReference[1].result;
        const bool sized = a.size() == b.size() && !a.empty();
        for (size_t i = 0; sized && i < a.size(); ++i)
            worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])) / std::max(1e-6, std::fabs(double(b[i]))));
        BenchSupport::SameWork::Check("processor filter against the full sphere", sized && worst <= 1e-4,
                                      "%zu values, largest relative difference %.2e (limit 1e-4)", a.size(), worst);
        std::printf("image-based-lighting processor filter, %d x %d maps, %d exponents, %d x %d source:\n", kWidth,
                    kHeight, kExponents, kSourceWidth, kSourceHeight);
        std::printf("  generator filter: %.1f ms on %d threads, %.1f ms on one\n", gGenerator[1].ms, kThreads,
                    gGenerator[0].ms);
        std::printf("  full-sphere filter: %.1f ms on %d threads, %.1f ms on one\n", gReference[1].ms, kThreads,
                    gReference[0].ms);
        std::printf("  ratio against the parallel full sphere %.2f (target >= 1.25)\n",
                    gReference[1].ms / gGenerator[1].ms);
        std::printf("  ratio against the single-thread full sphere %.2f (target >= 8)\n",
                    gReference[0].ms / gGenerator[1].ms);
        status = BenchSupport::SameWork::Report();
    }
    return status;
}
