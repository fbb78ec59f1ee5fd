// One pipeline pass over a million geometry nodes of a BSP world with the
// recording device: serially and in parallel on the task scheduler. Reports
// the time per node visited and the parallel speed-up measured in the same
// run, and the same for the nodes walked in the order they were made.

#include <benchmark/benchmark.h>
#include <tbb/enumerable_thread_specific.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/BSPWorld.h"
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
constexpr int kNodes = 1000000;

// Items draw through this callback: the pass's own cost is measured, not the
// recording device's log.
thread_local long tDraws = 0;
tbb::enumerable_thread_specific<long> gVisited(0);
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
            // The thread's counter is looked up once: the count is the
            // bench's, not the pass's, cost. Slots of the container stay put.
            thread_local long* visited = &gVisited.local();
            ++*visited;
        }
        return eContinue;
    }
};

// The recording device, without logging the command-mode call that ends
// every traversal item: the log would measure itself.
class QuietRecordingDevice : public Devices::RecordingDevice
{
public:
    QuietRecordingDevice() : RecordingDevice(u"RecordingDevice", true) {}
    void CommandMode(int) override {}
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
        device = new QuietRecordingDevice();
        device->AddRef();
        dc = new Devices::ADrawContext(device);
        dc->AddRef();
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        Devices::EffectInstance* instance = effect ? effect->NewInstance() : nullptr;
        world = new BSPWorld();
        world->AddRef();
        for (int i = 0, made = 0; made < kNodes; ++i)
        {
            // Nodes are made in Morton order over the grid, so that nodes
            // near each other in space are near each other in memory, as
            // the parts of one assembly usually are.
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
            Objects::SBox3 box(vec3<double>{double(x), double(y), double(z)},
                               vec3<double>{x + 0.5, y + 0.5, z + 0.5});
            node->WorldBox(box);
            world->Add(node);
            nodes.push_back(node);
        }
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

double gSerialNs = 0.0;
double gParallelNs = 0.0;
double gFlatSerialNs = 0.0;
double gFlatParallelNs = 0.0;

void RunPasses(benchmark::State& state, bool parallel, bool flat)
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
            flat ? static_cast<Objects::IWorld*>(scene.flat) : scene.world);
    };
    // The first pass splits the tree's cells and warms the state pools; it
    // also checks that every node is visited once.
    for (long& v : gVisited)
        v = 0;
    pass();
    long visited = 0;
    for (long v : gVisited)
        visited += v;
    if (visited != kNodes)
    {
        state.SkipWithError("a pass did not visit every node once");
        return;
    }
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
    const double perNode = best / kNodes;
    state.counters["ns_per_node"] = perNode;
    state.counters["threads"] = parallel ? Devices::Sys::MaxPipelineThreads() : 1;
    if (flat)
        (parallel ? gFlatParallelNs : gFlatSerialNs) = perNode;
    else
        (parallel ? gParallelNs : gSerialNs) = perNode;
}

void BM_PassSerial(benchmark::State& state)
{
    RunPasses(state, false, false);
}
void BM_PassParallel(benchmark::State& state)
{
    RunPasses(state, true, false);
}
void BM_FlatPassSerial(benchmark::State& state)
{
    RunPasses(state, false, true);
}
void BM_FlatPassParallel(benchmark::State& state)
{
    RunPasses(state, true, true);
}

BENCHMARK(BM_PassSerial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PassParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FlatPassSerial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FlatPassParallel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gSerialNs > 0.0 && gParallelNs > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gSerialNs / gParallelNs;
        std::printf("pipeline pass over %d geometry nodes of a BSP world:\n", kNodes);
        std::printf("  serial   %.1f ns per geometry node visited (target < 50)\n", gSerialNs);
        std::printf("  parallel %.1f ns per geometry node visited on %d threads\n", gParallelNs, threads);
        std::printf("  speed-up %.2f = %.2f x threads (target >= 0.6 x threads)\n", speedup,
                    speedup / threads);
    }
    if (gFlatSerialNs > 0.0 && gFlatParallelNs > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gFlatSerialNs / gFlatParallelNs;
        std::printf("the same nodes in the order they were made (flat world of 1000 chunk nodes):\n");
        std::printf("  serial   %.1f ns, parallel %.1f ns per node, speed-up %.2f = %.2f x threads\n",
                    gFlatSerialNs, gFlatParallelNs, speedup, speedup / threads);
    }
    benchmark::Shutdown();
    return 0;
}
