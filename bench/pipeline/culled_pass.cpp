// The standard agent list's pass over a million geometry nodes of a BSP
// world, a tenth of them in view, against a pass of the draw agent alone
// over the same world, serially and in parallel, in one run. Items draw
// through a counting callback, so the figures are the pass's own cost.
//
// Then the same pass on OpenSceneGraph's cull benchmark scene: a million
// unit boxes at uniform random positions, added to a BSP world in that
// random order, seen from the centre of the cube along +x with the field of
// view that puts a tenth of them in view. With OpenSceneGraph installed, the
// same boxes as its Group trees are culled by its SceneView in the same run,
// and the ratios of the two are printed last. Both must hand over the same
// boxes (by index), and serial and parallel passes the same items: the
// program fails otherwise. The same boxes again in Morton order, sixteen to
// a group node whose matrix places them, against OpenSceneGraph's Morton
// tree with a MatrixTransform over every sixteen boxes.

#include <benchmark/benchmark.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/culling/LODAgent.h"
#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

#include "bench/GridScenes.h"
#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "platform/objects/model/AutoPtr.h"

#if VYX_HAVE_OSG
#include <osg/FrameStamp>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Notify>
#include <osgUtil/RenderStage>
#include <osgUtil/SceneView>
#include <osgUtil/StateGraph>
#endif

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr int kNodes = 1000000;
const char16_t* kStandardList = u"DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
                                u"SwapAgent,TextureAgent,TextAgent,DrawAgent";

// Per-thread counts of drawn items, summed after a pass.
tbb::enumerable_thread_specific<long> gDraws(0);
void CountDraw(Devices::ADrawContext&, const Devices::EffectInstance&)
{
    // The thread's slot is found once: slots stay where they are.
    thread_local long* mine = &gDraws.local();
    ++*mine;
}

// While set, items drawn record their box index per thread (checking passes
// only; measured passes leave it clear).
bool gRecordDrawn = false;
tbb::enumerable_thread_specific<std::vector<int>> gDrawn;

// An item that knows the index of its box, so that a checking pass can say
// which boxes it drew, not only how many.
class IndexedItem : public Devices::RenderItem
{
public:
    IndexedItem(Devices::EffectInstance* instance, int index)
        : Devices::RenderItem(instance, nullptr, &CountDraw), mIndex(index)
    {
    }
    void Draw(Devices::ADrawContext& context, bool flag = false) override
    {
        if (gRecordDrawn)
            gDrawn.local().push_back(mIndex);
        Devices::RenderItem::Draw(context, flag);
    }

private:
    int mIndex;
};

// A draw context on a quiet recording device, a camera and a BSP world of
// geometry nodes that draw through the counting callback; the scenes live
// until the program ends.
struct PassScene
{
    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* dc = nullptr;
    BSPWorld* world = nullptr;
    Devices::EffectInstance* instance = nullptr;
    int boxes = 0;

    PassScene(int width, int height)
    {
        GFXToolkit::Initialize();
        device = Objects::MakeShared<BenchSupport::QuietRecordingDevice>(width, height).Detach();
        dc = Objects::MakeShared<Devices::ADrawContext>(device).Detach();
        dc->ViewportSize(width, height);
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        instance = effect ? effect->NewInstance() : nullptr;
        world = Objects::MakeShared<BSPWorld>().Detach();
    }

    void Camera(const Objects::ADevMatrix& view, const Objects::ADevMatrix& projection)
    {
        Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(
            new Objects::SharedMatrix(view), new Objects::SharedMatrix(projection));
        camera->Activate(*dc);
    }

    void AddBox(Objects::SBox3 box)
    {
        auto* node = new GeometryNode();
        node->RenderItem(new IndexedItem(instance, boxes++));
        node->WorldBox(box);
        world->Add(node);
    }
};

// A million nodes on a 100 x 100 x 100 grid (made in Morton order, as the
// parts of an assembly usually lie), seen by an orthographic camera along z
// that frames x 0 to 100 and y 0 to 10: a tenth of the grid.
struct Scene : PassScene
{
    Scene() : PassScene(1000, 100)
    {
        Camera(
            Objects::ADevMatrix::LookAtMatrix({50.0f, 5.0f, -10.0f}, {50.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}),
            Objects::ADevMatrix::ComputeOrthoProjection(100.0f, 10.0f, 1.0f, 200.0f, true));
        BenchSupport::ForEachGridCell(100, kNodes,
                                      [&](int x, int y, int z)
                                      {
                                          // Cells a little under one unit, so that the view's edge at
                                          // y = 10 falls between them.
                                          AddBox(Objects::SBox3(vec3<double>{x + 0.1, y + 0.1, z + 0.1},
                                                                vec3<double>{x + 0.6, y + 0.6, z + 0.6}));
                                      });
    }
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

// Unmeasured serial and parallel passes before the measured ones.
constexpr int kSettlingPairs = 20;

struct Figures
{
    double ms = 0.0;
    long draws = 0;
    // The median of the iterations' serial over parallel times (kept in the
    // parallel figures).
    double speedup = 0.0;
};
Figures gCulledSerial, gCulledParallel, gBaselineSerial, gBaselineParallel;
// The culled pass again, its parallel passes held to the processors of the
// machines the target is stated for.
constexpr int kTargetProcessors = 8;
Figures gCulledSerial8, gCulledParallel8;

ListOfAgents* MakeList(const char16_t* names)
{
    auto* list = new ListOfAgents();
    std::u16string all(names);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find(u',', start);
        if (end == std::u16string::npos)
            end = all.size();
        list->AddAgent(Objects::Intern(all.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return list;
}

// One pass over the scene's world; answers the number of items drawn.
long Pass(PassScene& scene, APipeline& pipeline)
{
    for (long& d : gDraws)
        d = 0;
    pipeline.Run(
        *scene.dc,
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
        scene.world);
    long drawn = 0;
    for (long d : gDraws)
        drawn += d;
    return drawn;
}

// The sorted indices of the boxes one pass draws.
std::vector<int> DrawnBoxes(PassScene& scene, APipeline& pipeline)
{
    for (std::vector<int>& d : gDrawn)
        d.clear();
    gRecordDrawn = true;
    Pass(scene, pipeline);
    gRecordDrawn = false;
    std::vector<int> all;
    for (const std::vector<int>& d : gDrawn)
        all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    return all;
}

// How two sorted sets of box indices differ: the count of each side's boxes
// the other lacks, and a first such box.
struct SetDifference
{
    size_t onlyFirst = 0, onlySecond = 0;
    int example = -1;
};
SetDifference Compare(const std::vector<int>& first, const std::vector<int>& second)
{
    std::vector<int> a, b;
    std::set_difference(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(a));
    std::set_difference(second.begin(), second.end(), first.begin(), first.end(), std::back_inserter(b));
    SetDifference d;
    d.onlyFirst = a.size();
    d.onlySecond = b.size();
    d.example = !a.empty() ? a.front() : !b.empty() ? b.front() : -1;
    return d;
}

ListOfAgents* MakeStandardList()
{
    return MakeList(kStandardList);
}
ListOfAgents* MakeDrawAgentList()
{
    return MakeList(u"DrawAgent");
}

// Runs serial and parallel passes of one agent list in turn, so that both
// meet the same load from the rest of the machine, and keeps the best time of
// each.
// With `arenaThreads`, parallel passes run in an arena of that many threads.
// `what` names the pass in the line that states its check.
void RunPair(benchmark::State& state, const char* what, PassScene& scene, ListOfAgents* (*makeList)(),
             Figures& serial, Figures& parallel, int arenaThreads = 0)
{
    APipeline pipelines[2];
    Figures* out[2] = {&serial, &parallel};
    for (int i = 0; i < 2; ++i)
    {
        pipelines[i].Agents(makeList());
        pipelines[i].MultiThreaded(i == 1);
    }
    std::unique_ptr<tbb::task_arena> arena;
    if (arenaThreads > 0)
        arena = std::make_unique<tbb::task_arena>(arenaThreads);
    auto pass = [&](APipeline& pipeline)
    {
        if (arena && &pipeline == &pipelines[1])
        {
            long drawn = 0;
            arena->execute([&] { drawn = Pass(scene, pipeline); });
            return drawn;
        }
        return Pass(scene, pipeline);
    };
    // The first passes split the tree's cells and warm the pools; both modes
    // must draw the same boxes.
    serial.draws = pass(pipelines[0]);
    parallel.draws = pass(pipelines[1]);
    const std::vector<int> serialBoxes = DrawnBoxes(scene, pipelines[0]);
    std::vector<int> parallelBoxes;
    if (arena)
        arena->execute([&] { parallelBoxes = DrawnBoxes(scene, pipelines[1]); });
    else
        parallelBoxes = DrawnBoxes(scene, pipelines[1]);
    const SetDifference d = Compare(serialBoxes, parallelBoxes);
    const bool same = serial.draws == parallel.draws && d.onlyFirst == 0 && d.onlySecond == 0 &&
                      size_t(serial.draws) == serialBoxes.size();
    if (!BenchSupport::SameWork::Check(
            what, same,
            "boxes drawn, by index: %zu serial, %zu parallel, %zu only serial, %zu only parallel, first "
            "differing box %d",
            serialBoxes.size(), parallelBoxes.size(), d.onlyFirst, d.onlySecond, d.example))
    {
        state.SkipWithError("serial and parallel passes drew different boxes");
        return;
    }
    BenchSupport::PairedTimes times;
    if (!BenchSupport::MeasurePairs(
            state, kSettlingPairs, true,
            [&](int mode)
            {
                if (pass(pipelines[mode]) == out[mode]->draws)
                    return true;
                state.SkipWithError("passes drew different numbers of items");
                return false;
            },
            times))
        return;
    serial.ms = times.best[0] * 1e3;
    parallel.ms = times.best[1] * 1e3;
    parallel.speedup = times.speedup;
    state.counters["speedup"] = parallel.speedup;
    state.counters["items_drawn"] = double(serial.draws);
    state.counters["serial_ms"] = serial.ms;
    state.counters["parallel_ms"] = parallel.ms;
    state.counters["threads"] = arenaThreads > 0 ? arenaThreads : Devices::Sys::MaxPipelineThreads();
}

void BM_Culled(benchmark::State& s)
{
    RunPair(s, "culled pass, grid", TheScene(), MakeStandardList, gCulledSerial, gCulledParallel);
}
void BM_DrawAgentOnly(benchmark::State& s)
{
    RunPair(s, "draw agent alone, grid", TheScene(), MakeDrawAgentList, gBaselineSerial, gBaselineParallel);
}

void BM_CulledOnTargetProcessors(benchmark::State& s)
{
    if (Devices::Sys::MaxPipelineThreads() <= kTargetProcessors)
    {
        s.SkipWithError("no more processors than the target's: the culled pass above is the figure");
        return;
    }
    RunPair(s, "culled pass, grid, 8 threads", TheScene(), MakeStandardList, gCulledSerial8, gCulledParallel8,
            kTargetProcessors);
}

// What this machine's processors deliver together, as a reference for the
// passes' speed-ups on shared or virtual machines: the same work done by one
// thread, then spread over every thread in small shares, as a pass spreads.
// The compute work keeps to registers; the memory work reads one word of
// every cache line of a buffer far larger than the caches.
double gComputeSpeedup = 0.0, gMemorySpeedup = 0.0;
constexpr int kSharesPerThread = 16;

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

// `share(k)` does share k of `shares` and answers a sum that keeps it from
// being optimized away.
template <class Share>
void RunMachineReference(benchmark::State& state, int shares, Share share, double& speedup)
{
    std::vector<uint64_t> sums(size_t(shares), 0);
    BenchSupport::PairedTimes times;
    BenchSupport::MeasurePairs(
        state, 1, false,
        [&](int mode)
        {
            if (mode == 0)
                for (int k = 0; k < shares; ++k)
                    sums[size_t(k)] += share(k);
            else
                tbb::parallel_for(0, shares, [&](int k) { sums[size_t(k)] += share(k); });
            return true;
        },
        times);
    uint64_t all = 0;
    for (uint64_t v : sums)
        all += v;
    benchmark::DoNotOptimize(all);
    speedup = times.speedup;
    state.counters["speedup"] = speedup;
    state.counters["threads"] = Devices::Sys::MaxPipelineThreads();
}

void BM_MachineCompute(benchmark::State& state)
{
    const int shares = Devices::Sys::MaxPipelineThreads() * kSharesPerThread;
    RunMachineReference(
        state, shares, [](int k) { return ComputeShare(uint64_t(k) + 1); }, gComputeSpeedup);
}

void BM_MachineMemory(benchmark::State& state)
{
    // 64 MB for every thread.
    const int threads = Devices::Sys::MaxPipelineThreads();
    const int shares = threads * kSharesPerThread;
    const size_t perShare = (size_t(64) << 20) / kSharesPerThread / sizeof(uint64_t);
    std::vector<uint64_t> buffer(perShare * size_t(shares), 1);
    RunMachineReference(
        state, shares,
        [&](int k)
        {
            const uint64_t* b = buffer.data() + perShare * size_t(k);
            uint64_t sum = 0;
            for (size_t i = 0; i < perShare; i += 64 / sizeof(uint64_t))
                sum += b[i];
            return sum;
        },
        gMemorySpeedup);
}

// --- OpenSceneGraph's cull benchmark scene ---------------------------------

constexpr int kAnchorBoxes = 1000000;
constexpr unsigned kAnchorSeed = 12345;
// The camera: at the centre of the cube looking along +x with z up, aspect 1,
// depth range 1 to 3000, the vertical field of view bisected until a tenth of
// the boxes are in view.
constexpr double kAnchorViewFraction = 0.10;
const vec3<float> kAnchorEye{500.0f, 500.0f, 500.0f};
const vec3<float> kAnchorTarget{1500.0f, 500.0f, 500.0f};
const vec3<float> kAnchorUp{0.0f, 0.0f, 1.0f};

// The box centres in the order they are made: uniform in [0, 1000)^3.
std::vector<vec3<float>> AnchorPositions()
{
    std::mt19937 rng(kAnchorSeed);
    std::uniform_real_distribution<float> u(0.0f, 1000.0f);
    std::vector<vec3<float>> positions(kAnchorBoxes);
    for (vec3<float>& p : positions)
    {
        const float x = u(rng);
        const float y = u(rng);
        const float z = u(rng);
        p = {x, y, z};
    }
    return positions;
}

unsigned ExpandBits(unsigned v)
{
    v = (v * 0x00010001u) & 0xFF0000FFu;
    v = (v * 0x00000101u) & 0x0F00F00Fu;
    v = (v * 0x00000011u) & 0xC30C30C3u;
    v = (v * 0x00000005u) & 0x49249249u;
    return v;
}

unsigned MortonCode(const vec3<float>& p)
{
    auto q = [](float x)
    {
        const int i = static_cast<int>(x * 1024.0f / 1000.0f);
        return static_cast<unsigned>(std::min(1023, std::max(0, i)));
    };
    return ExpandBits(q(p.x)) * 4 + ExpandBits(q(p.y)) * 2 + ExpandBits(q(p.z));
}

// The indices of the boxes sorted by the Morton code of their centres.
std::vector<int> MortonOrder(const std::vector<vec3<float>>& made)
{
    std::vector<unsigned> keys(made.size());
    for (size_t i = 0; i < made.size(); ++i)
        keys[i] = MortonCode(made[i]);
    std::vector<int> order(made.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    return order;
}

// Boxes to a group in the scene under transforms.
constexpr size_t kBoxesPerGroup = 16;

// Unit boxes at those centres, added to the world in that random order.
struct AnchorScene : PassScene
{
    double fovDegrees = 0.0;
    long inView = 0;

    AnchorScene() : PassScene(1024, 1024)
    {
        for (const vec3<float>& p : AnchorPositions())
            AddBox(Objects::SBox3(vec3<double>{p.x - 0.5f, p.y - 0.5f, p.z - 0.5f},
                                  vec3<double>{p.x + 0.5f, p.y + 0.5f, p.z + 0.5f}));
    }

    void FieldOfView(double degrees)
    {
        fovDegrees = degrees;
        Camera(Objects::ADevMatrix::LookAtMatrix(kAnchorEye, kAnchorTarget, kAnchorUp),
               Objects::ADevMatrix::ComputeFOVProjection(
                   static_cast<float>(degrees * 3.14159265358979323846 / 180.0), 1.0f, 1.0f, 3000.0f, true));
    }
};

// The standard list with a pixel scale of its LOD strategy at which no box in
// view is dropped as too small to see: OpenSceneGraph's cull (without
// small-feature culling) keeps them all, so both hand over the same boxes.
constexpr float kAnchorPixelScale = 1.0f / 256.0f;
ListOfAgents* MakeAnchorList()
{
    ListOfAgents* list = MakeList(kStandardList);
    for (int i = 0; i < list->Count(); ++i)
        if (auto* lod = dynamic_cast<LODAgent*>(list->GetAt(i)))
            if (Devices::AParameter* input = lod->Inputs()[LODAgent::StrategyInputName()])
                if (auto* strategy = dynamic_cast<PixelBasedLODStrategy*>(input->AsCountedObject()))
                    strategy->PixelScale(kAnchorPixelScale);
    return list;
}

AnchorScene& TheAnchorScene()
{
    static AnchorScene* scene = []
    {
        auto* made = new AnchorScene();
        // Bisected on the count of boxes drawn, fourteen steps from 20 to 120
        // degrees as the anchor does; the last field of view tried is kept.
        APipeline pipeline;
        pipeline.Agents(MakeAnchorList());
        double lo = 20.0, hi = 120.0;
        for (int step = 0; step < 14; ++step)
        {
            made->FieldOfView(0.5 * (lo + hi));
            made->inView = Pass(*made, pipeline);
            if (double(made->inView) < kAnchorViewFraction * kAnchorBoxes)
                lo = made->fovDegrees;
            else
                hi = made->fovDegrees;
        }
        return made;
    }();
    return *scene;
}

Figures gAnchorSerial, gAnchorParallel;

// The same boxes in Morton order, sixteen to a group node of a world of its
// own whose matrix moves them by the centre of its first box; the nodes keep
// their boxes in the group's frame. Seen by the same camera.
struct GroupedAnchorScene : PassScene
{
    GroupedAnchorScene() : PassScene(1024, 1024)
    {
        const std::vector<vec3<float>> made = AnchorPositions();
        const std::vector<int> order = MortonOrder(made);
        for (size_t i = 0; i < order.size(); i += kBoxesPerGroup)
        {
            const vec3<float> o = made[size_t(order[i])];
            auto* group = new GroupNode();
            group->World(Objects::MakeShared<BSPWorld>().Get());
            group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(o)), true);
            for (size_t j = i; j < std::min(order.size(), i + kBoxesPerGroup); ++j)
            {
                const int index = order[j];
                const vec3<float>& p = made[size_t(index)];
                const vec3<double> c{double(p.x) - o.x, double(p.y) - o.y, double(p.z) - o.z};
                auto* node = new GeometryNode();
                node->RenderItem(new IndexedItem(instance, index));
                Objects::SBox3 box(vec3<double>{c.x - 0.5, c.y - 0.5, c.z - 0.5},
                                   vec3<double>{c.x + 0.5, c.y + 0.5, c.z + 0.5});
                node->WorldBox(box);
                group->AddChild(node, false);
            }
            world->Add(group);
        }
        boxes = int(made.size());
        const AnchorScene& anchor = TheAnchorScene();
        fovDegrees = anchor.fovDegrees;
        Camera(Objects::ADevMatrix::LookAtMatrix(kAnchorEye, kAnchorTarget, kAnchorUp),
               Objects::ADevMatrix::ComputeFOVProjection(
                   static_cast<float>(fovDegrees * 3.14159265358979323846 / 180.0), 1.0f, 1.0f, 3000.0f, true));
    }
    double fovDegrees = 0.0;
};

GroupedAnchorScene& TheGroupedScene()
{
    static GroupedAnchorScene* scene = new GroupedAnchorScene();
    return *scene;
}

Figures gGroupedSerial, gGroupedParallel;

void BM_GroupedCulled(benchmark::State& s)
{
    RunPair(s, "culled pass, OpenSceneGraph's scene under group matrices", TheGroupedScene(), MakeAnchorList,
            gGroupedSerial, gGroupedParallel);
}

void BM_AnchorCulled(benchmark::State& s)
{
    AnchorScene& scene = TheAnchorScene();
    RunPair(s, "culled pass, OpenSceneGraph's scene", scene, MakeAnchorList, gAnchorSerial, gAnchorParallel);
}

#if VYX_HAVE_OSG
// The scene as OpenSceneGraph's users build it: a Group tree of fan-out 16
// over one Geode and Geometry (a unit box of 12 triangles) per box, in the
// random order or sorted by the Morton code of the centres first, each with
// or without a MatrixTransform above each box.
struct OsgTree
{
    const char* name;
    bool morton;
    bool transforms;
    const char* target;
    // A MatrixTransform over every sixteen boxes in place of the lowest
    // Groups, measured against the scene under group matrices.
    bool groupTransforms = false;
    double libraryMs = 0.0;
    double osgMs = 0.0;
    // The median of the paired runs' culled-pass over cull times.
    double ratio = 0.0;
    size_t inView = 0;
};
OsgTree gOsgTrees[] = {{"random tree", false, false, ""},
                       {"random tree, a MatrixTransform per box", false, true, ""},
                       {"Morton tree", true, false, " (target <= 0.80)"},
                       {"Morton tree, a MatrixTransform per box", true, true, " (target <= 0.33)"},
                       {"Morton tree, a MatrixTransform per 16 boxes", true, false, "", true}};

// The tree, and the index of the box (in the order the boxes are made, as
// in the library's world) each drawable draws.
osg::ref_ptr<osg::Group> BuildOsgTree(const OsgTree& tree,
                                      std::unordered_map<const osg::Drawable*, int>& indexOf)
{
    const std::vector<vec3<float>> made = AnchorPositions();
    std::vector<int> order(made.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    if (tree.morton)
        order = MortonOrder(made);
    indexOf.clear();
    indexOf.reserve(made.size());
    static const float corners[8][3] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f},
                                        {-.5f, .5f, -.5f},  {-.5f, -.5f, .5f}, {.5f, -.5f, .5f},
                                        {.5f, .5f, .5f},    {-.5f, .5f, .5f}};
    static const unsigned short indices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                               1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    osg::ref_ptr<osg::Vec3Array> sharedVertices = new osg::Vec3Array;
    for (const auto& c : corners)
        sharedVertices->push_back(osg::Vec3(c[0], c[1], c[2]));
    osg::ref_ptr<osg::DrawElementsUShort> sharedIndices =
        new osg::DrawElementsUShort(GL_TRIANGLES, 36, indices);
    std::vector<osg::ref_ptr<osg::Node>> level;
    level.reserve(order.size());
    // Under group transforms, the first box of each sixteen places them.
    std::vector<osg::Vec3> origins;
    for (size_t k = 0; k < order.size(); ++k)
    {
        const int index = order[k];
        const vec3<float>& p = made[size_t(index)];
        osg::Vec3 at(p.x, p.y, p.z);
        if (tree.groupTransforms)
        {
            const vec3<float>& o = made[size_t(order[k - k % kBoxesPerGroup])];
            if (k % kBoxesPerGroup == 0)
                origins.push_back(osg::Vec3(o.x, o.y, o.z));
            at = osg::Vec3(float(double(p.x) - o.x), float(double(p.y) - o.y), float(double(p.z) - o.z));
        }
        auto* geometry = new osg::Geometry;
        indexOf[geometry] = index;
        if (tree.transforms)
            geometry->setVertexArray(sharedVertices.get());
        else
        {
            auto* vertices = new osg::Vec3Array(8);
            for (int k = 0; k < 8; ++k)
                (*vertices)[k] = at + osg::Vec3(corners[k][0], corners[k][1], corners[k][2]);
            geometry->setVertexArray(vertices);
        }
        geometry->addPrimitiveSet(sharedIndices.get());
        auto* geode = new osg::Geode;
        geode->addDrawable(geometry);
        if (tree.transforms)
        {
            auto* transform = new osg::MatrixTransform(osg::Matrix::translate(at));
            transform->addChild(geode);
            level.push_back(transform);
        }
        else
            level.push_back(geode);
    }
    while (level.size() > 1)
    {
        std::vector<osg::ref_ptr<osg::Node>> up;
        up.reserve(level.size() / 16 + 1);
        const bool placed = tree.groupTransforms && !origins.empty();
        for (size_t i = 0; i < level.size(); i += 16)
        {
            osg::Group* group = placed ? new osg::MatrixTransform(osg::Matrix::translate(origins[i / 16]))
                                       : new osg::Group;
            for (size_t j = i; j < std::min(level.size(), i + 16); ++j)
                group->addChild(level[j].get());
            up.push_back(group);
        }
        origins.clear();
        level.swap(up);
    }
    return level[0]->asGroup();
}

// The drawables a cull handed over, in every bin of the render stage.
void LeavesOf(const osgUtil::RenderBin* bin, std::vector<const osg::Drawable*>& out)
{
    for (const osgUtil::RenderLeaf* leaf : bin->getRenderLeafList())
        out.push_back(&*leaf->_drawable);
    for (const osgUtil::StateGraph* graph : bin->getStateGraphList())
        for (const auto& leaf : graph->_leaves)
            out.push_back(&*leaf->_drawable);
    for (const auto& child : bin->getRenderBinList())
        LeavesOf(child.second.get(), out);
}

void BM_OsgCull(benchmark::State& state)
{
    OsgTree& tree = gOsgTrees[state.range(0)];
    PassScene& scene = tree.groupTransforms ? static_cast<PassScene&>(TheGroupedScene())
                                            : static_cast<PassScene&>(TheAnchorScene());
    const double fovDegrees = TheAnchorScene().fovDegrees;
    osg::setNotifyLevel(osg::WARN);
    std::unordered_map<const osg::Drawable*, int> indexOf;
    osg::ref_ptr<osg::Group> root = BuildOsgTree(tree, indexOf);
    root->getBound();
    // The cull as OpenSceneGraph's viewer runs it, on the scene's camera.
    osg::ref_ptr<osgUtil::SceneView> view = new osgUtil::SceneView;
    view->setDefaults(osgUtil::SceneView::NO_SCENEVIEW_LIGHT);
    view->setInitVisitor(nullptr);
    view->setSceneData(root.get());
    view->setViewport(0, 0, 1024, 1024);
    view->setCullingMode(osg::CullSettings::VIEW_FRUSTUM_SIDES_CULLING);
    view->getCamera()->setCullingMode(osg::CullSettings::VIEW_FRUSTUM_SIDES_CULLING);
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    view->setFrameStamp(stamp.get());
    view->setProjectionMatrixAsPerspective(fovDegrees, 1.0, 1.0, 3000.0);
    view->setViewMatrixAsLookAt(osg::Vec3d(kAnchorEye.x, kAnchorEye.y, kAnchorEye.z),
                                osg::Vec3d(kAnchorTarget.x, kAnchorTarget.y, kAnchorTarget.z),
                                osg::Vec3d(kAnchorUp.x, kAnchorUp.y, kAnchorUp.z));
    unsigned frame = 0;
    auto cull = [&]
    {
        stamp->setFrameNumber(frame++);
        view->cull();
    };
    cull();
    std::vector<const osg::Drawable*> leaves;
    LeavesOf(view->getRenderStage(), leaves);
    tree.inView = leaves.size();
    std::vector<int> osgBoxes;
    osgBoxes.reserve(leaves.size());
    for (const osg::Drawable* d : leaves)
    {
        auto it = indexOf.find(d);
        osgBoxes.push_back(it == indexOf.end() ? -1 : it->second);
    }
    std::sort(osgBoxes.begin(), osgBoxes.end());

    APipeline pipeline;
    pipeline.Agents(MakeAnchorList());
    const long drawn = Pass(scene, pipeline);
    // Both must hand over the same boxes, each once.
    const std::vector<int> ourBoxes = DrawnBoxes(scene, pipeline);
    const SetDifference d = Compare(ourBoxes, osgBoxes);
    const bool once = std::adjacent_find(ourBoxes.begin(), ourBoxes.end()) == ourBoxes.end() &&
                      std::adjacent_find(osgBoxes.begin(), osgBoxes.end()) == osgBoxes.end();
    if (!BenchSupport::SameWork::Check(
            (std::string("culled pass against OpenSceneGraph's cull, ") + tree.name).c_str(),
            once && d.onlyFirst == 0 && d.onlySecond == 0 && size_t(drawn) == ourBoxes.size(),
            "boxes handed over, by index: %zu ours, %zu OpenSceneGraph's, %zu only ours, %zu only "
            "OpenSceneGraph's, first differing box %d, each once: %s",
            ourBoxes.size(), osgBoxes.size(), d.onlyFirst, d.onlySecond, d.example, once ? "yes" : "no"))
    {
        state.SkipWithError("the culled pass and OpenSceneGraph's cull handed over different boxes");
        return;
    }
    BenchSupport::PairedTimes times;
    if (!BenchSupport::MeasurePairs(
            state, 3, true,
            [&](int mode)
            {
                if (mode == 1)
                {
                    cull();
                    return true;
                }
                if (Pass(scene, pipeline) == drawn)
                    return true;
                state.SkipWithError("passes drew different numbers of items");
                return false;
            },
            times))
        return;
    tree.libraryMs = times.best[0] * 1e3;
    tree.osgMs = times.best[1] * 1e3;
    tree.ratio = times.speedup;
    state.counters["osg_in_view"] = double(tree.inView);
    state.counters["culled_pass_ms"] = tree.libraryMs;
    state.counters["osg_cull_ms"] = tree.osgMs;
    state.counters["ratio"] = tree.ratio;
}
#endif

BENCHMARK(BM_Culled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CulledOnTargetProcessors)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DrawAgentOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MachineCompute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MachineMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AnchorCulled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GroupedCulled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
#if VYX_HAVE_OSG
BENCHMARK(BM_OsgCull)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
#endif
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gCulledSerial.ms > 0.0 && gCulledParallel.ms > 0.0 && gBaselineSerial.ms > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        const double speedup = gCulledParallel.speedup;
        std::printf("standard agent list over %d nodes, %ld in view:\n", kNodes, gCulledSerial.draws);
        std::printf("  culled pass, serial     %.1f ms (target < 70)\n", gCulledSerial.ms);
        std::printf("  culled pass, parallel   %.1f ms on %d threads\n", gCulledParallel.ms, threads);
        std::printf("  speed-up %.2f = %.2f x threads, median of paired passes (target >= 0.6 x threads)\n",
                    speedup, speedup / threads);
        const double bestRatio = gCulledSerial.ms / gCulledParallel.ms;
        std::printf("  best serial over best parallel %.2f = %.2f x threads\n", bestRatio,
                    bestRatio / threads);
        std::printf("  draw agent alone over every node: serial %.1f ms, parallel %.1f ms\n",
                    gBaselineSerial.ms, gBaselineParallel.ms);
        std::printf("  culled serial / draw-agent-only serial = %.2f\n",
                    gCulledSerial.ms / gBaselineSerial.ms);
    }
    if (gCulledSerial8.ms > 0.0 && gCulledParallel8.ms > 0.0)
    {
        const double bestRatio = gCulledSerial8.ms / gCulledParallel8.ms;
        std::printf("culled pass with parallel passes on %d threads: serial %.1f ms, parallel %.1f ms\n",
                    kTargetProcessors, gCulledSerial8.ms, gCulledParallel8.ms);
        std::printf("  speed-up %.2f = %.2f x threads, median of paired passes; best over best %.2f = %.2f x "
                    "threads\n",
                    gCulledParallel8.speedup, gCulledParallel8.speedup / kTargetProcessors, bestRatio,
                    bestRatio / kTargetProcessors);
    }
    if (gComputeSpeedup > 0.0 && gMemorySpeedup > 0.0)
    {
        const int threads = Devices::Sys::MaxPipelineThreads();
        std::printf("this machine on %d threads: compute-bound work %.2f = %.2f x threads, memory-bound "
                    "reading %.2f = %.2f x threads\n",
                    threads, gComputeSpeedup, gComputeSpeedup / threads, gMemorySpeedup,
                    gMemorySpeedup / threads);
        // Above 1 x threads the single thread ran on a processor that the
        // host slowed down, and every serial figure of the run with it.
        if (gCulledParallel.speedup > 0.0)
            std::printf("  the culled pass's speed-up (median) is %.2f of the compute-bound one and %.2f of "
                        "the memory-bound one\n",
                        gCulledParallel.speedup / gComputeSpeedup, gCulledParallel.speedup / gMemorySpeedup);
    }
    if (gAnchorSerial.ms > 0.0 && gAnchorParallel.ms > 0.0)
    {
        const AnchorScene& scene = TheAnchorScene();
        const double inView = double(gAnchorSerial.draws);
        std::printf("OpenSceneGraph's cull scene: %d unit boxes at random positions, added to a BSP world in "
                    "that order; field of view %.3f degrees, %ld boxes in view (%.2f %%)\n",
                    kAnchorBoxes, scene.fovDegrees, gAnchorSerial.draws, 100.0 * inView / kAnchorBoxes);
        std::printf("  culled pass, serial     %.1f ms = %.1f ns per node in view\n", gAnchorSerial.ms,
                    gAnchorSerial.ms * 1e6 / inView);
        const int threads = Devices::Sys::MaxPipelineThreads();
        std::printf(
            "  culled pass, parallel   %.1f ms on %d threads, speed-up %.2f (median of paired passes)\n",
            gAnchorParallel.ms, threads, gAnchorParallel.speedup);
        if (gMemorySpeedup > 0.0)
            std::printf("  speed-up / the machine's memory-bound speed-up (%.2f) = %.2f (target >= 0.6)\n",
                        gMemorySpeedup, gAnchorParallel.speedup / gMemorySpeedup);
#if VYX_HAVE_OSG
        std::printf("  OpenSceneGraph SceneView::cull(), view-frustum sides only, in the same run "
                    "(culled pass / cull: median of paired runs):\n");
        for (const OsgTree& tree : gOsgTrees)
            if (tree.osgMs > 0.0)
                std::printf("    %-40s %7.1f ms, %zu in view = %5.1f ns per node in view; culled pass %5.1f "
                            "ns per node in view; ratio %.2f%s\n",
                            tree.name, tree.osgMs, tree.inView, tree.osgMs * 1e6 / double(tree.inView),
                            tree.libraryMs * 1e6 / inView, tree.ratio, tree.target);
#endif
    }
    if (gGroupedSerial.ms > 0.0 && gGroupedParallel.ms > 0.0)
    {
        const double inView = double(gGroupedSerial.draws);
        std::printf("the same boxes in Morton order, %zu to a group node whose matrix places them: %ld in view\n",
                    kBoxesPerGroup, gGroupedSerial.draws);
        std::printf("  culled pass, serial     %.1f ms = %.1f ns per node in view\n", gGroupedSerial.ms,
                    gGroupedSerial.ms * 1e6 / inView);
        std::printf("  culled pass, parallel   %.1f ms, speed-up %.2f (median of paired passes)\n",
                    gGroupedParallel.ms, gGroupedParallel.speedup);
    }
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
