// One pick ray through a BSP world of 1,000,000 unit-box meshes on a 100^3
// grid (10 units apart, in Morton order): a point region, object level,
// nearest hit only, answered by the selection stage's software road. With
// OpenSceneGraph installed, the same boxes (a MatrixTransform over a shared
// box geometry each) are picked in the same run by
// osgUtil::LineSegmentIntersector in two Group trees of fan-out 16, one built
// over the boxes in random order and one in spatially coherent (Morton)
// order; every pick of both must name the same nearest box as ours. Target:
// at most 0.1 ms per pick, and four times faster than the coherent tree.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/GridScenes.h"
#include "bench/PairedRuns.h"
#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "library/GFXToolkit.h"
#include "picking/software/SelectionStage.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

#if VYX_HAVE_OSG
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Notify>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#endif

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr int kGrid = 100;
constexpr int kBoxes = kGrid * kGrid * kGrid;
constexpr float kSpacing = 10.0f;
constexpr int kWindow = 1024;
constexpr int kPicks = 40;
const vec3<float> kEye{500.0f, -1800.0f, 500.0f};

// Box i's centre.
vec3<float> Centre(int x, int y, int z)
{
    return {kSpacing * x + 5.0f, kSpacing * y + 5.0f, kSpacing * z + 5.0f};
}

Devices::SimpleMesh* UnitBox()
{
    static const uint32_t kIndices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                          1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    static const float kCorners[8][3] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f},
                                         {-.5f, .5f, -.5f},  {-.5f, -.5f, .5f}, {.5f, -.5f, .5f},
                                         {.5f, .5f, .5f},    {-.5f, .5f, .5f}};
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    for (const float* c : kCorners)
        vb.AddPosition(c[0], c[1], c[2]);
    Devices::IndexBufferBuilder ib(64, false);
    ib.AddIndices(36, kIndices, 0);
    return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer());
}

struct Scene
{
    Objects::AutoPtr<BenchSupport::QuietRecordingDevice> device;
    Objects::AutoPtr<BSPWorld> world;
    Objects::AutoPtr<Devices::ARenderCamera> camera;
    Objects::AutoPtr<SelectionStage> stage;
    std::vector<vec3<float>> centres;             // in Morton order
    std::unordered_map<const void*, int> indexOf; // node -> box index
    std::vector<vec3<float>> targets;             // centres of picked boxes
    Objects::ADevMatrix viewProj;
    double buildSeconds = 0.0;

    Scene()
    {
        GFXToolkit::Initialize();
        device = Objects::MakeShared<BenchSupport::QuietRecordingDevice>(kWindow, kWindow);
        const auto t0 = std::chrono::steady_clock::now();
        world = Objects::MakeShared<BSPWorld>();
        Objects::AutoPtr<Devices::SimpleMesh> box(UnitBox());
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        Objects::AutoPtr<Devices::EffectInstance> instance(effect ? effect->NewInstance() : nullptr);
        centres.reserve(kBoxes);
        BenchSupport::ForEachGridCell(
            kGrid, kBoxes,
            [&](int x, int y, int z)
            {
                GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
                node->RenderItem(new Devices::RenderItem(instance.Get(), box.Get()));
                const vec3<float> c = Centre(x, y, z);
                node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(c)), false);
                indexOf[static_cast<Objects::ARefCounted*>(node)] = int(centres.size());
                centres.push_back(c);
                world->Add(node);
                node->ReleaseRef();
            });
        buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const Objects::ADevMatrix view =
            Objects::ADevMatrix::LookAtMatrix(kEye, {500.0f, 500.0f, 500.0f}, {0.0f, 0.0f, 1.0f});
        const Objects::ADevMatrix projection =
            Objects::ADevMatrix::ComputeFOVProjection(1.0471976f, 1.0f, 1.0f, 4000.0f, true);
        camera = Objects::MakeShared<Devices::ARenderCamera>(new Objects::SharedMatrix(view),
                                                             new Objects::SharedMatrix(projection));
        viewProj = Objects::ADevMatrix::Multiply(view, projection);
        stage = Objects::MakeShared<SelectionStage>(device.Get());
        stage->Initialize(false);
        std::mt19937 rng(12346);
        std::uniform_int_distribution<int> pick(0, kBoxes - 1);
        for (int i = 0; i < kPicks; ++i)
            targets.push_back(centres[size_t(pick(rng))]);
    }

    // The pick point (normalized device coordinates) of a world point.
    vec2<float> PickPoint(const vec3<float>& p) const
    {
        const Objects::ADevMatrix& m = viewProj;
        const float x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
        const float y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
        const float w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
        return {x / w, y / w};
    }

    // One pick through the target: the index of the nearest box hit, or -1.
    int Pick(const vec3<float>& target)
    {
        const vec2<float> p = PickPoint(target);
        Objects::AutoPtr<Devices::PointRegion> region =
            Objects::MakeShared<Devices::PointRegion>(p.x, p.y, 0.01f);
        Devices::IIntersectionList hits;
        Devices::SelectionContext context;
        context.level = Devices::eLevelObject;
        context.options = 1; // nearest hit only
        Devices::AParameterSet& args = stage->Arguments();
        args[Objects::Intern(u"World")]->AsWorld(world.Get());
        args[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
        args[Objects::Intern(u"Intersection List")]->AsPointer(&hits);
        args[Objects::Intern(u"Selection Region")]->AsPointer(region.Get());
        args[Objects::Intern(u"Selection Context")]->AsPointer(&context);
        if (!stage->Run(0.0, nullptr) || hits.Count() == 0)
            return -1;
        auto it = indexOf.find(hits[0]->HitNode());
        return it == indexOf.end() ? -1 : it->second;
    }
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

double gOursMs = 0.0;
std::vector<int> gOursHits;

// The nearest box of every pick, as the selection stage finds it.
const std::vector<int>& OursHits()
{
    if (gOursHits.empty())
    {
        Scene& scene = TheScene();
        for (int i = 0; i < kPicks; ++i)
            gOursHits.push_back(scene.Pick(scene.targets[size_t(i)]));
    }
    return gOursHits;
}

void BM_SelectionStagePick(benchmark::State& state)
{
    Scene& scene = TheScene();
    OursHits();
    std::vector<double> perPick;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const vec3<float>& t : scene.targets)
            benchmark::DoNotOptimize(scene.Pick(t));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        perPick.push_back(s * 1e3 / kPicks);
    }
    gOursMs = BenchSupport::Median(perPick);
    state.counters["ms_per_pick"] = gOursMs;
    state.counters["build_s"] = scene.buildSeconds;
}
BENCHMARK(BM_SelectionStagePick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

#if VYX_HAVE_OSG
struct OsgTree
{
    osg::ref_ptr<osg::Group> root;
    std::unordered_map<const osg::Node*, int> indexOf;
};

// Leaves (a MatrixTransform over a Geode of the shared box) grouped 16 to a
// Group, level by level, in the given order of box indices.
OsgTree BuildOsgTree(const std::vector<vec3<float>>& centres, const std::vector<int>& order)
{
    static const float c[8][3] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                                  {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
    static const unsigned short idx[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                           1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    OsgTree tree;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (const float* v : c)
        vertices->push_back(osg::Vec3(v[0], v[1], v[2]));
    osg::ref_ptr<osg::DrawElementsUShort> indices = new osg::DrawElementsUShort(GL_TRIANGLES, 36, idx);
    std::vector<osg::ref_ptr<osg::Node>> level;
    level.reserve(order.size());
    for (int i : order)
    {
        osg::Geometry* g = new osg::Geometry;
        g->setVertexArray(vertices.get());
        g->addPrimitiveSet(indices.get());
        osg::Geode* geode = new osg::Geode;
        geode->addDrawable(g);
        const vec3<float>& p = centres[size_t(i)];
        osg::MatrixTransform* mt = new osg::MatrixTransform(osg::Matrix::translate(p.x, p.y, p.z));
        mt->addChild(geode);
        tree.indexOf[mt] = i;
        level.push_back(mt);
    }
    while (level.size() > 1)
    {
        std::vector<osg::ref_ptr<osg::Node>> up;
        up.reserve(level.size() / 16 + 1);
        for (size_t i = 0; i < level.size(); i += 16)
        {
            osg::Group* group = new osg::Group;
            for (size_t j = i; j < std::min(level.size(), i + 16); ++j)
                group->addChild(level[j].get());
            up.push_back(group);
        }
        level.swap(up);
    }
    tree.root = level[0]->asGroup();
    tree.root->getBound();
    return tree;
}

int OsgPick(const OsgTree& tree, const vec3<float>& target)
{
    const osg::Vec3d eye(kEye.x, kEye.y, kEye.z);
    osg::Vec3d dir = osg::Vec3d(target.x, target.y, target.z) - eye;
    dir.normalize();
    osg::ref_ptr<osgUtil::LineSegmentIntersector> lsi =
        new osgUtil::LineSegmentIntersector(eye, eye + dir * 4000.0);
    osgUtil::IntersectionVisitor iv(lsi.get());
    tree.root->accept(iv);
    if (!lsi->containsIntersections())
        return -1;
    for (const osg::Node* n : lsi->getFirstIntersection().nodePath)
    {
        auto it = tree.indexOf.find(n);
        if (it != tree.indexOf.end())
            return it->second;
    }
    return -1;
}

double gOsgMs[2] = {0.0, 0.0};
int gOsgAgree[2] = {0, 0};

// 0: the tree over the boxes in random order; 1: in Morton order.
void BM_OsgLineSegmentPick(benchmark::State& state)
{
    osg::setNotifyLevel(osg::WARN);
    Scene& scene = TheScene();
    const int which = int(state.range(0));
    std::vector<int> order(kBoxes);
    for (int i = 0; i < kBoxes; ++i)
        order[size_t(i)] = i; // the scene's own order is Morton order
    if (which == 0)
        std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    const OsgTree tree = BuildOsgTree(scene.centres, order);
    gOsgAgree[which] = 0;
    for (int i = 0; i < kPicks; ++i)
        gOsgAgree[which] += OsgPick(tree, scene.targets[size_t(i)]) == OursHits()[size_t(i)] ? 1 : 0;
    std::vector<double> perPick;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const vec3<float>& t : scene.targets)
            benchmark::DoNotOptimize(OsgPick(tree, t));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        perPick.push_back(s * 1e3 / kPicks);
    }
    gOsgMs[which] = BenchSupport::Median(perPick);
    state.counters["ms_per_pick"] = gOsgMs[which];
    state.counters["same_nearest"] = gOsgAgree[which];
}
BENCHMARK(BM_OsgLineSegmentPick)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#endif
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gOursMs > 0.0)
    {
        int found = 0;
        for (int h : gOursHits)
            found += h >= 0 ? 1 : 0;
        std::printf("one pick ray (point region, object level, nearest only) through %d box meshes of a BSP "
                    "world, %d picks, %d hit:\n",
                    kBoxes, kPicks, found);
        std::printf("  selection stage   %.4f ms per pick (target <= 0.1)\n", gOursMs);
#if VYX_HAVE_OSG
        const char* names[2] = {"random-order tree", "coherent tree"};
        for (int k = 0; k < 2; ++k)
            if (gOsgMs[k] > 0.0)
                std::printf(
                    "  osgUtil::LineSegmentIntersector, %s: %.4f ms per pick, same nearest box in %d of "
                    "%d; ratio %.2f\n",
                    names[k], gOsgMs[k], gOsgAgree[k], kPicks, gOsgMs[k] / gOursMs);
        if (gOsgMs[1] > 0.0)
            std::printf("  coherent tree / selection stage = %.2f (target >= 4)\n", gOsgMs[1] / gOursMs);
#endif
    }
    return 0;
}
