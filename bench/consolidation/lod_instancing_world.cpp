// 100,000 occurrences of 100 box meshes: each mesh is one geometry node
// (sharing its vertex buffers) under 1,000 group nodes that place it, laid
// out in one block of 10 x 10 x 10 per mesh, all added to an occurrence
// filter world that feeds a LOD instancing world. Figures, in one run, on the
// recording and the OpenGL-core device: the draws per frame and the frame
// time through the instancing world (scene filter 1) and one by one (the
// filter world's source view, filter 0), the instanced draws and the most
// draws of one mesh and LOD in one instancing cell, and the time of the
// frame that realizes the cells.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/GridScenes.h"
#include "bench/consolidation/BoxMergeScene.h"
#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "consolidation/instancing/cells/LODInstancingCell.h"
#include "consolidation/instancing/nodes/LODInstancingNode.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "library/GFXToolkit.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace BoxMergeScene;

namespace
{
constexpr int kMeshes = 100;
constexpr int kPlacements = 1000; // group nodes per mesh, a 10 x 10 x 10 block
constexpr int kBlock = 10;

struct Scene
{
    Objects::AutoPtr<Instancing::LODInstancingWorld> instancing;
    Objects::AutoPtr<Occurrences::OccurrenceFilterWorld> world;
    double addSeconds = 0.0;
};

Scene Build(Devices::AVirtualDevice* device)
{
    Scene scene;
    scene.instancing = new Instancing::LODInstancingWorld();
    ListOfOccurrenceWorld worlds;
    worlds.Add(scene.instancing.Get());
    scene.world = new Occurrences::OccurrenceFilterWorld(worlds);
    Devices::EffectInstance* effects[kEffects];
    MakeEffects(device, effects);
    std::vector<Objects::AutoPtr<GroupNode>> groups;
    groups.reserve(size_t(kMeshes) * kPlacements);
    for (int m = 0; m < kMeshes; ++m)
    {
        Objects::AutoPtr<GeometryNode> leaf = Objects::MakeShared<GeometryNode>();
        leaf->RenderItem(new Devices::RenderItem(effects[m % kEffects], UnitBox(device)));
        leaf->SetFlags(ItemFlag::SharedVertexBuffers, true);
        // The blocks stand on a 5 x 5 x 4 grid, one mesh each.
        const vec3<float> origin = {static_cast<float>(m % 5) * 2.0f * kBlock,
                                    static_cast<float>((m / 5) % 5) * 2.0f * kBlock,
                                    static_cast<float>(m / 25) * 2.0f * kBlock};
        for (int p = 0; p < kPlacements; ++p)
        {
            Objects::AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
            group->World(new ARenderList(nullptr, false));
            const vec3<float> at = {origin.x + 2.0f * static_cast<float>(p % kBlock),
                                    origin.y + 2.0f * static_cast<float>((p / kBlock) % kBlock),
                                    origin.z + 2.0f * static_cast<float>(p / (kBlock * kBlock))};
            group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(at)), true);
            group->AddChild(leaf.Get(), false);
            groups.push_back(group);
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (auto& group : groups)
        scene.world->Add(group.Get());
    scene.addSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return scene;
}

struct Figures
{
    double add = 0;
    size_t draws[2] = {0, 0};
    size_t instancedDraws = 0;
    size_t instances = 0;
    int mostPerMeshAndCell = 0;
    int leafCells = 0;
    double recordingMs[2] = {0, 0};
    double recordingRealize = 0;
    double glMs[2] = {0, 0};
    double glRealize = 0;
    // The occurrences each view drew (an instanced draw counts its instances).
    size_t occurrences[2] = {0, 0};
} gFigures;

size_t DrawnOccurrences(const std::vector<Devices::RecordingDevice::DrawRecord>& draws)
{
    size_t n = 0;
    for (const auto& draw : draws)
        n += size_t(std::max(1, draw.instanceCount));
    return n;
}

// The instanced draws of a recorded frame and their instances.
void CountInstanced(const std::vector<Devices::RecordingDevice::DrawRecord>& draws)
{
    gFigures.instancedDraws = 0;
    gFigures.instances = 0;
    for (const auto& draw : draws)
        if (draw.instanceCount > 0)
        {
            ++gFigures.instancedDraws;
            gFigures.instances += size_t(draw.instanceCount);
        }
}

// The most instancing nodes (one instanced draw each) that one bin, of one
// key (a mesh and its effect) at one LOD, holds in one cell of the tree.
int MostDrawsPerMeshAndCell(ISpatialCell* spatial)
{
    auto* cell = spatial ? static_cast<Instancing::LODInstancingCell*>(
                               spatial->GetInterface(Instancing::LODInstancingCell::InterfaceID()))
                         : nullptr;
    if (!cell)
        return 0;
    int most = 0;
    if (Instancing::LODInstancingNode* node = cell->InstancingNode())
        for (int lod = 0; lod < Instancing::LODInstancingNode::kLODCount; ++lod)
        {
            Instancing::LODInstancingBins& bins = node->Bins(lod);
            for (int i = 0; i < bins.Count(); ++i)
                if (const UnorderedListOfNodes* drawn = bins[i] ? bins[i]->Consolidations() : nullptr)
                    most = std::max(most, drawn->Count());
        }
    if (!cell->IsLeaf())
        for (int c = 0; c < 2; ++c)
            most = std::max(most, MostDrawsPerMeshAndCell(cell->Child(c)));
    return most;
}
} // namespace

static void BM_RecordingDevice(benchmark::State& state)
{
    GFXToolkit::Initialize();
    Objects::AutoPtr<BenchSupport::QuietRecordingDevice> device =
        new BenchSupport::QuietRecordingDevice(256, 256);
    Scene scene = Build(device.Get());
    gFigures.add = scene.addSeconds;
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
    {
        ViewPipelines views;
        // The first frame through the instancing world realizes every cell.
        gFigures.recordingRealize = Frame(*device, *dc, *views.view[1], scene.world.Get());
        Instancing::LODInstancingCell* root = scene.instancing->RootCell();
        gFigures.leafCells = root ? root->TotalLeafCellCount() : 0;
        gFigures.mostPerMeshAndCell = MostDrawsPerMeshAndCell(root);
        TimeBothViews(
            state, *device, *dc, views, scene.world.Get(), gFigures.recordingMs,
            [&](int) { device->ClearLog(); },
            [&](int view)
            {
                gFigures.draws[view] = device->Draws().size();
                gFigures.occurrences[view] = DrawnOccurrences(device->Draws());
                if (view == 1)
                    CountInstanced(device->Draws());
            });
    }
    APipeline::Terminate();
    scene.world = nullptr;
    scene.instancing = nullptr;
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
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
    {
        ViewPipelines views;
        gFigures.glRealize = Frame(*device, *dc, *views.view[1], scene.world.Get());
        Frame(*device, *dc, *views.view[0], scene.world.Get()); // uploads the meshes once
        TimeBothViews(state, *device, *dc, views, scene.world.Get(), gFigures.glMs);
    }
    APipeline::Terminate();
    scene.world = nullptr;
    scene.instancing = nullptr;
    dc = nullptr;
    device = nullptr;
    GFXToolkit::Shutdown();
}

BENCHMARK(BM_RecordingDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenGLDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "%d occurrences of %d box meshes (%d group nodes per mesh) through an occurrence filter world "
        "feeding a LOD instancing world:\n",
        kMeshes * kPlacements, kMeshes, kPlacements);
    std::printf("  adding the groups (occurrences filed): %.0f ms; %d leaf cells\n", gFigures.add * 1e3,
                gFigures.leafCells);
    std::printf("  draws per frame: instancing world %zu (%zu instanced, %zu instances), one by one %zu\n",
                gFigures.draws[1], gFigures.instancedDraws, gFigures.instances, gFigures.draws[0]);
    std::printf("  most instanced draws of one mesh and LOD in one instancing cell: %d (target <= 1)\n",
                gFigures.mostPerMeshAndCell);
    if (gFigures.draws[0] > 0)
        std::printf("  instancing draws / one-by-one draws = %.4f (target <= 0.01)\n",
                    double(gFigures.draws[1]) / double(gFigures.draws[0]));
    std::printf("  the realizing frame, recording device: %.0f ms\n", gFigures.recordingRealize * 1e3);
    std::printf("  frame, recording device: instancing %.1f ms, one by one %.1f ms\n",
                gFigures.recordingMs[1], gFigures.recordingMs[0]);
    if (gFigures.glMs[0] > 0)
        std::printf("  frame, OpenGL-core device (256 x 256): instancing %.1f ms, one by one %.1f ms "
                    "(its realizing frame %.0f ms)\n",
                    gFigures.glMs[1], gFigures.glMs[0], gFigures.glRealize * 1e3);
    if (gFigures.draws[0] > 0)
        BenchSupport::SameWork::Check("instancing world against one by one",
                                      gFigures.occurrences[1] == size_t(kMeshes * kPlacements) &&
                                          gFigures.occurrences[0] == size_t(kMeshes * kPlacements),
                                      "occurrences drawn of all %d: %zu instancing, %zu one by one",
                                      kMeshes * kPlacements, gFigures.occurrences[1],
                                      gFigures.occurrences[0]);
    return BenchSupport::SameWork::Report();
}
