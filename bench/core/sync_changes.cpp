// Throughput of SyncChanges: 100,000 queued edits of 100,000 nodes in a world
// that takes part in notification, against the same edits applied directly to
// the nodes and the world, in the same run. Printed last: packets applied per
// second, the median of the runs, for both.

#include "core/changes/ChangePacket.h"
#include "core/changes/StandardObjectManager.h"
#include "core/nodes/ARenderNode.h"
#include "core/worlds/AWorld.h"
#include "platform/objects/model/AutoPtr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr int kNodes = 100000;

// Packets applied per second in each timed run, and the runs that did not
// tell the world of every change.
struct Runs
{
    std::vector<double> rates;
    int wrong = 0;
};
Runs gSync, gDirect;

class Node : public ARenderNode
{
public:
    Objects::SBox3 WorldBox() override { return {}; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
};

// Holds the nodes and counts what it is told, as a spatial world would react.
class CountingWorld : public AWorld
{
public:
    int Count() override { return static_cast<int>(mNodes.size()); }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override { return nullptr; }
    using AWorld::GetIterator;
    void Clear() override {}
    void NodeAboutToChange(Objects::ISpatialNode*, unsigned int flags) override { mAbout += flags != 0; }
    void NodeChanged(Objects::ISpatialNode*, unsigned int flags) override { mChanged += flags != 0; }
    long mAbout = 0;
    long mChanged = 0;
    std::vector<ARenderNode*> mNodes;

protected:
    bool AddNode(ARenderNode* node) override
    {
        mNodes.push_back(node);
        return true;
    }
    bool RemoveNode(ARenderNode*) override { return false; }
};

// Times `apply`, which applies kNodes packets, keeps its rate, and counts the
// run as wrong unless the world was told of each change once.
template <class Apply>
void TimeRun(benchmark::State& state, const CountingWorld& world, Runs& runs, Apply apply)
{
    const long changed = world.mChanged;
    const auto start = std::chrono::steady_clock::now();
    apply();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    runs.rates.push_back(kNodes / seconds);
    if (world.mChanged - changed != kNodes)
        ++runs.wrong;
}

struct Scene
{
    Objects::AutoPtr<CountingWorld> world = Objects::MakeShared<CountingWorld>();
    std::vector<Node*> nodes;
    Scene()
    {
        world->SupportsNotification(true);
        nodes.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i)
        {
            Node* node = Objects::MakeShared<Node>().Detach();
            world->Add(node);
            nodes.push_back(node);
        }
    }
    ~Scene()
    {
        for (Node* node : nodes)
        {
            world->Remove(node);
            node->ReleaseRef();
        }
        world = nullptr;
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

ChangePacket* Edit(Node* node, int i)
{
    ChangePacket* packet = new ChangePacket(node);
    packet->ChangeType((i & 1) ? ChangeFlag::SetNotDrawn : ChangeFlag::ClearNotDrawn);
    return packet;
}

void BM_SyncChanges(benchmark::State& state)
{
    Scene& scene = TheScene();
    StandardObjectManager manager(scene.world);
    int round = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kNodes; ++i)
            manager.ChangeNode(Edit(scene.nodes[i], i + round));
        ++round;
        TimeRun(state, *scene.world, gSync, [&] { manager.SyncChanges(); });
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    benchmark::DoNotOptimize(scene.world->mChanged);
}

// The same edits applied without the manager: each packet updates its node
// and the world is told directly.
void BM_DirectApply(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<ChangePacket*> packets(kNodes);
    int round = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kNodes; ++i)
        {
            packets[i] = Edit(scene.nodes[i], i + round);
            packets[i]->AddRef();
        }
        ++round;
        TimeRun(state, *scene.world, gDirect,
                [&]
                {
                    for (ChangePacket* packet : packets)
                    {
                        unsigned int flags = packet->ChangeType();
                        scene.world->NodeAboutToChange(packet->Node(), flags);
                        packet->UpdateNode();
                        scene.world->NodeChanged(packet->Node(), flags);
                        packet->ReleaseRef();
                    }
                });
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    benchmark::DoNotOptimize(scene.world->mChanged);
}

// Queuing from one thread, for scale.
void BM_QueueEdits(benchmark::State& state)
{
    Scene& scene = TheScene();
    StandardObjectManager manager(scene.world);
    int round = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kNodes; ++i)
            manager.ChangeNode(Edit(scene.nodes[i], i + round));
        ++round;
        state.PauseTiming();
        manager.SyncChanges();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
} // namespace

BENCHMARK(BM_DirectApply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);
BENCHMARK(BM_SyncChanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);
BENCHMARK(BM_QueueEdits)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!gSync.rates.empty() && !gDirect.rates.empty())
    {
        BenchSupport::SameWork::Check(
            "SyncChanges against the edits applied directly", gSync.wrong == 0 && gDirect.wrong == 0,
            "runs that did not tell the world of all %d changes: %d of %zu synchronized, %d "
            "of %zu direct",
            kNodes, gSync.wrong, gSync.rates.size(), gDirect.wrong, gDirect.rates.size());
        const double sync = BenchSupport::Median(gSync.rates);
        const double direct = BenchSupport::Median(gDirect.rates);
        std::printf("%d packets a run, median of %zu runs:\n", kNodes, gSync.rates.size());
        std::printf("  applied directly  %.2f million packets per second\n", direct / 1e6);
        std::printf("  SyncChanges       %.2f million packets per second (target >= 5), %.2f of direct\n",
                    sync / 1e6, sync / direct);
    }
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
