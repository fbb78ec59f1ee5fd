// One pipeline pass over a million geometry nodes of a BSP world with the
// recording device: serially and in parallel on the task scheduler. Reports
// the time per node visited and the parallel speed-up measured in the same
// run, and the same for the nodes walked in the order they were made.

#include <benchmark/benchmark.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

#include "bench/GridScenes.h"
#include "bench/PairedRuns.h"
#include "bench/SameWork.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr int kNodes = 1000000;

// Items draw through this callback: the pass's own cost is measured, not the
// recording device's log.
thread_local long tDraws = 0;
tbb::enumerable_thread_specific<long> gVisited(0);
// The geometry nodes in the order a serial pass visits them, recorded once.
std::vector<GeometryNode*> gOrder;
bool gRecordOrder = false;
void CountDraw(Devices::ADrawContext&, const Devices::EffectInstance&)
{
    ++tDraws;
}

// Walks one slice of a node array.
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

// A node whose children are one slice of geometry nodes: a flat world of
// these walks the nodes in the order they were made.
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
        {
            state->AddItem(g->RenderItem());
            if (gRecordOrder)
                gOrder.push_back(g);
            // The thread's counter is looked up once: the count is the
            // bench's, not the pass's, cost. Slots of the container stay put.
            thread_local long* visited = &gVisited.local();
            ++*visited;
        }
        return eContinue;
    }
};

// A million geometry nodes on a 100 x 100 x 100 grid in a BSP world.
struct Scene
{
    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* dc = nullptr;
    BSPWorld* world = nullptr;

    Scene()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<BenchSupport::QuietRecordingDevice>().Detach();
        dc = Objects::MakeShared<Devices::ADrawContext>(device).Detach();
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        Devices::EffectInstance* instance = effect ? effect->NewInstance() : nullptr;
        world = Objects::MakeShared<BSPWorld>().Detach();
        BenchSupport::ForEachGridCell(100, kNodes,
                                      [&](int x, int y, int z)
                                      {
                                          auto* node = new GeometryNode();
                                          node->RenderItem(
                                              new Devices::RenderItem(instance, nullptr, &CountDraw));
                                          Objects::SBox3 box(vec3<double>{double(x), double(y), double(z)},
                                                             vec3<double>{x + 0.5, y + 0.5, z + 0.5});
                                          node->WorldBox(box);
                                          world->Add(node);
                                          nodes.push_back(node);
                                      });
        for (int c = 0; c < kNodes / 1000; ++c)
            chunks.push_back(new ChunkNode(nodes.data() + size_t(c) * 1000, 1000));
        flat = new ListWorld(chunks.data(), 0, int(chunks.size()));
    }

    std::vector<ARenderNode*> nodes;
    std::vector<ARenderNode*> chunks;
    ListWorld* flat = nullptr;
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

// Unmeasured serial and parallel passes before the measured ones.
constexpr int kSettlingPairs = 10;

double gSerialNs = 0.0;
double gParallelNs = 0.0;
double gFlatSerialNs = 0.0;
double gFlatParallelNs = 0.0;
double gSpeedup = 0.0;
double gFlatSpeedup = 0.0;

// Runs serial and parallel passes in turn, so that both meet the same load
// from the rest of the machine, and keeps the best time of each.
void RunPair(benchmark::State& state, bool flat)
{
    Scene& scene = TheScene();
    APipeline pipelines[2];
    for (int i = 0; i < 2; ++i)
    {
        auto* agents = new ListOfAgents();
        agents->Add(new ItemAgent());
        agents->Add(new DrawAgent());
        pipelines[i].Agents(agents);
        pipelines[i].MultiThreaded(i == 1);
    }
    auto pass = [&](APipeline& pipeline)
    {
        pipeline.Run(
            *scene.dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            flat ? static_cast<Objects::IWorld*>(scene.flat) : scene.world);
    };
    // The first passes split the tree's cells and warm the state pools; they
    // also check that both modes visit every node.
    long visited[2] = {0, 0};
    for (int mode = 0; mode < 2; ++mode)
    {
        for (long& v : gVisited)
            v = 0;
        pass(pipelines[mode]);
        for (long v : gVisited)
            visited[mode] += v;
    }
    if (!BenchSupport::SameWork::Check(
            flat ? "serial against parallel pass, nodes in the order made" : "serial against parallel pass",
            visited[0] == kNodes && visited[1] == kNodes, "visits of all %d nodes: %ld serial, %ld parallel",
            kNodes, visited[0], visited[1]))
    {
        state.SkipWithError("a pass did not visit every node once");
        return;
    }
    BenchSupport::PairedTimes times;
    if (!BenchSupport::MeasurePairs(
            state, kSettlingPairs, true,
            [&](int mode)
            {
                pass(pipelines[mode]);
                return true;
            },
            times))
        return;
    const double serial = times.best[0] * 1e9 / kNodes, parallel = times.best[1] * 1e9 / kNodes;
    state.counters["serial_ns_per_node"] = serial;
    state.counters["parallel_ns_per_node"] = parallel;
    state.counters["threads"] = Devices::Sys::MaxPipelineThreads();
    state.counters["speedup"] = times.speedup;
    (flat ? gFlatSerialNs : gSerialNs) = serial;
    (flat ? gFlatParallelNs : gParallelNs) = parallel;
    (flat ? gFlatSpeedup : gSpeedup) = times.speedup;
}

double gFloorSerialNs = 0.0;
double gFloorParallelNs = 0.0;
double gFloorSpeedup = 0.0;

// The memory floor of a pass: what it cannot avoid doing to every node, in
// the order a serial pass visits them, without the traversal itself: claim
// the node, read its item, take and drop a reference on the item. Serial and
// parallel in turn, as the passes.
void BM_MemoryFloor(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (gOrder.empty())
    {
        APipeline pipeline;
        auto* agents = new ListOfAgents();
        agents->Add(new ItemAgent());
        pipeline.Agents(agents);
        gRecordOrder = true;
        pipeline.Run(
            *scene.dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            scene.world);
        gRecordOrder = false;
    }
    if (gOrder.size() != size_t(kNodes))
    {
        state.SkipWithError("the recorded order does not hold every node once");
        return;
    }
    auto touch = [](size_t first, size_t last)
    {
        for (size_t i = first; i < last; ++i)
        {
            GeometryNode* g = gOrder[i];
            // The node's lines well ahead, its item's once the node is in.
            if (i + 16 < last)
            {
                const char* n = reinterpret_cast<const char*>(gOrder[i + 16]);
                __builtin_prefetch(n);
                __builtin_prefetch(n + 64);
                __builtin_prefetch(n + 128);
            }
            if (i + 8 < last)
                if (Devices::IRenderItem* ahead = gOrder[i + 8]->RenderItem())
                    __builtin_prefetch(ahead);
            if (!g->BeginTraversal())
                continue;
            if (Devices::IRenderItem* item = g->RenderItem())
            {
                item->AddRef();
                item->ReleaseRef();
            }
            g->EndTraversal();
        }
    };
    auto touchAll = [&](bool parallel)
    {
        if (!parallel)
            touch(0, gOrder.size());
        else
            tbb::parallel_for(tbb::blocked_range<size_t>(0, gOrder.size(), 1024),
                              [&](const tbb::blocked_range<size_t>& r) { touch(r.begin(), r.end()); });
    };
    BenchSupport::PairedTimes times;
    if (!BenchSupport::MeasurePairs(
            state, kSettlingPairs, false,
            [&](int mode)
            {
                touchAll(mode == 1);
                return true;
            },
            times))
        return;
    gFloorSerialNs = times.best[0] * 1e9 / kNodes;
    gFloorParallelNs = times.best[1] * 1e9 / kNodes;
    gFloorSpeedup = times.speedup;
    state.counters["serial_ns_per_node"] = gFloorSerialNs;
    state.counters["parallel_ns_per_node"] = gFloorParallelNs;
    state.counters["speedup"] = gFloorSpeedup;
}

void BM_BSPPass(benchmark::State& state)
{
    RunPair(state, false);
}
void BM_FlatPass(benchmark::State& state)
{
    RunPair(state, true);
}

BENCHMARK(BM_BSPPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FlatPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MemoryFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gSerialNs > 0.0 && gParallelNs > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gSpeedup;
        std::printf("pipeline pass over %d geometry nodes of a BSP world:\n", kNodes);
        std::printf("  serial   %.1f ns per geometry node visited, best pass (target < 50)\n", gSerialNs);
        std::printf("  parallel %.1f ns per geometry node visited on %d threads\n", gParallelNs, threads);
        std::printf("  speed-up %.2f = %.2f x threads, median of paired passes (target >= 0.6 x threads)\n",
                    speedup, speedup / threads);
        const double bestRatio = gSerialNs / gParallelNs;
        std::printf("  best serial over best parallel %.2f = %.2f x threads\n", bestRatio,
                    bestRatio / threads);
    }
    if (gFlatSerialNs > 0.0 && gFlatParallelNs > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gFlatSpeedup;
        std::printf("the same nodes in the order they were made (flat world of 1000 chunk nodes):\n");
        std::printf("  serial   %.1f ns, parallel %.1f ns per node, speed-up %.2f = %.2f x threads\n",
                    gFlatSerialNs, gFlatParallelNs, speedup, speedup / threads);
    }
    if (gFloorSerialNs > 0.0 && gFloorParallelNs > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gFloorSpeedup;
        std::printf(
            "memory floor (claim each node and reference its item, in the pass's order, no traversal):\n");
        std::printf("  serial   %.1f ns, parallel %.1f ns per node, speed-up %.2f = %.2f x threads\n",
                    gFloorSerialNs, gFloorParallelNs, speedup, speedup / threads);
        if (gSerialNs > 0.0 && gParallelNs > 0.0)
            std::printf("  the BSP pass's speed-up is %.2f of the floor's\n", gSpeedup / speedup);
    }
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
