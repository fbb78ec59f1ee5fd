// The hardware road of picking on the OpenGL-core device: one ID-buffer pick
// of a 1000 x 1000 rectangle over a 1000 x 1000 window filled with 10,000
// quads (object level, crossing), split into drawing the id pass, reading the
// region box back and decoding it into hit records, beside a bare read of the
// same 1000 x 1000 pixels from the same target. Figures only.
//
// The phases are timed inside each query by a stage that wraps the hardware
// stage's steps: the id pass (closed by a one-pixel read, so that the
// rasterizer has finished it), the pass with the read-back of the region box,
// and the decoding into hit records. Medians of 20 queries.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/SameWork.h"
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
// kSize serves as window side, region side and ortho extent alike, so one world unit is one pixel
// and a quad is kSize / kCells = 10 pixels wide.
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
        // Rig::Make looks this argument up by the same interned name to store the hit list's
        // address, so the two strings must stay equal.
        Declare(Arguments(), Objects::Intern(u"Intersection List"), AParameter::ePointer);
    }
};

// Seconds on a monotonic clock; only the difference of two calls means anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The hardware stage with its steps timed.
class TimedStage : public HWPickBufferStage
{
public:
    using HWPickBufferStage::HWPickBufferStage;
    // Seconds, added up until BM_RectanglePick zeroes them before each query. render is taken to
    // contain draw, and the read-back figure rests on that.
    double draw = 0.0, render = 0.0, decode = 0.0;

    bool RunInternal(double time, void* data, bool run) override
    {
        const double start = Now();
        const bool ok = HWPickBufferStage::RunInternal(time, data, run);
        unsigned char pixel[4];
        // OpenGL may only have queued the draws when the base call returns. Reading one pixel back
        // waits for them, so their cost lands in draw instead of in the later read of the region.
        // The pixel's value is not used.
        if (run && PickTarget())
            PickTarget()->VirtualDevice()->ReadPixels(PickTarget(), 0, 0, 1, 1, pixel, 4);
        draw += Now() - start;
        return ok;
    }
    void RenderPickBuffer() override
    {
        const double start = Now();
        HWPickBufferStage::RenderPickBuffer();
        render += Now() - start;
    }
    void CreateHWSelectionResults() override
    {
        const double start = Now();
        HWPickBufferStage::CreateHWSelectionResults();
        decode += Now() - start;
    }
};

struct Rig
{
    Objects::AutoPtr<VirtualDeviceGLCore> device;
    Objects::AutoPtr<ListOwner> owner;
    Objects::AutoPtr<TimedStage> stage;
    Objects::AutoPtr<ARenderCamera> camera;
    // Declared before hits, which keeps a pointer to it: members are destroyed in reverse order,
    // so the list goes first.
    GFXIntersectionCreator creator;
    IIntersectionList hits;
    std::vector<ARenderNode*> nodes;
    ListWorld world{nullptr, 0, 0};

    bool Make()
    {
        // This size is not the picked one; the 1000 x 1000 window is set on the region in
        // BM_RectanglePick.
        device = VirtualDeviceGLCore::Create(64, 64);
        if (!device.Get())
            return false;
        owner = new ListOwner(device.Get());
        owner->Initialize(false);
        stage = new TimedStage(owner.Get(), device.Get());
        stage->Initialize(false);
        hits.Creator(&creator);
        // The owner gets the address of a member, so the Rig must stay where it is while the
        // stages live; main keeps it on the heap.
        owner->Arguments()[Objects::Intern(u"Intersection List")]->AsPointer(&hits);
        // The eye sits 10 units in front of the plane z = 0 that holds the quads, inside the
        // projection's depth range of 1 to 50.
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
                // Rows run downwards from the top: i = 0, j = 0 spans x -500 to -490 and y 490 to
                // 500, and i = j = 99 spans x 490 to 500 and y -500 to -490. Together the cells
                // tile the window without gaps.
                const float x0 = i * cell - half, y0 = half - (j + 1) * cell, x1 = x0 + cell, y1 = y0 + cell;
                // Two unindexed triangles sharing the diagonal from (x0, y0) to (x1, y1), both
                // wound the same way so that culling would treat them alike.
                const float xyz[18] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y0, 0, x1, y1, 0, x0, y1, 0};
                VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
                vb.AddPositions(6, xyz);
                // Detach hands the reference over to the raw pointer; nodes then holds it until
                // ~Rig releases it.
                GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
                node->RenderItem(new RenderItem(
                    nullptr, new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), nullptr)));
                nodes.push_back(node);
            }
        // Taken only after the last push_back, since a growing vector moves its storage and would
        // leave data() dangling.
        world = ListWorld(nodes.data(), 0, int(nodes.size()));
        stage->Arguments()[StageNames::World()]->AsWorld(&world);
        stage->Arguments()[StageNames::Camera()]->AsCamera(camera.Get());
        return true;
    }
    // The stage goes before the owner it was built with, both before the nodes, and the device
    // last, after the objects that were used with it. After a failed Make the pointers are null
    // and nodes is empty.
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
std::vector<double> gWhole, gDraw, gRead, gDecode;
double gBareRead = 0.0;
int gHits = 0;

// Takes a copy, so sorting leaves the caller's samples in query order. An even count yields the
// upper middle value: of 20 samples, the eleventh smallest.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_RectanglePick(benchmark::State& state)
{
    // The corners name the first and last pixel, 0 and 999, which makes 1000 pixels a side.
    Objects::AutoPtr<RectangleRegion> rect(new RectangleRegion({0.0f, 0.0f}, {kSize - 1.0f, kSize - 1.0f}));
    rect->WindowSize({float(kSize), float(kSize)});
    for (auto _ : state)
    {
        SelectionContext context;
        context.hardwarePicking = true;
        // Without this the hits of all queries would pile up and the count checked after the loop
        // would be too high.
        gRig->hits.Clear();
        TimedStage& stage = *gRig->stage;
        stage.draw = stage.render = stage.decode = 0.0;
        const double start = Now();
        stage.SelectObjects(rect.Get(), &context);
        const double t = Now() - start;
        state.SetIterationTime(t);
        gWhole.push_back(t);
        gDraw.push_back(stage.draw);
        // What RenderPickBuffer spent outside the id pass: with render at 5 ms and draw at 3 ms, 2
        // ms go to the read-back.
        gRead.push_back(stage.render - stage.draw);
        gDecode.push_back(stage.decode);
    }
    // The list holds the last query's hits only. The rectangle covers the whole window, so each of
    // the 10,000 quads must be in it.
    gHits = gRig->hits.Count();
    if (!BenchSupport::SameWork::Check(
            "rectangle pick against a bare read of its pixels", gHits == kCells * kCells,
            "quads the pick found in the region it read back: %d of %d", gHits, kCells * kCells))
        state.SkipWithError("the pick did not find every quad");
}

void BM_BareReadPixels(benchmark::State& state)
{
    // Uses the target left by the picks, so BM_RectanglePick has to run first; the registration
    // order below sees to that.
    ATarget* target = gRig->stage->PickTarget();
    if (!target)
    {
        state.SkipWithError("no pick target");
        return;
    }
    // Four bytes a pixel, 4,000,000 in all, allocated outside the timed loop; the row stride
    // passed to ReadPixels is 4,000 bytes.
    std::vector<unsigned char> bytes(size_t(kSize) * kSize * 4);
    std::vector<double> times;
    for (auto _ : state)
    {
        const double start = Now();
        if (!gRig->device->ReadPixels(target, 0, 0, kSize, kSize, bytes.data(), size_t(kSize) * 4))
            state.SkipWithError("read failed");
        const double t = Now() - start;
        state.SetIterationTime(t);
        times.push_back(t);
    }
    gBareRead = Median(times);
}
} // namespace

BENCHMARK(BM_RectanglePick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareReadPixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    GFXToolkit::Initialize();
    auto* rig = new Rig();
    if (!rig->Make())
    {
        // A machine without such a context is not a failure, hence the exit code 0.
        std::printf("no OpenGL 4.5 core context: nothing measured\n");
        delete rig;
        GFXToolkit::Shutdown();
        return 0;
    }
    gRig = rig;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Stays empty when a benchmark filter leaves the pick out; nothing is printed then.
    if (!gWhole.empty())
    {
        std::printf("ID-buffer pick of a %d x %d rectangle over %d quads (object level, medians of %zu):\n",
                    kSize, kSize, kCells * kCells, gWhole.size());
        // Each median is taken on its own, so the phases need not add up to the whole.
        std::printf("  whole pick        %8.2f ms (%d hits)\n", Median(gWhole) * 1e3, gHits);
        std::printf("  drawing           %8.2f ms (the id pass until the rasterizer is done)\n",
                    Median(gDraw) * 1e3);
        std::printf("  read-back         %8.2f ms (the region box)\n", Median(gRead) * 1e3);
        std::printf("  decoding          %8.2f ms (colour pairs to hit records)\n", Median(gDecode) * 1e3);
        std::printf("  bare glReadPixels %8.2f ms of the same %d x %d pixels\n", gBareRead * 1e3, kSize,
                    kSize);
    }
    benchmark::Shutdown();
    gRig = nullptr;
    // The rig's stages, nodes and device must go while the pipeline and the toolkit are still up.
    delete rig;
    APipeline::Terminate();
    GFXToolkit::Shutdown();
    return BenchSupport::SameWork::Report();
}
