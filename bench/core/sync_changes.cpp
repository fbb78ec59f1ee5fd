// Throughput of SyncChanges: 100,000 queued edits of 100,000 nodes in a world
// that takes part in notification, against the same edits applied directly to
// the nodes and the world, in the same run.

#include "core/changes/ChangePacket.h"
#include "core/changes/StandardObjectManager.h"
#include "core/nodes/ARenderNode.h"
#include "core/worlds/AWorld.h"
#include "platform/objects/model/AutoPtr.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr int kNodes = 100000;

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
        state.PauseTiming();
        for (int i = 0; i < kNodes; ++i)
            manager.ChangeNode(Edit(scene.nodes[i], i + round));
        ++round;
        state.ResumeTiming();
        manager.SyncChanges();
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
        state.PauseTiming();
        for (int i = 0; i < kNodes; ++i)
        {
            packets[i] = Edit(scene.nodes[i], i + round);
            packets[i]->AddRef();
        }
        ++round;
        state.ResumeTiming();
        for (ChangePacket* packet : packets)
        {
            unsigned int flags = packet->ChangeType();
            scene.world->NodeAboutToChange(packet->Node(), flags);
            packet->UpdateNode();
            scene.world->NodeChanged(packet->Node(), flags);
            packet->ReleaseRef();
        }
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

BENCHMARK(BM_DirectApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueEdits)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
