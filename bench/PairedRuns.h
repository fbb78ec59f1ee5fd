#pragma once

// Serial and parallel runs of one workload measured in turn, so that both
// meet the same load from the rest of the machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace BenchSupport
{
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The best time of each mode (0 serial, 1 parallel) in seconds, and the
// median of the iterations' serial time over their parallel time: robust to
// load that comes and goes over the run.
struct PairedTimes
{
    double best[2] = {1e300, 1e300};
    double speedup = 0.0;
};

// `run(mode)` runs the workload once in a mode and answers false when it
// found a fault (and has told `state`). `settlingPairs` unmeasured pairs come
// first: runs here are markedly slower for the first half second or so, while
// the machine settles its memory. With `warmEach`, every measured run follows
// an unmeasured one of the same mode: a serial run right after a parallel one
// finds much of the data in other processors' caches, which a host that
// keeps to one mode does not see. Answers false when a run failed.
template <class Run>
bool MeasurePairs(benchmark::State& state, int settlingPairs, bool warmEach, Run run, PairedTimes& out)
{
    for (int i = 0; i < settlingPairs; ++i)
        for (int mode = 0; mode < 2; ++mode)
            if (!run(mode))
                return false;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        double pair[2] = {0.0, 0.0};
        for (int mode = 0; mode < 2; ++mode)
        {
            if (warmEach && !run(mode))
                return false;
            const auto start = std::chrono::steady_clock::now();
            if (!run(mode))
                return false;
            pair[mode] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            out.best[mode] = std::min(out.best[mode], pair[mode]);
        }
        ratios.push_back(pair[0] / pair[1]);
        state.SetIterationTime(pair[0] + pair[1]);
    }
    out.speedup = Median(ratios);
    return true;
}
} // namespace BenchSupport
