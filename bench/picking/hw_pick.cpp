// The hardware road of picking on the OpenGL-core device: one ID-buffer pick
// of a 1000 x 1000 rectangle over a 1000 x 1000 window filled with 10,000
// quads (object level, crossing), split into drawing the id pass, reading the
// region box back and decoding it into hit records, beside a bare read of the
// same 1000 x 1000 pixels from the same target. Figures only.
//
// The split comes from three queries of the same scene: a point region with
// the buffer-only option (drawing and a one-pixel read), the rectangle with
// the buffer-only option (drawing and the full read) and the whole rectangle
// query (drawing, read and decoding).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "library/GFXToolkit.h"
#include "picking/GFXIntersectionCreator.h"
#include "picking/hardware/HWPickBufferStage.h"
#include "pipeline/stages/base/StageNames.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/model/AutoPtr.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Devices;

namespace
{
constexpr int kSize = 1000;
constexpr int kCells = 100;

// The stage that owns the hardware stage and holds the hit list.
class ListOwner : public BaseStage
{
public:
    explicit ListOwner(AVirtualDevice* device) : BaseStage(device) {}

protected:
    void InitializeParameterSets() override
    {
        BaseStage::InitializeParameterSets();
        Declare(Arguments(), Objects::Intern(u"Intersection List"), AParameter::ePointer);
    }
};

struct Rig
{
    Objects::AutoPtr<VirtualDeviceGLCore> device;
    Objects::AutoPtr<ListOwner> owner;
    Objects::AutoPtr<HWPickBufferStage> stage;
    Objects::AutoPtr<ARenderCamera> camera;
    GFXIntersectionCreator creator;
    IIntersectionList hits;
    std::vector<ARenderNode*> nodes;
    ListWorld world{nullptr, 0, 0};

    bool Make()
    {
        device = VirtualDeviceGLCore::Create(64, 64);
        if (!device.Get())
            return false;
        owner = new ListOwner(device.Get());
        owner->Initialize(false);
        stage = new HWPickBufferStage(owner.Get(), device.Get());
        stage->Initialize(false);
        hits.Creator(&creator);
        owner->Arguments()[Objects::Intern(u"Intersection List")]->AsPointer(&hits);
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection = new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(float(kSize), float(kSize), 1.0f, 50.0f, true));
        camera = Objects::MakeShared<ARenderCamera>(view, projection);
        // 100 x 100 quads of 10 x 10 pixels, each its own node.
        const float cell = float(kSize) / kCells, half = kSize / 2.0f;
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
            {
                const float x0 = i * cell - half, y0 = half - (j + 1) * cell, x1 = x0 + cell, y1 = y0 + cell;
                const float xyz[18] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y0, 0, x1, y1, 0, x0, y1, 0};
                VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
                vb.AddPositions(6, xyz);
                GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
                node->RenderItem(new RenderItem(
                    nullptr, new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), nullptr)));
                nodes.push_back(node);
            }
        world = ListWorld(nodes.data(), 0, int(nodes.size()));
        stage->Arguments()[StageNames::World()]->AsWorld(&world);
        stage->Arguments()[StageNames::Camera()]->AsCamera(camera.Get());
        return true;
    }
    ~Rig()
    {
        stage = nullptr;
        owner = nullptr;
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
        device = nullptr;
    }
};

Rig* gRig = nullptr;
double gDrawOnly = 0.0, gDrawAndRead = 0.0, gWhole = 0.0, gBareRead = 0.0;
int gHits = 0;

template <class F> double Best(benchmark::State& state, F&& run)
{
    double best = 1e300;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, t);
        state.SetIterationTime(t);
    }
    return best;
}

void Query(ISelectionRegion& region, bool bufferOnly)
{
    SelectionContext context;
    context.hardwarePicking = true;
    if (bufferOnly)
        context.intersectionPoint = 0x20;
    gRig->hits.Clear();
    gRig->stage->SelectObjects(&region, &context);
}

void BM_PointDrawOnly(benchmark::State& state)
{
    Objects::AutoPtr<PointRegion> point(new PointRegion(0.0f, 0.0f));
    point->WindowSize({float(kSize), float(kSize)});
    gDrawOnly = Best(state, [&] { Query(*point, true); });
}

void BM_RectangleDrawAndRead(benchmark::State& state)
{
    Objects::AutoPtr<RectangleRegion> rect(new RectangleRegion({0.0f, 0.0f}, {kSize - 1.0f, kSize - 1.0f}));
    rect->WindowSize({float(kSize), float(kSize)});
    gDrawAndRead = Best(state, [&] { Query(*rect, true); });
}

void BM_RectanglePick(benchmark::State& state)
{
    Objects::AutoPtr<RectangleRegion> rect(new RectangleRegion({0.0f, 0.0f}, {kSize - 1.0f, kSize - 1.0f}));
    rect->WindowSize({float(kSize), float(kSize)});
    gWhole = Best(state, [&] { Query(*rect, false); });
    gHits = gRig->hits.Count();
    if (gHits != kCells * kCells)
        state.SkipWithError("the pick did not find every quad");
}

void BM_BareReadPixels(benchmark::State& state)
{
    ATarget* target = gRig->stage->PickTarget();
    if (!target)
    {
        state.SkipWithError("no pick target");
        return;
    }
    std::vector<unsigned char> bytes(size_t(kSize) * kSize * 4);
    gBareRead =
        Best(state,
             [&]
             {
                 if (!gRig->device->ReadPixels(target, 0, 0, kSize, kSize, bytes.data(), size_t(kSize) * 4))
                     state.SkipWithError("read failed");
             });
}
} // namespace

BENCHMARK(BM_PointDrawOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RectangleDrawAndRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RectanglePick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareReadPixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    GFXToolkit::Initialize();
    auto* rig = new Rig();
    if (!rig->Make())
    {
        std::printf("no OpenGL 4.5 core context: nothing measured\n");
        delete rig;
        GFXToolkit::Shutdown();
        return 0;
    }
    gRig = rig;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gWhole > 0.0)
    {
        std::printf("ID-buffer pick of a %d x %d rectangle over %d quads (object level, best of 20):\n",
                    kSize, kSize, kCells * kCells);
        std::printf("  whole pick        %8.2f ms (%d hits)\n", gWhole * 1e3, gHits);
        std::printf("  drawing           %8.2f ms (point query, one pixel read)\n", gDrawOnly * 1e3);
        std::printf("  read-back         %8.2f ms (rectangle without decoding, minus drawing)\n",
                    (gDrawAndRead - gDrawOnly) * 1e3);
        std::printf("  decoding          %8.2f ms (whole pick minus drawing and read-back)\n",
                    (gWhole - gDrawAndRead) * 1e3);
        std::printf("  bare glReadPixels %8.2f ms of the same %d x %d pixels\n", gBareRead * 1e3, kSize,
                    kSize);
    }
    benchmark::Shutdown();
    gRig = nullptr;
    delete rig;
    APipeline::Terminate();
    GFXToolkit::Shutdown();
    return 0;
}
