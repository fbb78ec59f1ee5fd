// The creation fragment of intersection edges over 64 occurrences of a
// 20,000-triangle indexed torus, each overlapping its neighbours: serial and
// parallel ("multiThreaded") in one run. Reports ms per pair, the speed-up
// and, as a reference on shared machines, the speed-up this machine gives
// compute-bound work on the same threads.

#include <benchmark/benchmark.h>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "../PairedRuns.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "library/GFXToolkit.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "script/interpreter/ScriptInterpreter.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;

namespace
{
constexpr int kOccurrences = 64;
constexpr int kMajor = 100, kMinor = 100; // 2 × 100 × 100 = 20,000 triangles
constexpr float kR = 1.0f, kTube = 0.35f;

Objects::AutoPtr<Devices::IRenderGeom> MakeTorus(float cx, float cy)
{
    std::vector<float> p;
    std::vector<uint32_t> idx;
    for (int i = 0; i < kMajor; ++i)
        for (int j = 0; j < kMinor; ++j)
        {
            const double u = 2 * M_PI * i / kMajor, v = 2 * M_PI * j / kMinor;
            p.push_back(static_cast<float>(cx + (kR + kTube * std::cos(v)) * std::cos(u)));
            p.push_back(static_cast<float>(cy + (kR + kTube * std::cos(v)) * std::sin(u)));
            p.push_back(static_cast<float>(kTube * std::sin(v)));
        }
    auto at = [](int i, int j) { return static_cast<uint32_t>((i % kMajor) * kMinor + j % kMinor); };
    for (int i = 0; i < kMajor; ++i)
        for (int j = 0; j < kMinor; ++j)
            for (uint32_t v :
                 {at(i, j), at(i + 1, j), at(i, j + 1), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)})
                idx.push_back(v);
    Objects::AutoPtr<Devices::AVertexFormat> format = Objects::MakeShared<Devices::AVertexFormat>();
    format->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
    Objects::AutoPtr<Devices::AVertexBuffer> vb =
        Objects::MakeShared<Devices::AVertexBuffer>(format.Get(), static_cast<int>(p.size() / 3), p.data());
    Objects::AutoPtr<Devices::AIndexBuffer> ib =
        Objects::MakeShared<Devices::AIndexBuffer>(static_cast<int>(idx.size()), 4, idx.data());
    return Objects::AutoPtr<Devices::IRenderGeom>(
        Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get()));
}

// Tori on an 8 × 8 grid, 1.8 apart: each cuts its eight neighbours. Each is
// a geometry node of the scene world; the creation fragment, made by name,
// stores their results and hands the result nodes to a world of their own.
struct Scene
{
    Objects::AutoPtr<Devices::RecordingDevice> device =
        new Devices::RecordingDevice(u"RecordingDevice", false, 256, 256);
    Objects::AutoPtr<Devices::ADrawContext> context = new Devices::ADrawContext(device.Get());
    ScriptInterpreter interpreter{context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT};
    Objects::AutoPtr<Devices::ARenderCamera> camera =
        new Devices::ARenderCamera(new Objects::SharedMatrix(), new Objects::SharedMatrix());
    Objects::AutoPtr<ARenderList> world = Objects::MakeShared<ARenderList>();
    Objects::AutoPtr<ARenderList> results = Objects::MakeShared<ARenderList>();
    std::vector<Objects::AutoPtr<GeometryNode>> nodes;
    Objects::AutoPtr<Devices::AProcFragment> creation;

    Scene()
    {
        for (int k = 0; k < kOccurrences; ++k)
        {
            Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
            node->RenderItem(
                new Devices::RenderItem(nullptr, MakeTorus(1.8f * (k % 8), 1.8f * (k / 8)).Get()));
            world->Add(node.Get());
            nodes.push_back(node);
        }
        Objects::IClone* made =
            Objects::ObjModel::Factory()->Create(Objects::Intern(u"IntersectionEdges.CreationFragment"));
        creation = dynamic_cast<Devices::AProcFragment*>(made);
        if (!creation)
        {
            delete made;
            return;
        }
        creation->Input(Objects::Intern(u"world"))->AsWorld(world.Get());
        creation->Input(Objects::Intern(u"camera"))->AsCamera(camera.Get());
        creation->Input(Objects::Intern(u"intersectionEdgesWorld"))->AsWorld(results.Get());
        // The whole grid: every occurrence takes part.
        AParameter* box = creation->Input(Objects::Intern(u"boundingBox"));
        const double all[6] = {-3, -3, -1, 16, 16, 1};
        std::copy(all, all + 6, static_cast<double*>(box->Value()));
        box->Flags(box->Flags() | AParameter::kFlagSetAndChanged);
    }
    ~Scene()
    {
        results->Clear();
        world->Clear();
    }

    // Every occurrence's realized data discarded (the stored results with
    // it) and realized again, so that the next run computes every pair.
    void Invalidate()
    {
        results->Clear();
        for (auto& node : nodes)
        {
            node->Attributes()->ClearAll();
            Devices::IRenderItem* item = node->RenderItem();
            node->RenderItem(new Devices::RenderItem(nullptr, item->RenderGeometry()));
        }
    }
};

struct RunResult
{
    int pairs = 0;
    long long segments = 0;
    bool ok = false;
    double seconds = 0.0; // the fragment's run alone
};

RunResult Compute(Scene& scene, bool parallel)
{
    RunResult r;
    scene.Invalidate();
    scene.creation->Input(Objects::Intern(u"multiThreaded"))->AsBool(parallel);
    const auto start = std::chrono::steady_clock::now();
    r.ok = scene.interpreter.RenderFragment(scene.creation.Get());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.pairs = scene.creation->Output(0)->AsInt();
    Objects::IWorldIterator* it = scene.results->GetIterator(Objects::eSceneFilterOriginal);
    for (Objects::ISpatialNode* n = it ? it->MoveNext() : nullptr; n; n = it->MoveNext())
        if (auto* node = static_cast<IntersectionEdges::IERenderNode*>(
                n->GetInterface(IntersectionEdges::IERenderNode::InterfaceID())))
            r.segments += node->RenderGeometry()->VertexCount() / 2;
    if (it)
        it->Delete();
    return r;
}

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

double gMachineSpeedup = 0.0;

// What this machine's threads deliver together for compute-bound work split
// in small shares, measured in turn with one thread as the pairs are.
void BM_MachineCompute(benchmark::State& state)
{
    Graphics::GFXToolkit::Initialize();
    const int shares = 16 * std::max(1, Devices::Sys::MaxPipelineThreads());
    std::vector<uint64_t> sums(static_cast<size_t>(shares), 0);
    BenchSupport::PairedTimes times;
    BenchSupport::MeasurePairs(
        state, 1, false,
        [&](int mode)
        {
            if (mode == 0)
                for (int k = 0; k < shares; ++k)
                    sums[static_cast<size_t>(k)] += ComputeShare(static_cast<uint64_t>(k) + 1);
            else
                tbb::parallel_for(
                    0, shares, [&](int k) { sums[static_cast<size_t>(k)] += ComputeShare(uint64_t(k) + 1); });
            return true;
        },
        times);
    uint64_t all = 0;
    for (uint64_t v : sums)
        all += v;
    benchmark::DoNotOptimize(all);
    gMachineSpeedup = times.speedup;
    state.counters["speedup"] = times.speedup;
    Graphics::GFXToolkit::Shutdown();
}

void BM_IntersectionEdgesCreation(benchmark::State& state)
{
    Graphics::GFXToolkit::Initialize();
    {
        Scene scene;
        if (!scene.creation)
        {
            state.SkipWithError("the class factory has no IntersectionEdges.CreationFragment");
            Graphics::GFXToolkit::Shutdown();
            return;
        }
        RunResult expected;
        BenchSupport::PairedTimes times;
        // The fragment's own times: the host's invalidation before each run
        // is left out.
        std::vector<double> runs[2];
        const bool ok = BenchSupport::MeasurePairs(
            state, 1, false,
            [&](int mode)
            {
                const RunResult r = Compute(scene, mode == 1);
                runs[mode].push_back(r.seconds);
                if (expected.pairs == 0)
                    expected = r;
                if (!r.ok || r.pairs != expected.pairs || r.segments != expected.segments || r.segments == 0)
                {
                    state.SkipWithError("serial and parallel runs found different segments");
                    return false;
                }
                return true;
            },
            times);
        if (ok)
        {
            // The settling pair comes first; then serial and parallel in turn.
            std::vector<double> ratios;
            times.best[0] = times.best[1] = 1e300;
            for (size_t i = 1; i < runs[0].size() && i < runs[1].size(); ++i)
            {
                ratios.push_back(runs[0][i] / runs[1][i]);
                times.best[0] = std::min(times.best[0], runs[0][i]);
                times.best[1] = std::min(times.best[1], runs[1][i]);
            }
            times.speedup = BenchSupport::Median(ratios);
            const int threads = std::max(1, Devices::Sys::MaxPipelineThreads());
            const double pairs = static_cast<double>(expected.pairs);
            const double target = 0.6 * std::min(threads, 8);
            state.counters["pairs"] = pairs;
            state.counters["segments"] = static_cast<double>(expected.segments);
            state.counters["serial_ms_per_pair"] = 1e3 * times.best[0] / pairs;
            state.counters["parallel_ms_per_pair"] = 1e3 * times.best[1] / pairs;
            state.counters["speedup"] = times.speedup;
            state.counters["target_speedup"] = target;
            std::printf("same work: serial and parallel runs found %lld segments in %d pairs\n",
                        expected.segments, expected.pairs);
            std::printf(
                "intersection edges: %d pairs, serial %.3f ms/pair, parallel %.3f ms/pair, speed-up %.2f on "
                "%d threads (target %.2f); this machine gives compute-bound work %.2f on them\n",
                expected.pairs, 1e3 * times.best[0] / pairs, 1e3 * times.best[1] / pairs, times.speedup,
                threads, target, gMachineSpeedup);
        }
    }
    Graphics::GFXToolkit::Shutdown();
}
} // namespace

BENCHMARK(BM_MachineCompute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IntersectionEdgesCreation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
