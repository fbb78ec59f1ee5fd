// The standard agent list's pass over a million geometry nodes of a BSP
// world, a tenth of them in view, against a pass of the draw agent alone
// over the same world, serially and in parallel, in one run. Items draw
// through a counting callback, so the figures are the pass's own cost.

#include <benchmark/benchmark.h>
#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/BSPWorld.h"
#include "core/GFXToolkit.h"
#include "core/GeometryNode.h"
#include "pipeline/Agent.h"
#include "pipeline/Pipeline.h"
#include "pipeline/TraversalState.h"
#include "platform/devices/DevCacheManager.h"
#include "platform/devices/Effect.h"
#include "platform/devices/EffectInstance.h"
#include "platform/devices/RecordingDevice.h"
#include "platform/devices/RenderCamera.h"
#include "platform/devices/RenderItem.h"
#include "platform/devices/Sys.h"
#include "platform/objects/SharedMatrix.h"
#include "platform/objects/UString.h"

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

// The recording device without its log of the command-mode call that ends
// every traversal item.
class QuietRecordingDevice : public Devices::RecordingDevice
{
public:
    QuietRecordingDevice() : RecordingDevice(u"RecordingDevice", true, 1000, 100) {}
    void CommandMode(int) override {}
};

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
        device = new QuietRecordingDevice();
        device->AddRef();
        dc = new Devices::ADrawContext(device);
        dc->AddRef();
        dc->ViewportSize(1000, 100);
        auto* view = new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
            {50.0f, 5.0f, -10.0f}, {50.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection = new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(100.0f, 10.0f, 1.0f, 200.0f, true));
        auto* camera = new Devices::ARenderCamera(view, projection);
        camera->AddRef();
        camera->Activate(*dc);
        camera->ReleaseRef();
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        Devices::EffectInstance* instance = effect ? effect->NewInstance() : nullptr;
        world = new BSPWorld();
        world->AddRef();
        for (int i = 0, made = 0; made < kNodes; ++i)
        {
            int x = 0, y = 0, z = 0;
            for (int bit = 0; bit < 7; ++bit)
            {
                x |= ((i >> (3 * bit)) & 1) << bit;
                y |= ((i >> (3 * bit + 1)) & 1) << bit;
                z |= ((i >> (3 * bit + 2)) & 1) << bit;
            }
            if (x >= 100 || y >= 100 || z >= 100)
                continue;
            ++made;
            auto* node = new GeometryNode();
            node->RenderItem(new Devices::RenderItem(instance, nullptr, &CountDraw));
            // Cells a little under one unit, so that the view's edge at
            // y = 10 falls between them.
            Objects::SBox3 box(vec3<double>{x + 0.1, y + 0.1, z + 0.1},
                               vec3<double>{x + 0.6, y + 0.6, z + 0.6});
            node->WorldBox(box);
            world->Add(node);
        }
    }
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

struct Figures
{
    double ms = 0.0;
    long draws = 0;
};
Figures gCulledSerial, gCulledParallel, gBaselineSerial, gBaselineParallel;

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

void RunPasses(benchmark::State& state, const char16_t* names, bool parallel, Figures& out)
{
    Scene& scene = TheScene();
    APipeline pipeline;
    pipeline.Agents(MakeList(names));
    pipeline.MultiThreaded(parallel);
    auto pass = [&]
    {
        for (long& d : gDraws)
            d = 0;
        pipeline.Run(
            *scene.dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            scene.world);
        long drawn = 0;
        for (long d : gDraws)
            drawn += d;
        return drawn;
    };
    // The first pass splits the tree's cells and warms the pools.
    out.draws = pass();
    double best = 1e300;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const long draws = pass();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (draws != out.draws)
        {
            state.SkipWithError("passes drew different numbers of items");
            return;
        }
        best = std::min(best, ms);
        state.SetIterationTime(ms * 1e-3);
    }
    out.ms = best;
    state.counters["items_drawn"] = double(out.draws);
    state.counters["threads"] = parallel ? Devices::Sys::MaxPipelineThreads() : 1;
}

void BM_CulledSerial(benchmark::State& s)
{
    RunPasses(s, kStandardList, false, gCulledSerial);
}
void BM_CulledParallel(benchmark::State& s)
{
    RunPasses(s, kStandardList, true, gCulledParallel);
}
void BM_DrawAgentOnlySerial(benchmark::State& s)
{
    RunPasses(s, u"DrawAgent", false, gBaselineSerial);
}
void BM_DrawAgentOnlyParallel(benchmark::State& s)
{
    RunPasses(s, u"DrawAgent", true, gBaselineParallel);
}

BENCHMARK(BM_CulledSerial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CulledParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DrawAgentOnlySerial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DrawAgentOnlyParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gCulledSerial.ms > 0.0 && gCulledParallel.ms > 0.0 && gBaselineSerial.ms > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gCulledSerial.ms / gCulledParallel.ms;
        std::printf("standard agent list over %d nodes, %ld in view:\n", kNodes, gCulledSerial.draws);
        std::printf("  culled pass, serial     %.1f ms (target < 70)\n", gCulledSerial.ms);
        std::printf("  culled pass, parallel   %.1f ms on %d threads\n", gCulledParallel.ms, threads);
        std::printf("  speed-up %.2f = %.2f x threads (target >= 0.6 x threads)\n", speedup,
                    speedup / threads);
        std::printf("  draw agent alone over every node: serial %.1f ms, parallel %.1f ms\n",
                    gBaselineSerial.ms, gBaselineParallel.ms);
        std::printf("  culled serial / draw-agent-only serial = %.2f\n",
                    gCulledSerial.ms / gBaselineSerial.ms);
    }
    benchmark::Shutdown();
    return 0;
}
