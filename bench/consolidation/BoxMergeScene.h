#pragma once

// The scene of the consolidation benchmarks: boxes of 12 triangles, each in
// its own buffers and placed by its own translation, on a grid, drawn with a
// few shared solid effect instances; the two views a consolidating world
// offers of it (the nodes as added and the merged data), timed frame by
// frame; and the baseline that merges the same boxes with OpenSceneGraph's
// optimizer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/GridScenes.h"
#include "bench/SameWork.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

#if VYX_HAVE_OSG
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osgUtil/Optimizer>
#endif

namespace BoxMergeScene
{
using namespace Vyx;

constexpr int kBoxes = 100000;
constexpr int kGrid = 47; // 47^3 > 100,000 grid cells, boxes 2 units apart
constexpr int kEffects = 4;

inline const int kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
inline const uint32_t kBoxIndices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                         3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};

inline vec3<float> Position(int x, int y, int z)
{
    return {2.0f * static_cast<float>(x), 2.0f * static_cast<float>(y), 2.0f * static_cast<float>(z)};
}

// A unit box in buffers of its own.
inline Devices::SimpleMesh* UnitBox(Devices::AVirtualDevice* device)
{
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    for (const int* c : kCorners)
        vb.AddPosition(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
    Devices::IndexBufferBuilder ib(64, false);
    ib.AddIndices(36, kBoxIndices, 0);
    return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(device),
                                   ib.ToIndexBuffer(device));
}

// kEffects solid effect instances of distinct colours.
inline void MakeEffects(Devices::AVirtualDevice* device, Devices::EffectInstance* (&effects)[kEffects])
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    for (int e = 0; e < kEffects; ++e)
    {
        auto* solid = static_cast<Devices::SolidEffectInstance*>(
            effect->NewInstance()->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
        solid->Color({e == 0 ? 1.0f : 0.2f, e == 1 ? 1.0f : 0.2f, e == 2 ? 1.0f : 0.2f});
        effects[e] = solid;
    }
}

// The boxes as geometry nodes on the grid, each with its own mesh and
// translation and the effects in turn; the caller holds one reference on each.
inline std::vector<Graphics::GeometryNode*> BoxNodes(Devices::AVirtualDevice* device)
{
    Devices::EffectInstance* effects[kEffects];
    MakeEffects(device, effects);
    std::vector<Graphics::GeometryNode*> nodes;
    nodes.reserve(kBoxes);
    int n = 0;
    BenchSupport::ForEachGridCell(
        kGrid, kBoxes,
        [&](int x, int y, int z)
        {
            Graphics::GeometryNode* node = Objects::MakeShared<Graphics::GeometryNode>().Detach();
            node->RenderItem(new Devices::RenderItem(effects[n++ % kEffects], UnitBox(device)));
            node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(Position(x, y, z))),
                              true);
            nodes.push_back(node);
        });
    return nodes;
}

// The drawing agents of the two views; the first agent chooses the view:
// view 0 draws the nodes as added, view 1 the merged data.
struct ViewPipelines
{
    Graphics::APipeline* view[2];

    ViewPipelines() : view{Make(false), Make(true)} {}
    ~ViewPipelines()
    {
        delete view[0];
        delete view[1];
    }
    ViewPipelines(const ViewPipelines&) = delete;
    ViewPipelines& operator=(const ViewPipelines&) = delete;

    static Graphics::APipeline* Make(bool merged)
    {
        auto* list = new Graphics::ListOfAgents();
        const wchar* names[] = {merged ? u"DrawFilterAgent" : u"ConsolidationFilterAgent", u"RealizeBoxAgent",
                                u"SwapAgent", u"DrawAgent"};
        for (const wchar* name : names)
            list->AddAgent(Objects::Intern(name));
        auto* pipeline = new Graphics::APipeline();
        pipeline->Agents(list);
        return pipeline;
    }
};

// One frame of `world` through `pipeline`, in seconds; the frame is done once
// its pixels can be read.
inline double Frame(Devices::AVirtualDevice& device, Devices::ADrawContext& dc, Graphics::APipeline& pipeline,
                    Objects::IWorld* world)
{
    const auto start = std::chrono::steady_clock::now();
    device.BeginFrame(nullptr);
    device.BeginDraw();
    const float clear[4] = {0, 0, 0, 1};
    device.Clear(Devices::eClearAll, clear, 1.0f, 0);
    pipeline.Run(dc,
                 Graphics::TraversalState::NewTraversalState(
                     static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                 world);
    device.EndDraw(false);
    device.EndFrame();
    uint8_t pixel[4];
    device.ReadPixels(device.RenderTarget(0), 0, 0, 1, 1, pixel, 4);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both views, one frame each per iteration; the best frame of each view in
// milliseconds. `before(view)` and `after(view)` run around every frame (to
// clear and read a recording device's log).
template <class Before, class After>
void TimeBothViews(benchmark::State& state, Devices::AVirtualDevice& device, Devices::ADrawContext& dc,
                   ViewPipelines& views, Objects::IWorld* world, double (&bestMs)[2], Before before,
                   After after)
{
    double best[2] = {1e300, 1e300};
    for (auto _ : state)
    {
        double total = 0;
        for (int view = 0; view < 2; ++view)
        {
            before(view);
            const double t = Frame(device, dc, *views.view[view], world);
            after(view);
            best[view] = std::min(best[view], t);
            total += t;
        }
        state.SetIterationTime(total);
    }
    for (int view = 0; view < 2; ++view)
        bestMs[view] = best[view] * 1e3;
}

inline void TimeBothViews(benchmark::State& state, Devices::AVirtualDevice& device, Devices::ADrawContext& dc,
                          ViewPipelines& views, Objects::IWorld* world, double (&bestMs)[2])
{
    TimeBothViews(
        state, device, dc, views, world, bestMs, [](int) {}, [](int) {});
}

// The triangles of the draws a recording device logged since its log was
// last cleared.
inline long long RecordedTriangles(const Devices::RecordingDevice& device)
{
    long long triangles = 0;
    for (const Devices::RecordingDevice::DrawRecord& d : device.Draws())
        triangles += (d.indexCount > 0 ? d.indexCount : d.vertexCount) / 3 * std::max(1, d.instanceCount);
    return triangles;
}

// Both views of the world must draw every box's triangles, and the
// optimizer's merged drawables must hold them all: the same work merged.
inline void CheckSameTriangles(const char* what, const long long (&viewTriangles)[2], long long osgTriangles)
{
    const long long all = 12LL * kBoxes;
    BenchSupport::SameWork::Check(
        what, viewTriangles[0] == all && viewTriangles[1] == all && osgTriangles == all,
        "triangles of all %d boxes (%lld): %lld in the merged view, %lld in the nodes as added, %lld in "
        "OpenSceneGraph's merged drawables",
        kBoxes, all, viewTriangles[1], viewTriangles[0], osgTriangles);
}

#if VYX_HAVE_OSG
// The same boxes, vertices placed, as osg::Geometry under four osg::Geodes,
// each Geode with one of the four state sets (so that no state set has a
// parent list of a quarter of the boxes), merged by osgUtil::Optimizer with
// MERGE_GEOMETRY: the optimizer's time, the drawables it leaves and their
// triangles.
inline double OsgMergeGeometry(size_t& drawables, long long& triangles)
{
    osg::ref_ptr<osg::Group> root = new osg::Group();
    osg::ref_ptr<osg::Geode> geodes[kEffects];
    for (int e = 0; e < kEffects; ++e)
    {
        osg::ref_ptr<osg::StateSet> set = new osg::StateSet();
        set->setMode(GL_LIGHTING, e % 2 ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
        set->setRenderBinDetails(e, "RenderBin");
        geodes[e] = new osg::Geode();
        geodes[e]->setStateSet(set);
        root->addChild(geodes[e]);
    }
    int n = 0;
    BenchSupport::ForEachGridCell(kGrid, kBoxes,
                                  [&](int x, int y, int z)
                                  {
                                      const vec3<float> p = Position(x, y, z);
                                      osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
                                      for (const int* c : kCorners)
                                          vertices->push_back(osg::Vec3(p.x + c[0], p.y + c[1], p.z + c[2]));
                                      osg::ref_ptr<osg::DrawElementsUInt> indices = new osg::DrawElementsUInt(
                                          GL_TRIANGLES, kBoxIndices, kBoxIndices + 36);
                                      osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
                                      geometry->setVertexArray(vertices);
                                      geometry->addPrimitiveSet(indices);
                                      geodes[n++ % kEffects]->addDrawable(geometry);
                                  });
    const auto start = std::chrono::steady_clock::now();
    osgUtil::Optimizer optimizer;
    optimizer.optimize(root.get(), osgUtil::Optimizer::MERGE_GEOMETRY);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    drawables = 0;
    triangles = 0;
    for (const osg::ref_ptr<osg::Geode>& geode : geodes)
    {
        drawables += geode->getNumDrawables();
        for (unsigned i = 0; i < geode->getNumDrawables(); ++i)
            if (const osg::Geometry* merged = geode->getDrawable(i)->asGeometry())
                for (unsigned k = 0; k < merged->getNumPrimitiveSets(); ++k)
                    triangles += merged->getPrimitiveSet(k)->getNumIndices() / 3;
    }
    return t;
}

// The optimizer's best time over the iterations.
inline void TimeOsgMergeGeometry(benchmark::State& state, double& seconds, size_t& drawables,
                                 long long& triangles)
{
    double best = 1e300;
    for (auto _ : state)
    {
        const double t = OsgMergeGeometry(drawables, triangles);
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    seconds = best;
}
#endif
} // namespace BoxMergeScene
