// The standard agent list's pass over a million geometry nodes of a BSP
// world, a tenth of them in view, against a pass of the draw agent alone
// over the same world, serially and in parallel, in one run. Items draw
// through a counting callback, so the figures are the pass's own cost.

#include <benchmark/benchmark.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

#include "bench/GridScenes.h"
#include "bench/PairedRuns.h"
#include "platform/objects/model/AutoPtr.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr int kNodes = 1000000;
const char16_t* kStandardList = u"DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
                                u"SwapAgent,TextureAgent,TextAgent,DrawAgent";

// Per-thread counts of drawn items, summed after a pass.
tbb::enumerable_thread_specific<long> gDraws(0);
void CountDraw(Devices::ADrawContext&, const Devices::EffectInstance&)
{
    ++gDraws.local();
}

// A million nodes on a 100 x 100 x 100 grid (made in Morton order, as the
// parts of an assembly usually lie), seen by an orthographic camera along z
// that frames x 0 to 100 and y 0 to 10: a tenth of the grid.
struct Scene
{
    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* dc = nullptr;
    BSPWorld* world = nullptr;

    Scene()
    {
        GFXToolkit::Initialize();
        device = Objects::MakeShared<BenchSupport::QuietRecordingDevice>(1000, 100).Detach();
        dc = Objects::MakeShared<Devices::ADrawContext>(device).Detach();
        dc->ViewportSize(1000, 100);
        auto* view = new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
            {50.0f, 5.0f, -10.0f}, {50.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection = new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(100.0f, 10.0f, 1.0f, 200.0f, true));
        Objects::AutoPtr<Devices::ARenderCamera> camera =
            Objects::MakeShared<Devices::ARenderCamera>(view, projection);
        camera->Activate(*dc);
        camera = nullptr;
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        Devices::EffectInstance* instance = effect ? effect->NewInstance() : nullptr;
        world = Objects::MakeShared<BSPWorld>().Detach();
        BenchSupport::ForEachGridCell(100, kNodes,
                                      [&](int x, int y, int z)
                                      {
                                          auto* node = new GeometryNode();
                                          node->RenderItem(
                                              new Devices::RenderItem(instance, nullptr, &CountDraw));
                                          // Cells a little under one unit, so that the view's edge at
                                          // y = 10 falls between them.
                                          Objects::SBox3 box(vec3<double>{x + 0.1, y + 0.1, z + 0.1},
                                                             vec3<double>{x + 0.6, y + 0.6, z + 0.6});
                                          node->WorldBox(box);
                                          world->Add(node);
                                      });
    }
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

// Unmeasured serial and parallel passes before the measured ones.
constexpr int kSettlingPairs = 20;

struct Figures
{
    double ms = 0.0;
    long draws = 0;
    // The median of the iterations' serial over parallel times (kept in the
    // parallel figures).
    double speedup = 0.0;
};
Figures gCulledSerial, gCulledParallel, gBaselineSerial, gBaselineParallel;
// The culled pass again, its parallel passes held to the processors of the
// machines the target is stated for.
constexpr int kTargetProcessors = 8;
Figures gCulledSerial8, gCulledParallel8;

ListOfAgents* MakeList(const char16_t* names)
{
    auto* list = new ListOfAgents();
    std::u16string all(names);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find(u',', start);
        if (end == std::u16string::npos)
            end = all.size();
        list->AddAgent(Objects::Intern(all.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return list;
}

// Runs serial and parallel passes of one agent list in turn, so that both
// meet the same load from the rest of the machine, and keeps the best time of
// each.
// With `arenaThreads`, parallel passes run in an arena of that many threads.
void RunPair(benchmark::State& state, const char16_t* names, Figures& serial, Figures& parallel,
             int arenaThreads = 0)
{
    Scene& scene = TheScene();
    APipeline pipelines[2];
    Figures* out[2] = {&serial, &parallel};
    for (int i = 0; i < 2; ++i)
    {
        pipelines[i].Agents(MakeList(names));
        pipelines[i].MultiThreaded(i == 1);
    }
    std::unique_ptr<tbb::task_arena> arena;
    if (arenaThreads > 0)
        arena = std::make_unique<tbb::task_arena>(arenaThreads);
    auto pass = [&](APipeline& pipeline)
    {
        for (long& d : gDraws)
            d = 0;
        auto run = [&]
        {
            pipeline.Run(*scene.dc,
                         TraversalState::NewTraversalState(
                             static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                         scene.world);
        };
        if (arena && &pipeline == &pipelines[1])
            arena->execute(run);
        else
            run();
        long drawn = 0;
        for (long d : gDraws)
            drawn += d;
        return drawn;
    };
    // The first passes split the tree's cells and warm the pools; both modes
    // must draw the same items.
    serial.draws = pass(pipelines[0]);
    parallel.draws = pass(pipelines[1]);
    if (serial.draws != parallel.draws)
    {
        state.SkipWithError("serial and parallel passes drew different numbers of items");
        return;
    }
    BenchSupport::PairedTimes times;
    if (!BenchSupport::MeasurePairs(
            state, kSettlingPairs, true,
            [&](int mode)
            {
                if (pass(pipelines[mode]) == out[mode]->draws)
                    return true;
                state.SkipWithError("passes drew different numbers of items");
                return false;
            },
            times))
        return;
    serial.ms = times.best[0] * 1e3;
    parallel.ms = times.best[1] * 1e3;
    parallel.speedup = times.speedup;
    state.counters["speedup"] = parallel.speedup;
    state.counters["items_drawn"] = double(serial.draws);
    state.counters["serial_ms"] = serial.ms;
    state.counters["parallel_ms"] = parallel.ms;
    state.counters["threads"] = arenaThreads > 0 ? arenaThreads : Devices::Sys::MaxPipelineThreads();
}

void BM_Culled(benchmark::State& s)
{
    RunPair(s, kStandardList, gCulledSerial, gCulledParallel);
}
void BM_DrawAgentOnly(benchmark::State& s)
{
    RunPair(s, u"DrawAgent", gBaselineSerial, gBaselineParallel);
}

void BM_CulledOnTargetProcessors(benchmark::State& s)
{
    if (Devices::Sys::MaxPipelineThreads() <= kTargetProcessors)
    {
        s.SkipWithError("no more processors than the target's: the culled pass above is the figure");
        return;
    }
    RunPair(s, kStandardList, gCulledSerial8, gCulledParallel8, kTargetProcessors);
}

// What this machine's processors deliver together, as a reference for the
// passes' speed-ups on shared or virtual machines: the same work done by one
// thread, then spread over every thread in small shares, as a pass spreads.
// The compute work keeps to registers; the memory work reads one word of
// every cache line of a buffer far larger than the caches.
double gComputeSpeedup = 0.0, gMemorySpeedup = 0.0;
constexpr int kSharesPerThread = 16;

uint64_t ComputeShare(uint64_t seed)
{
    uint64_t a = seed, b = seed * 3 + 1, c = 7;
    for (int i = 0; i < 1500000; ++i)
    {
        a = a * 6364136223846793005ull + b;
        b ^= a >> 13;
        c += (a * b) >> 7;
        c ^= c << 3;
    }
    return a ^ b ^ c;
}

// `share(k)` does share k of `shares` and answers a sum that keeps it from
// being optimized away.
template <class Share>
void RunMachineReference(benchmark::State& state, int shares, Share share, double& speedup)
{
    std::vector<uint64_t> sums(size_t(shares), 0);
    BenchSupport::PairedTimes times;
    BenchSupport::MeasurePairs(
        state, 1, false,
        [&](int mode)
        {
            if (mode == 0)
                for (int k = 0; k < shares; ++k)
                    sums[size_t(k)] += share(k);
            else
                tbb::parallel_for(0, shares, [&](int k) { sums[size_t(k)] += share(k); });
            return true;
        },
        times);
    uint64_t all = 0;
    for (uint64_t v : sums)
        all += v;
    benchmark::DoNotOptimize(all);
    speedup = times.speedup;
    state.counters["speedup"] = speedup;
    state.counters["threads"] = Devices::Sys::MaxPipelineThreads();
}

void BM_MachineCompute(benchmark::State& state)
{
    const int shares = Devices::Sys::MaxPipelineThreads() * kSharesPerThread;
    RunMachineReference(
        state, shares, [](int k) { return ComputeShare(uint64_t(k) + 1); }, gComputeSpeedup);
}

void BM_MachineMemory(benchmark::State& state)
{
    // 64 MB for every thread.
    const int threads = Devices::Sys::MaxPipelineThreads();
    const int shares = threads * kSharesPerThread;
    const size_t perShare = (size_t(64) << 20) / kSharesPerThread / sizeof(uint64_t);
    std::vector<uint64_t> buffer(perShare * size_t(shares), 1);
    RunMachineReference(
        state, shares,
        [&](int k)
        {
            const uint64_t* b = buffer.data() + perShare * size_t(k);
            uint64_t sum = 0;
            for (size_t i = 0; i < perShare; i += 64 / sizeof(uint64_t))
                sum += b[i];
            return sum;
        },
        gMemorySpeedup);
}

BENCHMARK(BM_Culled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CulledOnTargetProcessors)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DrawAgentOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MachineCompute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MachineMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gCulledSerial.ms > 0.0 && gCulledParallel.ms > 0.0 && gBaselineSerial.ms > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gCulledParallel.speedup;
        std::printf("standard agent list over %d nodes, %ld in view:\n", kNodes, gCulledSerial.draws);
        std::printf("  culled pass, serial     %.1f ms (target < 70)\n", gCulledSerial.ms);
        std::printf("  culled pass, parallel   %.1f ms on %d threads\n", gCulledParallel.ms, threads);
        std::printf("  speed-up %.2f = %.2f x threads, median of paired passes (target >= 0.6 x threads)\n",
                    speedup, speedup / threads);
        const double bestRatio = gCulledSerial.ms / gCulledParallel.ms;
        std::printf("  best serial over best parallel %.2f = %.2f x threads\n", bestRatio,
                    bestRatio / threads);
        std::printf("  draw agent alone over every node: serial %.1f ms, parallel %.1f ms\n",
                    gBaselineSerial.ms, gBaselineParallel.ms);
        std::printf("  culled serial / draw-agent-only serial = %.2f\n",
                    gCulledSerial.ms / gBaselineSerial.ms);
    }
    if (gCulledSerial8.ms > 0.0 && gCulledParallel8.ms > 0.0)
    {
        const double bestRatio = gCulledSerial8.ms / gCulledParallel8.ms;
        std::printf("culled pass with parallel passes on %d threads: serial %.1f ms, parallel %.1f ms\n",
                    kTargetProcessors, gCulledSerial8.ms, gCulledParallel8.ms);
        std::printf("  speed-up %.2f = %.2f x threads, median of paired passes; best over best %.2f = %.2f x "
                    "threads\n",
                    gCulledParallel8.speedup, gCulledParallel8.speedup / kTargetProcessors, bestRatio,
                    bestRatio / kTargetProcessors);
    }
    if (gComputeSpeedup > 0.0 && gMemorySpeedup > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        std::printf("this machine on %d threads: compute-bound work %.2f = %.2f x threads, memory-bound "
                    "reading %.2f = %.2f x threads\n",
                    threads, gComputeSpeedup, gComputeSpeedup / threads, gMemorySpeedup,
                    gMemorySpeedup / threads);
        // Above 1 x threads the single thread ran on a processor that the
        // host slowed down, and every serial figure of the run with it.
        if (gCulledParallel.speedup > 0.0)
            std::printf("  the culled pass's speed-up (median) is %.2f of the compute-bound one and %.2f of "
                        "the memory-bound one\n",
                        gCulledParallel.speedup / gComputeSpeedup, gCulledParallel.speedup / gMemorySpeedup);
    }
    benchmark::Shutdown();
    return 0;
}
