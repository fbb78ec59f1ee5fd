// One pipeline pass over a million geometry nodes with the recording
// device: serially and in parallel on the task scheduler. Reports the time
// per node visited and the parallel speed-up measured in the same run.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/GeometryNode.h"
#include "core/ListWorld.h"
#include "pipeline/DrawAgent.h"
#include "pipeline/Pipeline.h"
#include "pipeline/TraversalState.h"
#include "platform/devices/DevCacheManager.h"
#include "platform/devices/Effect.h"
#include "platform/devices/EffectInstance.h"
#include "platform/devices/RecordingDevice.h"
#include "platform/devices/RenderItem.h"
#include "platform/devices/Sys.h"
#include "platform/objects/UString.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr int kChunks = 1000;
constexpr int kNodesPerChunk = 1000;
constexpr int kNodes = kChunks * kNodesPerChunk;
constexpr int kVisited = kNodes + kChunks;

// Walks one slice of the node array.
class SliceIterator : public Objects::IWorldIterator
{
public:
    SliceIterator(ARenderNode* const* nodes, int count) : mNodes(nodes), mCount(count) {}
    void MoveFirst(vec3<float>) override { mIndex = 0; }
    Objects::ISpatialNode* MoveNext() override { return mIndex < mCount ? mNodes[mIndex++] : nullptr; }

private:
    ARenderNode* const* mNodes;
    int mCount;
    int mIndex = 0;
};

// A node whose children are one slice of geometry nodes, so that a parallel
// pass has a thousand iterators to spread over its threads.
class ChunkNode : public ARenderNode
{
public:
    ChunkNode(ARenderNode* const* nodes, int count) : mNodes(nodes), mCount(count) {}
    Objects::SBox3 WorldBox() override { return Objects::SBox3(); }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override
    {
        return new SliceIterator(mNodes, mCount);
    }
    using ARenderNode::GetIterator;
    bool HasChildren() override { return true; }

private:
    ARenderNode* const* mNodes;
    int mCount;
};

// Hands a geometry node's item to the state, as the realizing agents do.
class ItemAgent : public AAgent
{
public:
    Objects::IClone* Clone() override { return new ItemAgent(); }
    EAgentControl Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        ARenderNode* node = state->RenderNode();
        if (!node)
            return eContinue;
        if (auto* g = static_cast<GeometryNode*>(node->GetInterface(GeometryNode::InterfaceID())))
            state->AddItem(g->RenderItem());
        return eContinue;
    }
};

// Items draw through this callback: the pass's own cost is measured, not the
// recording device's log.
thread_local long tDraws = 0;
void CountDraw(Devices::ADrawContext&, const Devices::EffectInstance&)
{
    ++tDraws;
}

struct Scene
{
    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* dc = nullptr;
    std::vector<ARenderNode*> nodes;
    std::vector<ARenderNode*> chunks;
    ListWorld* world = nullptr;

    Scene()
    {
        Devices::Sys::Initialize();
        device = new Devices::RecordingDevice(u"RecordingDevice", true);
        device->AddRef();
        dc = new Devices::ADrawContext(device);
        dc->AddRef();
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        Devices::EffectInstance* instance = effect ? effect->NewInstance() : nullptr;
        nodes.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i)
        {
            auto* node = new GeometryNode();
            node->AddRef();
            node->RenderItem(new Devices::RenderItem(instance, nullptr, &CountDraw));
            nodes.push_back(node);
        }
        for (int c = 0; c < kChunks; ++c)
        {
            auto* chunk = new ChunkNode(nodes.data() + size_t(c) * kNodesPerChunk, kNodesPerChunk);
            chunk->AddRef();
            chunks.push_back(chunk);
        }
        world = new ListWorld(chunks.data(), 0, kChunks);
    }
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

double gSerialNs = 0.0;
double gParallelNs = 0.0;

void RunPasses(benchmark::State& state, bool parallel)
{
    Scene& scene = TheScene();
    APipeline pipeline;
    auto* agents = new ListOfAgents();
    agents->Add(new ItemAgent());
    agents->Add(new DrawAgent());
    pipeline.Agents(agents);
    pipeline.MultiThreaded(parallel);
    auto pass = [&]
    {
        pipeline.Run(
            *scene.dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            scene.world);
    };
    pass(); // warms the state pools and per-thread storage
    double best = 1e300;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        pass();
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ns);
        state.SetIterationTime(ns * 1e-9);
    }
    const double perNode = best / kVisited;
    state.counters["ns_per_node"] = perNode;
    state.counters["threads"] = parallel ? Devices::Sys::MaxPipelineThreads() : 1;
    (parallel ? gParallelNs : gSerialNs) = perNode;
}

void BM_PassSerial(benchmark::State& state)
{
    RunPasses(state, false);
}
void BM_PassParallel(benchmark::State& state)
{
    RunPasses(state, true);
}

BENCHMARK(BM_PassSerial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PassParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gSerialNs > 0.0 && gParallelNs > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gSerialNs / gParallelNs;
        std::printf("pipeline pass over %d geometry nodes (list world of %d chunk nodes):\n", kNodes,
                    kChunks);
        std::printf("  serial   %.1f ns per node visited (target < 50)\n", gSerialNs);
        std::printf("  parallel %.1f ns per node visited on %d threads\n", gParallelNs, threads);
        std::printf("  speed-up %.2f = %.2f x threads (target >= 0.6 x threads)\n", speedup,
                    speedup / threads);
    }
    benchmark::Shutdown();
    return 0;
}
