// 100,000 boxes (12 triangles, their own buffers and a translation each, four
// shared effect instances) in a LOD-consolidated world: the draws per frame
// and the frame time of the merged view (scene filter 1) and of the nodes as
// added (filter 0) on the recording and the OpenGL-core device, the time of
// the frame that merges the cells, and, with background consolidation, the
// frames until the merged bins are drawn. Baseline in the same run: the same
// boxes through osgUtil::Optimizer with MERGE_GEOMETRY.
//
// The instructions of adding plus the consolidating frame's splits and
// merges alone: valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='Vyx::Graphics::AWorld::Add(*'
// --toggle-collect='Vyx::Graphics::LODConsolidationCell::GetIterator(*'
// --toggle-collect='Vyx::Graphics::LODConsolidationNode::RealizeNode(*'
// bench_lod_consolidated_world --benchmark_filter=BM_RecordingDevice

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/GridScenes.h"
#include "bench/consolidation/BoxMergeScene.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/nodes/GeometryNode.h"
#include "library/GFXToolkit.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace BoxMergeScene;

namespace
{
// Holds the world for one benchmark, which must set `world` to null before GFXToolkit::Shutdown,
// as the struct itself lives until the function returns.
struct Scene
{
    Objects::AutoPtr<LODConsolidatedWorld> world;
    double addSeconds = 0.0;
};

// Fills a world with the boxes and times the Add call alone: creating the nodes, their buffers and
// the pointer array happens before the clock starts. No frame is drawn here, so the cost of the
// first merged frame is left for the caller to measure.
Scene Build(Devices::AVirtualDevice* device, bool background)
{
    Scene scene;
    scene.world = new LODConsolidatedWorld();
    scene.world->ConsolidationOption()->EnableBackgroundConsolidation(background);
    std::vector<GeometryNode*> nodes = BoxNodes(device);
    // Converts pointer by pointer, because Add takes an array of ISpatialNode pointers and an
    // array of GeometryNode pointers cannot stand in for it.
    std::vector<Objects::ISpatialNode*> batch(nodes.begin(), nodes.end());
    const auto t0 = std::chrono::steady_clock::now();
    // One batch, as a host that has its nodes at hand adds them.
    scene.world->Add(batch.data(), static_cast<int>(batch.size()));
    // The clock is read before the references are released, so that loop does not count as adding.
    scene.addSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Gives back the one reference per node that BoxNodes handed over; from here on the world
    // keeps the nodes.
    for (GeometryNode* node : nodes)
        node->ReleaseRef();
    return scene;
}

} // namespace

// Filled by the benchmarks and printed by main once they have all run. Arrays are indexed by view:
// 0 the nodes as added, 1 the merged data. A benchmark that is filtered out or skipped leaves its
// defaults, which main uses to tell that it did not run.
struct Figures
{
    double add = 0;
    size_t draws[2] = {0, 0};
    double recordingMs[2] = {0, 0};
    double recordingMerge = 0;
    int leafCells = 0;
    double glMs[2] = {0, 0};
    double glMerge = 0;
    int backgroundFrames = 0;
    size_t backgroundDraws = 0;
    double osgSeconds = 0;
    size_t osgDrawables = 0;
    long long triangles[2] = {0, 0};
    // -1 means the optimizer has not run, as 0 could be a real, and failing, count.
    long long osgTriangles = -1;
} gFigures;

static void BM_RecordingDevice(benchmark::State& state)
{
    GFXToolkit::Initialize();
    Objects::AutoPtr<BenchSupport::QuietRecordingDevice> device =
        new BenchSupport::QuietRecordingDevice(256, 256);
    Scene scene = Build(device.Get(), false);
    gFigures.add = scene.addSeconds;
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
    {
        // The inner scope deletes both pipelines before APipeline::Terminate runs and before the
        // world and the draw context go.
        ViewPipelines views;
        // The first merged frame consolidates every cell.
        gFigures.recordingMerge = Frame(*device, *dc, *views.view[1], scene.world.Get());
        // Read after the merged frame, so that cells split during that frame are counted.
        gFigures.leafCells = scene.world->RootCell() ? scene.world->RootCell()->TotalLeafCellCount() : 0;
        TimeBothViews(
            state, *device, *dc, views, scene.world.Get(), gFigures.recordingMs,
            [&](int) { device->ClearLog(); },
            [&](int view)
            {
                // The log is cleared before each frame, so these are the figures of one frame;
                // later iterations overwrite them and the last one stays.
                gFigures.draws[view] = device->Draws().size();
                gFigures.triangles[view] = RecordedTriangles(*device);
            });
    }
    APipeline::Terminate();
    scene.world = nullptr;
    dc = nullptr;
    GFXToolkit::Shutdown();
}

// Counts the frames of the merged view, and the time they take, from the first frame after adding
// until the draws have fallen to 1000 or fewer.
static void BM_BackgroundConsolidation(benchmark::State& state)
{
    GFXToolkit::Initialize();
    Objects::AutoPtr<BenchSupport::QuietRecordingDevice> device =
        new BenchSupport::QuietRecordingDevice(256, 256);
    Scene scene = Build(device.Get(), true);
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
    {
        ViewPipelines views;
        APipeline* pipeline = views.view[1];
        for (auto _ : state)
        {
            // Frames go on while the tasks merge; the members are drawn one by
            // one until a cell's bins are ready.
            const auto start = std::chrono::steady_clock::now();
            // The body runs before the test, so a world whose bins were ready at once would still
            // report frame 1. The cap of 100000 frames ends the loop if the draws never fall; the
            // draw count printed by main then stays above 1000.
            int frames = 0;
            size_t draws = 0;
            do
            {
                device->ClearLog();
                Frame(*device, *dc, *pipeline, scene.world.Get());
                draws = device->Draws().size();
                ++frames;
            } while (draws > 1000 && frames < 100000);
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            gFigures.backgroundFrames = frames;
            gFigures.backgroundDraws = draws;
        }
    }
    APipeline::Terminate();
    scene.world = nullptr;
    dc = nullptr;
    GFXToolkit::Shutdown();
}

static void BM_OpenGLDevice(benchmark::State& state)
{
    GFXToolkit::Initialize();
    Objects::AutoPtr<Devices::VirtualDeviceGLCore> device = Devices::VirtualDeviceGLCore::Create(256, 256);
    if (!device)
    {
        // Leaves glMs at 0, so main omits the OpenGL line. Initialize has already run, hence the
        // Shutdown before this early return.
        state.SkipWithError("no headless OpenGL 4.5 core context");
        GFXToolkit::Shutdown();
        return;
    }
    Scene scene = Build(device.Get(), false);
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
    {
        ViewPipelines views;
        // Merging happens in this frame, and the next one draws the other view once, so neither
        // one-off cost falls into the frames timed below.
        gFigures.glMerge = Frame(*device, *dc, *views.view[1], scene.world.Get());
        Frame(*device, *dc, *views.view[0], scene.world.Get()); // uploads the boxes' own buffers once
        TimeBothViews(state, *device, *dc, views, scene.world.Get(), gFigures.glMs);
    }
    APipeline::Terminate();
    scene.world = nullptr;
    dc = nullptr;
    // Released by hand because the AutoPtr would otherwise let go of the device only at the end of
    // the function, after Shutdown.
    device = nullptr;
    GFXToolkit::Shutdown();
}

#if VYX_HAVE_OSG
static void BM_OsgMergeGeometry(benchmark::State& state)
{
    TimeOsgMergeGeometry(state, gFigures.osgSeconds, gFigures.osgDrawables, gFigures.osgTriangles);
}
// The time comes from SetIterationTime, so that building the input scene is not counted.
BENCHMARK(BM_OsgMergeGeometry)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

// A fixed iteration count keeps the library from calling the function again and again to find one,
// which would rebuild the 100,000 boxes each time.
BENCHMARK(BM_RecordingDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// One iteration only: a second would find the bins already merged and measure an ordinary frame.
BENCHMARK(BM_BackgroundConsolidation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenGLDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "%d boxes of 12 triangles, own buffers and a translation each, %d shared effect instances, in a "
        "LOD-consolidated world:\n",
        kBoxes, kEffects);
    std::printf("  draws per frame: filter 1 %zu (target <= 1000), filter 0 %zu\n", gFigures.draws[1],
                gFigures.draws[0]);
    std::printf("  adding the nodes (occurrences filed): %.0f ms; %d leaf cells\n", gFigures.add * 1e3,
                gFigures.leafCells);
    std::printf("  the consolidating frame, recording device: %.0f ms\n", gFigures.recordingMerge * 1e3);
    std::printf("  frame, recording device: filter 1 %.1f ms, filter 0 %.1f ms\n", gFigures.recordingMs[1],
                gFigures.recordingMs[0]);
    if (gFigures.glMs[0] > 0)
        std::printf("  frame, OpenGL-core device (256 x 256): filter 1 %.1f ms, filter 0 %.1f ms "
                    "(its consolidating frame %.0f ms)\n",
                    gFigures.glMs[1], gFigures.glMs[0], gFigures.glMerge * 1e3);
    std::printf("  background consolidation: bins drawn in frame %d (%zu draws)\n", gFigures.backgroundFrames,
                gFigures.backgroundDraws);
#if VYX_HAVE_OSG
    if (gFigures.osgSeconds > 0)
    {
        std::printf(
            "  OpenSceneGraph Optimizer MERGE_GEOMETRY on the same boxes: %.0f ms, %zu drawables left\n",
            gFigures.osgSeconds * 1e3, gFigures.osgDrawables);
        std::printf("  optimizer time / consolidating frame = %.2f\n", gFigures.osgSeconds / gFigures.recordingMerge);
        // Both sides are in seconds. With 3.0 for the optimizer, 0.5 for adding and 1.0 for the
        // consolidating frame, the line above prints 3.00 and this one 2.00, which just meets the
        // target.
        std::printf("  optimizer time / (adding the nodes + consolidating frame) = %.2f (target >= 2 on one core)\n",
                    gFigures.osgSeconds / (gFigures.add + gFigures.recordingMerge));
    }
    // The view counts come from BM_RecordingDevice, so it has to be part of any run that includes
    // the optimizer; otherwise they are 0 and the check fails.
    if (gFigures.osgTriangles >= 0)
        CheckSameTriangles("LOD-consolidating world against MERGE_GEOMETRY", gFigures.triangles,
                           gFigures.osgTriangles);
#endif
    // Without OpenSceneGraph no check is recorded, and the exit status is 0.
    return BenchSupport::SameWork::Report();
}
