#pragma once

// The scene of the consolidation benchmarks: boxes of 12 triangles, each in
// its own buffers and placed by its own translation, on a grid, drawn with a
// few shared solid effect instances; and the baseline that merges the same
// boxes with OpenSceneGraph's optimizer.

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/GridScenes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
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

#if VYX_HAVE_OSG
// The same boxes, vertices placed, as osg::Geometry in one osg::Geode with
// four shared state sets, merged by osgUtil::Optimizer with MERGE_GEOMETRY:
// the optimizer's time and the drawables it leaves.
inline double OsgMergeGeometry(size_t& drawables)
{
    osg::ref_ptr<osg::Group> root = new osg::Group();
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    root->addChild(geode);
    osg::ref_ptr<osg::StateSet> sets[kEffects];
    for (int e = 0; e < kEffects; ++e)
    {
        sets[e] = new osg::StateSet();
        sets[e]->setMode(GL_LIGHTING, e % 2 ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
        sets[e]->setRenderBinDetails(e, "RenderBin");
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
                                      geometry->setStateSet(sets[n++ % kEffects]);
                                      geode->addDrawable(geometry);
                                  });
    const auto start = std::chrono::steady_clock::now();
    osgUtil::Optimizer optimizer;
    optimizer.optimize(root.get(), osgUtil::Optimizer::MERGE_GEOMETRY);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    drawables = geode->getNumDrawables();
    return t;
}
#endif
} // namespace BoxMergeScene
