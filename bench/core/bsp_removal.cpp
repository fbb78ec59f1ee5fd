// Removing every node, in random order, from a BSP world that has not been
// traversed yet, against adding the same nodes, in the same iteration. The
// nodes have random boxes (the first removal splits the tree), one box shared
// by all (a leaf that cannot be split) or empty boxes (nodes without geometry
// yet, which stay in the root). A removal that finds its cell without
// scanning the members costs a few memory accesses whatever the size of the
// world: the ratio remove / add printed after the run grows only as those
// accesses leave the caches, not in proportion to the number of nodes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/SameWork.h"
#include "core/bsp/BSPWorld.h"
#include "core/nodes/ARenderNode.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::SBox3;

namespace
{
enum EBoxes
{
    eRandomBoxes,
    eSharedBox,
    eEmptyBoxes
};
const char* const kBoxNames[] = {"random", "shared", "empty"};

class BoxNode : public ARenderNode
{
public:
    explicit BoxNode(const SBox3& box) : mBox(box) {}
    SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}

private:
    SBox3 mBox;
};

std::vector<ARenderNode*> MakeNodes(EBoxes boxes, int count)
{
    std::vector<ARenderNode*> nodes;
    nodes.reserve(count);
    std::mt19937 random(99);
    std::uniform_real_distribution<double> position(0.0, 1000.0), size(0.1, 4.0);
    for (int i = 0; i < count; ++i)
    {
        SBox3 box;
        if (boxes == eSharedBox)
            box = SBox3(vec3<double>{0, 0, 0}, vec3<double>{1, 1, 1});
        else if (boxes == eRandomBoxes)
        {
            const double x = position(random), y = position(random), z = position(random);
            box = SBox3(vec3<double>{x, y, z},
                        vec3<double>{x + size(random), y + size(random), z + size(random)});
        }
        ARenderNode* n = new BoxNode(box);
        n->AddRef();
        nodes.push_back(n);
    }
    return nodes;
}

struct Times
{
    double add = 0;
    double remove = 0;
};
std::map<std::string, Times> gTimes;
// Runs in which the removals took out every node added, of all runs.
int gRunsAllRemoved = 0, gRuns = 0;

void AddThenRemove(benchmark::State& state, EBoxes boxes, int count)
{
    using Clock = std::chrono::steady_clock;
    std::vector<ARenderNode*> nodes = MakeNodes(boxes, count);
    std::vector<ARenderNode*> order = nodes;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    double add = 0, remove = 0;
    for (auto _ : state)
    {
        BSPWorld* world = new BSPWorld();
        world->AddRef();
        const auto t0 = Clock::now();
        for (ARenderNode* n : nodes)
            world->Add(n);
        const auto t1 = Clock::now();
        int removed = 0;
        for (ARenderNode* n : order)
            removed += world->Remove(n);
        const auto t2 = Clock::now();
        ++gRuns;
        if (removed == count && world->Count() == 0)
            ++gRunsAllRemoved;
        else
            state.SkipWithError("a node was not found");
        world->ReleaseRef();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        const double r = std::chrono::duration<double>(t2 - t1).count();
        add += a;
        remove += r;
        state.SetIterationTime(a + r);
    }
    for (ARenderNode* n : nodes)
        n->ReleaseRef();
    const double perNode = 1e9 / (double(count) * double(state.iterations()));
    state.counters["add_ns"] = add * perNode;
    state.counters["remove_ns"] = remove * perNode;
    Times& t = gTimes[std::string(kBoxNames[boxes]) + "/" + std::to_string(count)];
    t.add = add * perNode;
    t.remove = remove * perNode;
}
} // namespace

int main(int argc, char** argv)
{
    for (EBoxes boxes : {eRandomBoxes, eSharedBox, eEmptyBoxes})
        for (int count : {10000, 40000, 160000})
            benchmark::RegisterBenchmark(
                (std::string("AddRemove/") + kBoxNames[boxes] + "/" + std::to_string(count)).c_str(),
                AddThenRemove, boxes, count)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-16s %12s %12s %14s\n", "world", "add (ns)", "remove (ns)", "remove/add");
    for (const auto& [name, t] : gTimes)
        if (t.add > 0)
            std::printf("%-16s %12.1f %12.1f %14.2f\n", name.c_str(), t.add, t.remove, t.remove / t.add);
    if (gRuns > 0)
        BenchSupport::SameWork::Check("removing against adding", gRunsAllRemoved == gRuns,
                                      "runs in which the removals took out every node added: %d of %d",
                                      gRunsAllRemoved, gRuns);
    return BenchSupport::SameWork::Report();
}
