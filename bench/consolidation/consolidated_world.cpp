// 100,000 boxes (12 triangles, their own buffers and a translation each, four
// shared effect instances) in a consolidated world: the draws per frame of
// the merged view (scene filter 1) and of the nodes as added (filter 0), the
// time of the iteration that merges them, and the frame time of both views on
// the recording and the OpenGL-core device. Baseline in the same run: the same
// boxes, vertices placed, as osg::Geometry under four osg::Geodes, each with
// one of four state sets, through osgUtil::Optimizer with MERGE_GEOMETRY
// (compared with adding plus merging; pin the run to one core with taskset
// for the one-core figure).
//
// The instructions of adding plus merging alone: valgrind --tool=callgrind
// --collect-atstart=no --toggle-collect='Vyx::Graphics::AWorld::Add(*'
// --toggle-collect='Vyx::Graphics::ConsolidatedWorld::GetIterator(*'
// bench_consolidated_world --benchmark_filter=BM_RecordingDevice

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/GridScenes.h"
#include "bench/consolidation/BoxMergeScene.h"
#include "consolidation/world/ConsolidatedWorld.h"
#include "core/nodes/GeometryNode.h"
#include "library/GFXToolkit.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
using namespace BoxMergeScene;

struct Scene
{
    Objects::AutoPtr<ConsolidatedWorld> world;
    double addSeconds = 0.0;
    double mergeSeconds = 0.0;
};

Scene Build(Devices::AVirtualDevice* device)
{
    Scene scene;
    scene.world = new ConsolidatedWorld(device);
    std::vector<GeometryNode*> nodes = BoxNodes(device);
    std::vector<Objects::ISpatialNode*> batch(nodes.begin(), nodes.end());
    const auto t0 = std::chrono::steady_clock::now();
    // One batch, as a host that has its nodes at hand adds them.
    scene.world->Add(batch.data(), static_cast<int>(batch.size()));
    const auto t1 = std::chrono::steady_clock::now();
    Objects::IWorldIterator* it = scene.world->GetIterator(Objects::eSceneFilterDrawing);
    const auto t2 = std::chrono::steady_clock::now();
    if (it)
        it->Delete();
    for (GeometryNode* node : nodes)
        node->ReleaseRef();
    scene.addSeconds = std::chrono::duration<double>(t1 - t0).count();
    scene.mergeSeconds = std::chrono::duration<double>(t2 - t1).count();
    return scene;
}
} // namespace

struct Figures
{
    double add = 0, merge = 0;
    size_t draws[2] = {0, 0};
    double recordingMs[2] = {0, 0};
    double glMs[2] = {0, 0};
    double glAdd = 0, glMerge = 0;
    double osgSeconds = 0;
    size_t osgDrawables = 0;
    long long triangles[2] = {0, 0};
    long long osgTriangles = -1;
} gFigures;

static void BM_RecordingDevice(benchmark::State& state)
{
    GFXToolkit::Initialize();
    Objects::AutoPtr<BenchSupport::QuietRecordingDevice> device =
        new BenchSupport::QuietRecordingDevice(256, 256);
    Scene scene = Build(device.Get());
    gFigures.add = scene.addSeconds;
    gFigures.merge = scene.mergeSeconds;
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
    {
        ViewPipelines views;
        TimeBothViews(
            state, *device, *dc, views, scene.world.Get(), gFigures.recordingMs,
            [&](int) { device->ClearLog(); },
            [&](int view)
            {
                gFigures.draws[view] = device->Draws().size();
                gFigures.triangles[view] = RecordedTriangles(*device);
            });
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
        state.SkipWithError("no headless OpenGL 4.5 core context");
        GFXToolkit::Shutdown();
        return;
    }
    Scene scene = Build(device.Get());
    gFigures.glAdd = scene.addSeconds;
    gFigures.glMerge = scene.mergeSeconds;
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
    {
        ViewPipelines views;
        for (APipeline* p : views.view)
            Frame(*device, *dc, *p, scene.world.Get()); // uploads the buffers once
        TimeBothViews(state, *device, *dc, views, scene.world.Get(), gFigures.glMs);
    }
    APipeline::Terminate();
    scene.world = nullptr;
    dc = nullptr;
    device = nullptr;
    GFXToolkit::Shutdown();
}

#if VYX_HAVE_OSG
static void BM_OsgMergeGeometry(benchmark::State& state)
{
    TimeOsgMergeGeometry(state, gFigures.osgSeconds, gFigures.osgDrawables, gFigures.osgTriangles);
}
BENCHMARK(BM_OsgMergeGeometry)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

BENCHMARK(BM_RecordingDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenGLDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "%d boxes of 12 triangles, own buffers and a translation each, %d shared effect instances, in a "
        "consolidated world:\n",
        kBoxes, kEffects);
    std::printf("  draws per frame: filter 1 %zu (target <= 1000), filter 0 %zu\n", gFigures.draws[1],
                gFigures.draws[0]);
    std::printf("  adding the nodes (each realized and filed once): %.0f ms\n", gFigures.add * 1e3);
    std::printf("  the consolidating iteration: %.0f ms\n", gFigures.merge * 1e3);
    std::printf("  frame, recording device: filter 1 %.1f ms, filter 0 %.1f ms\n", gFigures.recordingMs[1],
                gFigures.recordingMs[0]);
    if (gFigures.glMs[0] > 0)
        std::printf("  frame, OpenGL-core device (256 x 256): filter 1 %.1f ms, filter 0 %.1f ms "
                    "(its consolidating iteration %.0f ms)\n",
                    gFigures.glMs[1], gFigures.glMs[0], gFigures.glMerge * 1e3);
#if VYX_HAVE_OSG
    if (gFigures.osgSeconds > 0)
    {
        std::printf(
            "  OpenSceneGraph Optimizer MERGE_GEOMETRY on the same boxes: %.0f ms, %zu drawables left\n",
            gFigures.osgSeconds * 1e3, gFigures.osgDrawables);
        std::printf("  optimizer time / consolidating iteration = %.2f\n", gFigures.osgSeconds / gFigures.merge);
        std::printf("  optimizer time / (adding the nodes + consolidating iteration) = %.2f (target >= 2 on one core)\n",
                    gFigures.osgSeconds / (gFigures.add + gFigures.merge));
    }
    if (gFigures.osgTriangles >= 0)
        CheckSameTriangles("consolidating world against MERGE_GEOMETRY", gFigures.triangles,
                           gFigures.osgTriangles);
#endif
    return BenchSupport::SameWork::Report();
}
