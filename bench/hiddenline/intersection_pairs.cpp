// The pair computation of intersection edges over 64 occurrences of a
// 20,000-triangle indexed torus, each overlapping its neighbours: serial and
// parallel in one run. Reports ms per pair and the parallel speed-up.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "../PairedRuns.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "hiddenline/intersection/IntersectPair.h"
#include "hiddenline/intersection/OccurrenceData.h"
#include "hiddenline/intersection/OccurrenceNode.h"
#include "hiddenline/intersection/WorldVerticesCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"

using namespace Vyx;
using namespace Vyx::Graphics::IntersectionEdges;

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
            for (uint32_t v : {at(i, j), at(i + 1, j), at(i, j + 1), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)})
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

// Tori on an 8 × 8 grid, 1.8 apart: each cuts its four neighbours.
struct Scene
{
    OccurrenceNode root;
    Scene()
    {
        for (int k = 0; k < kOccurrences; ++k)
        {
            const float cx = 1.8f * (k % 8), cy = 1.8f * (k / 8);
            auto* node = new OccurrenceNode;
            const double r = kR + kTube;
            node->mBox = Objects::SBox3({cx - r, cy - r, -kTube}, {cx + r, cy + r, kTube});
            node->mVolume = 4 * r * r * 2 * kTube;
            node->mDirty = true;
            auto* data = new OccurrenceNode::OccurrenceData;
            data->mMeshes.push_back(MakeTorus(cx, cy));
            data->mMatrices.emplace_back();
            data->mVertexTotal = kMajor * kMinor;
            node->mData = data;
            OccurrenceNode::AddChildNode(&root, node);
        }
    }
    ~Scene() { OccurrenceNode::DestroyTree(&root); }
};

// One creation computation: pairs, parallel or serial loop, cache emptied.
// Answers the number of segments found and the pairs computed.
long long Compute(Scene& scene, bool parallel, size_t& pairCount)
{
    ListOfOccurrencePairs pairs;
    OccurrenceNode::BuildPairList(&scene.root, pairs);
    OccurrenceNode::SortPairs(pairs);
    pairCount = pairs.size();
    WorldVerticesCache cache(&pairs);
    IntersectPair::Run(cache, pairs, parallel);
    cache.EvictAll();
    long long segments = 0;
    for (OccurrencePair& p : pairs)
        if (p.mResult)
        {
            segments += p.mResult->RenderGeometry()->VertexCount() / 2;
            p.mResult->ReleaseRef();
        }
    return segments;
}

void BM_IntersectionPairs(benchmark::State& state)
{
    Scene scene;
    long long expected = -1;
    size_t pairs = 0;
    BenchSupport::PairedTimes times;
    const bool ok = BenchSupport::MeasurePairs(state, 1, false, [&](int mode) {
        const long long segments = Compute(scene, mode == 1, pairs);
        if (expected < 0)
            expected = segments;
        if (segments != expected || segments == 0)
        {
            state.SkipWithError("serial and parallel runs found different segments");
            return false;
        }
        return true;
    }, times);
    if (!ok)
        return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["segments"] = static_cast<double>(expected);
    state.counters["serial_ms_per_pair"] = 1e3 * times.best[0] / static_cast<double>(pairs);
    state.counters["parallel_ms_per_pair"] = 1e3 * times.best[1] / static_cast<double>(pairs);
    state.counters["speedup"] = times.speedup;
    state.counters["target_speedup"] = 0.6 * std::min(cores, 8u);
    std::printf("intersection pairs: %zu pairs, %lld segments, serial %.3f ms/pair, parallel %.3f ms/pair, "
                "speed-up %.2f on %u threads (target %.2f)\n",
                pairs, expected, 1e3 * times.best[0] / pairs, 1e3 * times.best[1] / pairs, times.speedup, cores,
                0.6 * std::min(cores, 8u));
}
} // namespace

BENCHMARK(BM_IntersectionPairs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
