// A BSP world of 1,000,000 nodes with random boxes against a flat list of the
// same nodes. Each workload runs as a pair, "<workload>/list" (the baseline)
// and "<workload>/bsp":
//   Build: filling a node list, against adding every node to a BSP world and
//          splitting its tree with a first traversal;
//   Walk:  a frustum test of every node of the list, against a traversal of
//          the world that tests cells first and skips the cells outside
//          (Walk10: a view 20 degrees wide, Walk30: 60 degrees).
// Both walks find the same visible nodes. After the run the ratio bsp / list
// of every pair is printed (below 1 is faster), with the nodes visited per
// second of each walk.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/SameWork.h"
#include "core/bsp/BSPWorld.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/RenderNodeList.h"
#include "platform/objects/model/AutoPtr.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::ISpatialNode;
using Objects::SBox3;

namespace
{
constexpr int kNodes = 1000000;
constexpr double kSpace = 1000.0;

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

// The nodes, made once: boxes of up to 4 units anywhere in a cube of 1000.
const std::vector<ARenderNode*>& Nodes()
{
    static const std::vector<ARenderNode*> nodes = []
    {
        std::vector<ARenderNode*> v;
        v.reserve(kNodes);
        std::mt19937 random(2024);
        std::uniform_real_distribution<double> position(0.0, kSpace), size(0.1, 4.0);
        for (int i = 0; i < kNodes; ++i)
        {
            const double x = position(random), y = position(random), z = position(random);
            BoxNode* n = Objects::MakeShared<BoxNode>(
                             SBox3(vec3<double>{x, y, z},
                                   vec3<double>{x + size(random), y + size(random), z + size(random)}))
                             .Detach();
            v.push_back(n);
        }
        return v;
    }();
    return nodes;
}

// A view frustum looking along +x from outside the cube, `halfAngle` degrees
// to each side: six planes n.x + d >= 0 inside.
struct Frustum
{
    double n[6][3];
    double d[6];

    explicit Frustum(double halfAngle)
    {
        const double ex = -300.0, ey = 500.0, ez = 500.0, t = std::tan(halfAngle * M_PI / 180.0);
        Set(0, 1, 0, 0, -(ex + 310.0)); // near
        Set(1, -1, 0, 0, ex + 1200.0);  // far
        Set(2, t, -1, 0, -t * ex + ey);
        Set(3, t, 1, 0, -t * ex - ey);
        Set(4, t, 0, -1, -t * ex + ez);
        Set(5, t, 0, 1, -t * ex - ez);
    }
    void Set(int i, double a, double b, double c, double dd)
    {
        n[i][0] = a;
        n[i][1] = b;
        n[i][2] = c;
        d[i] = dd;
    }
    // False when the box lies wholly outside one plane.
    bool Meets(const SBox3& box) const
    {
        for (int i = 0; i < 6; ++i)
        {
            const double px = n[i][0] >= 0 ? box.mMax.x : box.mMin.x;
            const double py = n[i][1] >= 0 ? box.mMax.y : box.mMin.y;
            const double pz = n[i][2] >= 0 ? box.mMax.z : box.mMin.z;
            if (n[i][0] * px + n[i][1] * py + n[i][2] * pz + d[i] < 0.0)
                return false;
        }
        return true;
    }
};

const vec3<float> kEye{-300.0f, 500.0f, 500.0f};

struct WalkCount
{
    long long visible = 0;
    long long tested = 0;
};

void WalkNode(ISpatialNode* node, const Frustum& frustum, WalkCount& count)
{
    ++count.tested;
    if (!frustum.Meets(node->WorldBox()))
        return;
    if (!node->IsCell())
    {
        ++count.visible;
        return;
    }
    Objects::IWorldIterator* it = node->GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst(kEye);
    while (ISpatialNode* child = it->MoveNext())
        WalkNode(child, frustum, count);
    it->Delete();
}

WalkCount WalkWorld(BSPWorld* world, const Frustum& frustum)
{
    WalkCount count;
    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst(kEye);
    while (ISpatialNode* n = it->MoveNext())
        WalkNode(n, frustum, count);
    it->Delete();
    return count;
}

BSPWorld* NewWorld(double* addSeconds = nullptr, double* splitSeconds = nullptr)
{
    using Clock = std::chrono::steady_clock;
    BSPWorld* world = Objects::MakeShared<BSPWorld>().Detach();
    const auto t0 = Clock::now();
    for (ARenderNode* n : Nodes())
        world->Add(n);
    const auto t1 = Clock::now();
    // The first traversal to reach the root splits the whole tree.
    Objects::IWorldIterator* it = world->Root()->GetIterator(Objects::eSceneFilterOriginal);
    it->Delete();
    const auto t2 = Clock::now();
    if (addSeconds)
        *addSeconds += std::chrono::duration<double>(t1 - t0).count();
    if (splitSeconds)
        *splitSeconds += std::chrono::duration<double>(t2 - t1).count();
    return world;
}

void BuildList(benchmark::State& state)
{
    Nodes();
    for (auto _ : state)
    {
        RenderNodeList list;
        for (ARenderNode* n : Nodes())
            list.Add(n);
        benchmark::DoNotOptimize(list.Data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BuildBSP(benchmark::State& state)
{
    Nodes();
    double add = 0, split = 0;
    for (auto _ : state)
    {
        BSPWorld* world = NewWorld(&add, &split);
        state.PauseTiming();
        state.counters["leaves"] = world->Root()->TotalLeafCellCount();
        state.counters["interior_cells"] = world->Root()->TotalInteriorCellCount();
        world->ReleaseRef();
        state.ResumeTiming();
    }
    state.counters["add_s"] = add / double(state.iterations());
    state.counters["split_s"] = split / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kNodes);
}

// The visible nodes each walk found, by view angle: [0] the list's, [1] the
// world's. Both must find the same number.
std::map<int, std::pair<long long, long long>> gVisible;

void WalkList(benchmark::State& state, double halfAngle)
{
    const Frustum frustum(halfAngle);
    RenderNodeList list;
    for (ARenderNode* n : Nodes())
        list.Add(n);
    long long visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        ARenderNode* const* d = list.Data();
        for (int i = 0, c = list.Count(); i < c; ++i)
            if (frustum.Meets(d[i]->WorldBox()))
                ++visible;
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = double(visible);
    gVisible[int(halfAngle)].first = visible;
    state.counters["tested"] = double(kNodes);
    state.counters["visited_per_s"] =
        benchmark::Counter(double(kNodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void WalkBSP(benchmark::State& state, double halfAngle)
{
    const Frustum frustum(halfAngle);
    static BSPWorld* world = NewWorld();
    WalkCount count;
    for (auto _ : state)
    {
        count = WalkWorld(world, frustum);
        benchmark::DoNotOptimize(count.visible);
    }
    state.counters["visible"] = double(count.visible);
    gVisible[int(halfAngle)].second = count.visible;
    state.counters["tested"] = double(count.tested);
    state.counters["visited_per_s"] =
        benchmark::Counter(double(count.tested) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Console output as usual, plus the ratio of every pair at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
        {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            const std::string name = r.run_name.function_name;
            const size_t list = name.rfind("/list");
            const size_t bsp = name.rfind("/bsp");
            if (list != std::string::npos)
                mTimes[name.substr(0, list)].first = r.GetAdjustedRealTime();
            else if (bsp != std::string::npos)
                mTimes[name.substr(0, bsp)].second = r.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %14s %14s %9s\n", "workload", "list (ms)", "bsp (ms)", "bsp/list");
        for (const auto& [name, t] : mTimes)
            if (t.first > 0 && t.second > 0)
                std::printf("%-10s %14.2f %14.2f %9.3f\n", name.c_str(), t.first, t.second,
                            t.second / t.first);
        for (const auto& [angle, visible] : gVisible)
            if (visible.first > 0 && visible.second > 0)
                BenchSupport::SameWork::Check(("Walk" + std::to_string(angle) + ", bsp against list").c_str(),
                                              visible.first == visible.second,
                                              "visible nodes found: %lld by the world, %lld by the list",
                                              visible.second, visible.first);
    }

private:
    std::map<std::string, std::pair<double, double>> mTimes;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Build/list", BuildList)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("Build/bsp", BuildBSP)->Unit(benchmark::kMillisecond)->Iterations(3);
    // A narrow view (about 7% of the nodes visible) and a wide one (about 60%).
    for (int angle : {10, 30})
    {
        const std::string name = "Walk" + std::to_string(angle);
        benchmark::RegisterBenchmark((name + "/list").c_str(), WalkList, double(angle))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/bsp").c_str(), WalkBSP, double(angle))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
