// One pick ray through a BSP world of 1,000,000 unit-box meshes on a 100^3
// grid (10 units apart, in Morton order): a point region, object level,
// nearest hit only, answered by the selection stage's software road. With
// OpenSceneGraph installed, the same boxes (a MatrixTransform over a shared
// box geometry each) are picked in the same run by
// osgUtil::LineSegmentIntersector in two Group trees of fan-out 16, one built
// over the boxes in random order and one in spatially coherent (Morton) order;
// its measured picks keep the nearest hit only (LIMIT_NEAREST), as the stage's
// do, so that both sides do the same work. Every pick of both must name the
// same nearest box, by one rule for both applied to the boxes each side
// reports hit: a box counts when the ray passes through it clear of its edges
// and corners by kTouch (a ray that only grazes an edge or a corner is a hit
// for one and a miss for another, as the stage's pick widens the ray by its
// aperture and the intersector does not); the nearest is the one the ray
// enters first, boxes entered within kTieDistance of each other going to the
// lower box index. The program fails otherwise. Some rays aim at a box's
// corner or the middle of one of its edges to put the rule to work. Target: at
// most 0.1 ms per pick, and four times faster than the coherent tree. The same
// picks again through the same boxes sixteen to a group node whose matrix
// places them (each box's own matrix then relative to its group) must name the
// same nearest boxes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/GridScenes.h"
#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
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
// Picks: every fourth aims at a corner of its box, every fourth from the
// third on at the middle of an edge, the others at the centre. Each corner
// and edge is one the eye sees faces on both sides of, so the ray enters the
// box there.
constexpr int kPicks = 40;
// Boxes entered closer together along the ray than this count as one
// distance; a ray that passes within kTouch of a box's edges or corners only
// grazes it.
constexpr double kTieDistance = 1e-3;
constexpr double kTouch = 0.05;
// Boxes to a group in the scene under group matrices.
constexpr size_t kBoxesPerGroup = 16;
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

    // With `grouped`, the boxes go sixteen to a group node whose matrix moves
    // them by the centre of its first box.
    explicit Scene(bool grouped = false)
    {
        GFXToolkit::Initialize();
        device = Objects::MakeShared<BenchSupport::QuietRecordingDevice>(kWindow, kWindow);
        const auto t0 = std::chrono::steady_clock::now();
        world = Objects::MakeShared<BSPWorld>();
        Objects::AutoPtr<Devices::SimpleMesh> box(UnitBox());
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        Objects::AutoPtr<Devices::EffectInstance> instance(effect ? effect->NewInstance() : nullptr);
        centres.reserve(kBoxes);
        Objects::AutoPtr<GroupNode> group;
        vec3<float> origin{};
        BenchSupport::ForEachGridCell(
            kGrid, kBoxes,
            [&](int x, int y, int z)
            {
                GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
                node->RenderItem(new Devices::RenderItem(instance.Get(), box.Get()));
                const vec3<float> c = Centre(x, y, z);
                if (grouped && centres.size() % kBoxesPerGroup == 0)
                {
                    if (group.Get())
                        world->Add(group.Get());
                    origin = c;
                    group = Objects::MakeShared<GroupNode>();
                    group->World(Objects::MakeShared<BSPWorld>().Get());
                    group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(c)), true);
                }
                const vec3<float> at = grouped ? vec3<float>{c.x - origin.x, c.y - origin.y, c.z - origin.z} : c;
                node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(at)), false);
                indexOf[static_cast<Objects::ARefCounted*>(node)] = int(centres.size());
                centres.push_back(c);
                if (grouped)
                    group->AddChild(node, false);
                else
                    world->Add(node);
                node->ReleaseRef();
            });
        if (group.Get())
            world->Add(group.Get());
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
        {
            vec3<float> t = centres[size_t(pick(rng))];
            // The corner nearest the eye, where the three faces the eye sees
            // meet, and the middle of the edge between two of them.
            const float sx = kEye.x < t.x ? -0.5f : 0.5f, sz = kEye.z < t.z ? -0.5f : 0.5f;
            if (i % 4 == 0)
                t = {t.x + sx, t.y - 0.5f, t.z + sz};
            else if (i % 4 == 2)
                t = {t.x, t.y - 0.5f, t.z + sz};
            targets.push_back(t);
        }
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
    // With `all`, the boxes of every hit go into `all` instead.
    int Pick(const vec3<float>& target, std::vector<int>* all = nullptr)
    {
        const vec2<float> p = PickPoint(target);
        Objects::AutoPtr<Devices::PointRegion> region =
            Objects::MakeShared<Devices::PointRegion>(p.x, p.y, 0.01f);
        Devices::IIntersectionList hits;
        Devices::SelectionContext context;
        context.level = Devices::eLevelObject;
        context.options = all ? 0u : 1u; // 1: nearest hit only
        Devices::AParameterSet& args = stage->Arguments();
        args[Objects::Intern(u"World")]->AsWorld(world.Get());
        args[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
        args[Objects::Intern(u"Intersection List")]->AsPointer(&hits);
        args[Objects::Intern(u"Selection Region")]->AsPointer(region.Get());
        args[Objects::Intern(u"Selection Context")]->AsPointer(&context);
        if (!stage->Run(0.0, nullptr) || hits.Count() == 0)
            return -1;
        if (all)
        {
            for (int h = 0; h < hits.Count(); ++h)
            {
                auto it = indexOf.find(hits[h]->HitNode());
                all->push_back(it == indexOf.end() ? -1 : it->second);
            }
            return -1;
        }
        auto it = indexOf.find(hits[0]->HitNode());
        return it == indexOf.end() ? -1 : it->second;
    }
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

// Where the ray from the eye through `target` enters box `index` shrunk by
// `inset` on every side (slab test), or -1 when it passes by.
double EntryDistance(const Scene& scene, const vec3<float>& target, int index, double inset)
{
    if (index < 0)
        return -1.0;
    const double eye[3] = {kEye.x, kEye.y, kEye.z};
    double dir[3] = {target.x - eye[0], target.y - eye[1], target.z - eye[2]};
    const double length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const vec3<float>& c = scene.centres[size_t(index)];
    const double centre[3] = {c.x, c.y, c.z};
    double enter = 0.0, leave = 1e30;
    for (int k = 0; k < 3; ++k)
    {
        dir[k] /= length;
        const double lo = centre[k] - 0.5 + inset, hi = centre[k] + 0.5 - inset;
        if (std::fabs(dir[k]) < 1e-12)
        {
            if (eye[k] < lo || eye[k] > hi)
                return -1.0;
            continue;
        }
        double t0 = (lo - eye[k]) / dir[k], t1 = (hi - eye[k]) / dir[k];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return enter <= leave ? enter : -1.0;
}

// The nearest box of the boxes one side reports hit by a ray, by the rule
// both sides are held to: of the boxes the ray passes through clear of their
// edges and corners, the one it enters first, ties to the lower index; -1
// for none.
int NearestByRule(const Scene& scene, const vec3<float>& target, const std::vector<int>& hits)
{
    double nearest = 1e30;
    for (int box : hits)
        if (EntryDistance(scene, target, box, kTouch) >= 0.0)
            nearest = std::min(nearest, EntryDistance(scene, target, box, 0.0));
    int best = -1;
    for (int box : hits)
        if (EntryDistance(scene, target, box, kTouch) >= 0.0 &&
            EntryDistance(scene, target, box, 0.0) <= nearest + kTieDistance && (best < 0 || box < best))
            best = box;
    return best;
}

// Whether a nearest-only answer agrees with the rule's box: it is that box,
// or a box the ray only grazes in front of it.
bool NearestAgrees(const Scene& scene, const vec3<float>& target, int answer, int rule)
{
    if (answer == rule)
        return true;
    const double grazed = EntryDistance(scene, target, answer, -kTouch);
    return grazed >= 0.0 && EntryDistance(scene, target, answer, kTouch) < 0.0 &&
           (rule < 0 || grazed <= EntryDistance(scene, target, rule, 0.0) + kTieDistance);
}

double gOursMs = 0.0;
// The first pick of the world, which splits its tree's cells first.
double gFirstPickMs = 0.0;
std::vector<int> gOursHits;
// The nearest box of every pick by the rule, from all of the stage's hits.
std::vector<int> gOursByRule;
int gOursNearestAgree = 0;

// The nearest box of every pick, as the selection stage finds it.
const std::vector<int>& OursHits()
{
    if (gOursHits.empty())
    {
        Scene& scene = TheScene();
        for (int i = 0; i < kPicks; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            gOursHits.push_back(scene.Pick(scene.targets[size_t(i)]));
            if (i == 0)
                gFirstPickMs =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3;
            std::vector<int> all;
            scene.Pick(scene.targets[size_t(i)], &all);
            gOursByRule.push_back(NearestByRule(scene, scene.targets[size_t(i)], all));
            gOursNearestAgree +=
                NearestAgrees(scene, scene.targets[size_t(i)], gOursHits.back(), gOursByRule.back()) ? 1 : 0;
        }
        // The measured nearest-only pick must answer what the rule picks
        // from all of its hits.
        BenchSupport::SameWork::Check("selection stage, nearest only against all hits",
                                      gOursNearestAgree == kPicks,
                                      "nearest-only picks naming the rule's nearest box (or a box grazed "
                                      "in front of it): %d of %d",
                                      gOursNearestAgree, kPicks);
    }
    return gOursHits;
}

// The measured picks, one function each side so that callgrind can count
// their instructions alone (--toggle-collect='*MeasuredPick*', README).
__attribute__((noinline)) int OursMeasuredPick(Scene& scene, const vec3<float>& target)
{
    return scene.Pick(target);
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
            benchmark::DoNotOptimize(OursMeasuredPick(scene, t));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        perPick.push_back(s * 1e3 / kPicks);
    }
    gOursMs = BenchSupport::Median(perPick);
    state.counters["ms_per_pick"] = gOursMs;
    state.counters["build_s"] = scene.buildSeconds;
    state.counters["first_pick_ms"] = gFirstPickMs;
}
BENCHMARK(BM_SelectionStagePick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

double gGroupedMs = 0.0;

// The same picks through the boxes under group matrices.
void BM_GroupedSelectionStagePick(benchmark::State& state)
{
    static Scene* grouped = new Scene(true);
    const std::vector<int>& plain = OursHits();
    int same = 0, firstDiffering = -1;
    for (int i = 0; i < kPicks; ++i)
        if (grouped->Pick(grouped->targets[size_t(i)]) == plain[size_t(i)])
            ++same;
        else if (firstDiffering < 0)
            firstDiffering = i;
    if (!BenchSupport::SameWork::Check("selection stage under group matrices against the boxes placed alone",
                                       same == kPicks,
                                       "picks naming the same nearest box: %d of %d, first differing pick %d",
                                       same, kPicks, firstDiffering))
    {
        state.SkipWithError("a pick under group matrices named another nearest box");
        return;
    }
    std::vector<double> perPick;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const vec3<float>& t : grouped->targets)
            benchmark::DoNotOptimize(OursMeasuredPick(*grouped, t));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        perPick.push_back(s * 1e3 / kPicks);
    }
    gGroupedMs = BenchSupport::Median(perPick);
    state.counters["ms_per_pick"] = gGroupedMs;
}
BENCHMARK(BM_GroupedSelectionStagePick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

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

// One pick through the target: the index of the nearest box on the segment,
// or -1, the intersector keeping the nearest hit only. With `all`, every
// hit's box goes into `all` instead (the checks' road, not measured).
int OsgPick(const OsgTree& tree, const vec3<float>& target, std::vector<int>* all = nullptr)
{
    const osg::Vec3d eye(kEye.x, kEye.y, kEye.z);
    osg::Vec3d dir = osg::Vec3d(target.x, target.y, target.z) - eye;
    dir.normalize();
    osg::ref_ptr<osgUtil::LineSegmentIntersector> lsi =
        new osgUtil::LineSegmentIntersector(eye, eye + dir * 4000.0);
    if (!all)
        lsi->setIntersectionLimit(osgUtil::Intersector::LIMIT_NEAREST);
    osgUtil::IntersectionVisitor iv(lsi.get());
    tree.root->accept(iv);
    if (!lsi->containsIntersections())
        return -1;
    auto boxOf = [&](const osgUtil::LineSegmentIntersector::Intersection& hit)
    {
        for (const osg::Node* n : hit.nodePath)
        {
            auto it = tree.indexOf.find(n);
            if (it != tree.indexOf.end())
                return it->second;
        }
        return -1;
    };
    if (all)
    {
        for (const auto& hit : lsi->getIntersections())
            all->push_back(boxOf(hit));
        return -1;
    }
    return boxOf(lsi->getFirstIntersection());
}

__attribute__((noinline)) int OsgMeasuredPick(const OsgTree& tree, const vec3<float>& target)
{
    return OsgPick(tree, target);
}

double gOsgMs[2] = {0.0, 0.0};
// The coherent tree, kept for the paired runs, and their median ratio of the
// stage's time to the intersector's.
std::unique_ptr<OsgTree> gCoherentTree;
double gPairedRatio = 0.0;
// Making each tree and its bounds, the counterpart of the world and its
// first pick's split.
double gOsgBuildSeconds[2] = {0.0, 0.0};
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
    const auto built = std::chrono::steady_clock::now();
    auto made = std::make_unique<OsgTree>(BuildOsgTree(scene.centres, order));
    const OsgTree& tree = *made;
    gOsgBuildSeconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
    // Both sides' nearest box by the one rule, from all of their hits.
    OursHits();
    gOsgAgree[which] = 0;
    int firstDiffering = -1;
    for (int i = 0; i < kPicks; ++i)
    {
        std::vector<int> all;
        const vec3<float>& target = scene.targets[size_t(i)];
        OsgPick(tree, target, &all);
        const int rule = NearestByRule(scene, target, all);
        // Both sides' measured nearest answers are held to the rule too.
        if (rule == gOursByRule[size_t(i)] && NearestAgrees(scene, target, OsgPick(tree, target), rule) &&
            NearestAgrees(scene, target, gOursHits[size_t(i)], rule))
            ++gOsgAgree[which];
        else if (firstDiffering < 0)
            firstDiffering = i;
    }
    const char* names[2] = {"random-order tree", "coherent tree"};
    if (!BenchSupport::SameWork::Check(
            (std::string("selection stage against osgUtil::LineSegmentIntersector, ") + names[which]).c_str(),
            gOsgAgree[which] == kPicks,
            "picks naming the same nearest box, nearest-only answers of both sides included (the first "
            "entered clear of edges and corners by %g, ties "
            "within %g to the lower index): %d of %d, first differing pick %d",
            kTouch, kTieDistance, gOsgAgree[which], kPicks, firstDiffering))
    {
        state.SkipWithError("a pick named a different nearest box than the selection stage's");
        return;
    }
    std::vector<double> perPick;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (const vec3<float>& t : scene.targets)
            benchmark::DoNotOptimize(OsgMeasuredPick(tree, t));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        perPick.push_back(s * 1e3 / kPicks);
    }
    gOsgMs[which] = BenchSupport::Median(perPick);
    state.counters["ms_per_pick"] = gOsgMs[which];
    state.counters["same_nearest"] = gOsgAgree[which];
    if (which == 1)
        gCoherentTree = std::move(made);
}

// The coherent tree's picks and the stage's in turn, so that both meet the
// same load from the rest of a shared machine: the median of the pairs'
// time ratios.
void BM_PairedCoherentPick(benchmark::State& state)
{
    if (!gCoherentTree)
    {
        state.SkipWithError("the coherent tree's own benchmark did not run or did different work");
        return;
    }
    Scene& scene = TheScene();
    const OsgTree& tree = *gCoherentTree;
    BenchSupport::PairedTimes times;
    BenchSupport::MeasurePairs(
        state, 2, false,
        [&](int mode)
        {
            for (const vec3<float>& t : scene.targets)
                benchmark::DoNotOptimize(mode == 0 ? OursMeasuredPick(scene, t) : OsgMeasuredPick(tree, t));
            return true;
        },
        times);
    gPairedRatio = times.speedup;
    state.counters["ratio"] = gPairedRatio;
    state.counters["ours_best_ms"] = times.best[0] * 1e3 / kPicks;
    state.counters["osg_best_ms"] = times.best[1] * 1e3 / kPicks;
}
BENCHMARK(BM_OsgLineSegmentPick)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PairedCoherentPick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);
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
        std::printf("  world of nodes made in %.2f s; the first pick %.1f ms, of which the BSP build (its "
                    "split of the tree's cells) about %.1f ms\n",
                    TheScene().buildSeconds, gFirstPickMs, gFirstPickMs - gOursMs);
        std::printf("  selection stage   %.4f ms per pick (target <= 0.1)\n", gOursMs);
        if (gGroupedMs > 0.0)
            std::printf("  selection stage, the boxes %zu to a group matrix: %.4f ms per pick\n", kBoxesPerGroup,
                        gGroupedMs);
#if VYX_HAVE_OSG
        const char* names[2] = {"random-order tree", "coherent tree"};
        for (int k = 0; k < 2; ++k)
            if (gOsgMs[k] > 0.0)
                std::printf(
                    "  osgUtil::LineSegmentIntersector (nearest only), %s: %.4f ms per pick, same nearest "
                    "box in %d of %d; ratio %.2f; tree made in %.2f s\n",
                    names[k], gOsgMs[k], gOsgAgree[k], kPicks, gOsgMs[k] / gOursMs, gOsgBuildSeconds[k]);
        if (gOsgMs[1] > 0.0)
            std::printf("  coherent tree / selection stage = %.2f (target >= 4, a ratio of at most 0.25)\n",
                        gOsgMs[1] / gOursMs);
        if (gOsgMs[1] > 0.0 && gGroupedMs > 0.0)
            std::printf("  coherent tree / selection stage under group matrices = %.2f\n", gOsgMs[1] / gGroupedMs);
        if (gPairedRatio > 0.0)
            std::printf("  selection stage / coherent tree, picked in turn: %.2f by the median pair (target "
                        "<= 0.25)\n",
                        gPairedRatio);
#endif
    }
    return BenchSupport::SameWork::Report();
}
