/*
 * Gives the selection tests a window with simple pixel arithmetic, small meshes and nodes, and a
 * fixture that runs the selection stage on a recording device. The mesh functions return raw
 * pointers that go into Geometry, which wraps a mesh in a render item and places its node. The
 * fixture keeps the camera, world, stage, hit list and context; Query hands them to the stage
 * through its named arguments and runs it. The toolkit has to be started before the other objects
 * are made, and it is shut down after the stage and the world are let go.
 */
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "library/GFXToolkit.h"
#include "picking/GFXEdgeIntersection.h"
#include "picking/GFXFacetIntersection.h"
#include "picking/GFXItemIntersection.h"
#include "picking/GFXVertexIntersection.h"
#include "picking/software/SelectionStage.h"
#include "pipeline/stages/base/StageNames.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"

namespace SelectionTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;

// The window of every query: 640 x 480 pixels seeing 64 x 48 world units
// through an orthographic camera at z = -10 looking along +z, so that world
// (x, y) lies at pixel (10 x + 320, 240 - 10 y).
constexpr int kWidth = 640;
// 480 / 48 and 640 / 64 both give 10 pixels to a world unit. The sizes, the factor in Pixel and
// the camera's projection have to change together.
constexpr int kHeight = 480;

// World y grows upward and window y downward, so y changes sign: (-10, 1) gives (220, 230) and
// (-10, 0) gives (220, 240).
inline vec2<float> Pixel(float x, float y)
{
    return {10.0f * x + 320.0f, 240.0f - 10.0f * y};
}

// A unit cube from (0, 0, 0) to (1, 1, 1): 8 corners, 12 triangles.
inline Devices::SimpleMesh* UnitBoxMesh()
{
    // Each run of six indices is one face, split along a diagonal, and the triangles are wound so
    // that their normals point out of the box.
    static const uint32_t kIndices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                          3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    // The faces share these 8 corners. Tests that count vertices and edges depend on it, since
    // corners repeated for each face would give 24 vertices.
    static const int kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    for (const int* c : kCorners)
        vb.AddPosition(float(c[0]), float(c[1]), float(c[2]));
    Devices::IndexBufferBuilder ib(64, false);
    ib.AddIndices(36, kIndices, 0);
    return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer());
}

// A mesh of the given primitive type over the points, drawn in order.
inline Devices::SimpleMesh* PointsMesh(Objects::EPrimitiveType type, const std::vector<vec3<float>>& points)
{
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    for (const vec3<float>& p : points)
        vb.AddPosition(p.x, p.y, p.z);
    return new Devices::SimpleMesh(type, vb.ToVertexBuffer());
}

// The unit box drawn once per offset (scale 1).
inline Devices::InstancedMesh* InstancedBoxes(const std::vector<vec3<float>>& offsets)
{
    // Needed only for its vertex and index buffers, which the instanced mesh below draws.
    Objects::AutoPtr<Devices::SimpleMesh> box(UnitBoxMesh());
    // Static, so the layout is built on the first call and used again by the later ones.
    static Devices::AVertexFormat* const format = []
    {
        Devices::AVertexFormat layout;
        layout.AddField(Devices::VertexField(Devices::eFieldFloat4, 0x102, 0, 1));
        layout.AddField(Devices::VertexField(Devices::eFieldFloat4, 0x202, 4, 2));
        return Devices::FormatCache::Acquire(layout);
    }();
    // Eight floats an instance, to match the two fields of four floats in the layout. The offset
    // (3, -10, 0) gives 1, 1, 1, 1, 3, -10, 0, 0.
    std::vector<float> data;
    for (const vec3<float>& o : offsets)
        data.insert(data.end(), {1.0f, 1.0f, 1.0f, 1.0f, o.x, o.y, o.z, 0.0f});
    auto* instances = new Devices::AVertexBuffer(format, int(offsets.size()), data.data());
    Objects::AutoPtr<Devices::ScaleAndOffsetInstanceBuffer> buffer(
        new Devices::ScaleAndOffsetInstanceBuffer(instances));
    // The model box holds every instance.
    Objects::Box3 all;
    // Includes both extreme corners of each moved box. Offsets from (0, -10, 0) to (6, -10, 0)
    // give a box from (0, -10, 0) to (7, -9, 1). The + 1 holds only for a unit box at scale 1.
    for (const vec3<float>& o : offsets)
    {
        all.Include(o);
        all.Include(vec3<float>{o.x + 1.0f, o.y + 1.0f, o.z + 1.0f});
    }
    return new Devices::InstancedMesh(Objects::EPRIMITIVE_TRIANGLELIST, box->VertexBuffer(),
                                      box->IndexBuffer(), buffer.Get(), &all);
}

// A geometry node with one item of `mesh` (adopted), moved by `at`.
inline Objects::AutoPtr<GeometryNode> Geometry(Devices::IRenderGeom* mesh, const vec3<float>& at)
{
    Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
    Devices::ARenderEffect* effect =
        Devices::Sys::Caches()->Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    // If the effect is not found, the item is made with a null instance.
    Objects::AutoPtr<Devices::EffectInstance> instance(effect ? effect->NewInstance() : nullptr);
    node->RenderItem(new Devices::RenderItem(instance.Get(), mesh));
    node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(at)), false);
    return node;
}

// The nodes named by the records, in record order.
inline std::vector<Objects::IBaseInterface*> HitNodes(const Devices::IIntersectionList& list)
{
    // One entry for each record, so a node that is hit through three instances appears three
    // times.
    std::vector<Objects::IBaseInterface*> nodes;
    for (int i = 0; i < list.Count(); ++i)
        nodes.push_back(list[i]->HitNode());
    return nodes;
}

// Forgets the order but keeps repeats, so a node recorded twice does not pass for one recorded
// once.
inline std::multiset<Objects::IBaseInterface*> HitSet(const Devices::IIntersectionList& list)
{
    std::vector<Objects::IBaseInterface*> nodes = HitNodes(list);
    return {nodes.begin(), nodes.end()};
}

using PairList = std::vector<std::pair<float, float>>;
// Turns points into standard pairs, which compare with == inside a vector.
inline PairList Pairs(const std::vector<vec2<float>>& points)
{
    PairList out;
    for (const vec2<float>& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

// A closed polygon region of window points.
inline Objects::AutoPtr<Devices::PolygonRegion> Polygon(const std::vector<vec2<float>>& points)
{
    // The first point is not added again at the end; in mode 2 it is the stage's conversion that
    // repeats it.
    Objects::AutoPtr<Devices::PolygonRegion> region = Objects::MakeShared<Devices::PolygonRegion>();
    for (const vec2<float>& p : points)
        region->AddPoint(p);
    return region;
}

// Goes through ARefCounted and from there to the interface. Where a class has several bases, the
// address can depend on the path taken, so tests compare HitNode() with this result and not with a
// cast of their own.
inline Objects::IBaseInterface* AsHit(ARenderNode* node)
{
    return static_cast<Objects::ARefCounted*>(node);
}

// The library started on a recording device of the window's size, a
// selection stage on it and the arguments of a query.
class SelectionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        device = Objects::MakeShared<Devices::RecordingDevice>(u"RecordingDevice", false, kWidth, kHeight);
        // Looks from z = -10 toward the origin with y up, so a box with a smaller z is nearer to
        // the camera.
        camera = Objects::MakeShared<Devices::ARenderCamera>(
            new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
                {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
            new Objects::SharedMatrix(
                Objects::ADevMatrix::ComputeOrthoProjection(64.0f, 48.0f, 1.0f, 100.0f, true)));
        world = Objects::MakeShared<BSPWorld>();
        stage = Objects::MakeShared<SelectionStage>(device.Get());
        ASSERT_TRUE(stage->Initialize(false));
    }
    // Lets go of the stage first, then the world, and only then ends the pipeline and the toolkit.
    // The test framework calls this after a failed SetUp too, when both pointers may still be
    // null.
    void TearDown() override
    {
        stage = nullptr;
        world = nullptr;
        APipeline::Terminate();
        GFXToolkit::Shutdown();
    }

    // Looks the name up in the list of arguments itself and not through the stage's Argument
    // method, whose error reports are under test.
    AParameter* Arg(const wchar* name) { return stage->Arguments()[Objects::Intern(name)]; }

    // Sets every argument of a query on `region`.
    void Feed(Devices::ISelectionRegion* region)
    {
        // Sets all five arguments again on each call, which also repairs any that a test has taken
        // away. The list and the context go in by address, so a later change to the context still
        // reaches the run.
        Arg(u"World")->AsWorld(world.Get());
        Arg(u"Camera")->AsCamera(camera.Get());
        Arg(u"Intersection List")->AsPointer(&hits);
        Arg(u"Selection Region")->AsPointer(region);
        Arg(u"Selection Context")->AsPointer(&context);
    }

    // The result is the stage's own: false means that the query was refused, while a query that
    // finds nothing can still be true.
    bool Query(Devices::ISelectionRegion* region)
    {
        Feed(region);
        return stage->Run(0.0, nullptr);
    }

    // A rectangle of the window around the world rectangle (x0, y0)-(x1, y1),
    // `margin` pixels wider on every side.
    static Objects::AutoPtr<Devices::RectangleRegion> Around(float x0, float y0, float x1, float y1,
                                                             float margin = 2.0f)
    {
        // The upper world edge y1 gives the smaller window y. For (-10, 0) to (-9, 1) the corners
        // are (220, 230) and (230, 240), and the default margin widens them to (218, 228) and
        // (232, 242).
        const vec2<float> a = Pixel(x0, y1), b = Pixel(x1, y0);
        return Objects::MakeShared<Devices::RectangleRegion>(vec2<float>{a.x - margin, a.y - margin},
                                                             vec2<float>{b.x + margin, b.y + margin});
    }
    // A pick point at world (x, y) with an aperture of 1 pixel.
    static Objects::AutoPtr<Devices::PointRegion> PickAt(float x, float y)
    {
        // The region takes its point in the range -1 to 1 with y up, so the pixel is scaled back.
        // World (-9.7, 0.4) is pixel (223, 236) and becomes about (-0.303, 0.017).
        const vec2<float> p = Pixel(x, y);
        return Objects::MakeShared<Devices::PointRegion>(p.x / (0.5f * kWidth) - 1.0f,
                                                         1.0f - p.y / (0.5f * kHeight), 1.0f);
    }

    Objects::AutoPtr<Devices::RecordingDevice> device;
    Objects::AutoPtr<Devices::ARenderCamera> camera;
    Objects::AutoPtr<BSPWorld> world;
    Objects::AutoPtr<SelectionStage> stage;
    // Query does not empty it, so the hits of several queries add up until a test clears them.
    Devices::IIntersectionList hits;
    Devices::SelectionContext context;
};
} // namespace SelectionTests
