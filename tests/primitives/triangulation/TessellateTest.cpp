/*
 * Checks the filling of closed curves with triangles: the number of samples for each level of
 * detail, the shape and position of the fill, the split at the device's vertex limit and the
 * refusal of outlines without area. The first tests call Tessellate directly and inspect the
 * geometry returned, with TessellateRig supplying a recording device and collecting warnings. The
 * last one uses the overload that stores the fill in a curve node and reads it back from the
 * node's cached items. There the draw context's level decides the samples, while the traversal
 * state's level decides where the item is kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/CoherentSplitMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/geometry/curves/Circle.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ErrorReport.h"
#include "primitives/curves/CircleNode.h"
#include "foundation/geometry/Triangulate.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace
{
using namespace Vyx;
using Graphics::Triangulate;

// A recording device whose vertex limit a test sets.
class LimitedDevice : public Devices::RecordingDevice
{
public:
    explicit LimitedDevice(int vertexLimit) { mCaps.vertexLimit = vertexLimit; }
};

// Brings up the system, a device and a draw context for one test. The report sink holds a pointer
// to the rig itself, so the rig must stay in place until its destructor takes the sink away.
struct TessellateRig
{
    std::vector<std::string> warnings;
    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* dc = nullptr;

    // Static, since the sink is a plain function and gets the rig back through its context
    // pointer. The 16-bit characters are cut to char, which keeps ASCII text intact, and reports
    // that are not warnings are dropped.
    static void Sink(const Objects::ErrorReport& report, void* context)
    {
        std::string text;
        for (char16_t c : report.message)
            text.push_back(char(c));
        if (report.isWarning)
            static_cast<TessellateRig*>(context)->warnings.push_back(text);
    }
    // The default limit is the largest 32-bit int, so meshes stay in one piece unless a test asks
    // for less.
    explicit TessellateRig(int vertexLimit = 0x7FFFFFFF)
    {
        Devices::Sys::Initialize();
        Devices::Sys::SetReportSink(&Sink, this);
        // Detach gives up the smart pointer's hold on the object, so the destructor has to release
        // device and context by hand.
        device = Objects::MakeShared<LimitedDevice>(vertexLimit).Detach();
        dc = Objects::MakeShared<Devices::ADrawContext>(device).Detach();
    }
    ~TessellateRig()
    {
        // The context was made on the device and goes first; the sink is removed before the system
        // shuts down because it points to this rig.
        dc->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::SetReportSink(nullptr, nullptr);
        Devices::Sys::Shutdown();
    }
};

// The positions of a mesh's vertex buffer, three floats each.
std::vector<float> Positions(Devices::AVertexBuffer* vb)
{
    std::vector<float> xyz;
    const float* data = reinterpret_cast<const float*>(vb->StreamData(0));
    // The stride is used as an index into floats, so it counts floats and not bytes.
    const int stride = vb->Stride(0);
    for (int i = 0; i < vb->VertexCount(); ++i)
        xyz.insert(xyz.end(), {data[i * stride], data[i * stride + 1], data[i * stride + 2]});
    return xyz;
}

// The level of detail that a traversal state gives the draw context (its
// Activate) picks 16, 32 or 64 samples; the closing sample is dropped, so a
// circle of s samples gives s - 3 triangles of s - 1 corners,
// counter-clockwise, relative to the origin and covering the polygon.
TEST(TessellateTest, ClosedCurveIsFilledBySamplesOfTheLevelOfDetail)
{
    TessellateRig rig;
    // The cast gives the null argument a definite list type.
    Graphics::TraversalState* state = Graphics::TraversalState::NewTraversalState(
        static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    const struct
    {
        int lod;
        int samples;
    } cases[] = {{0, 16}, {4, 16}, {5, 32}, {9, 32}, {10, 64}, {15, 64}};
    Objects::Circle<double> circle({5.0, 6.0, 2.0}, 2.0, {0.0, 0.0, 1.0});
    // The origin matches the circle's centre in x and y but lies one unit lower, so every corner
    // must come out at z = 2 - 1 = 1 and at distance 2 from the axis.
    const vec3<double> origin{5.0, 6.0, 1.0};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("LOD " + std::to_string(c.lod));
        // Setting the level on the state is not enough; Activate passes it on to the draw context
        // that Tessellate reads.
        state->GeomLOD(c.lod);
        state->Activate(*rig.dc);
        Objects::AutoPtr<Devices::IRenderGeom> geom(Triangulate<double>::Tessellate(*rig.dc, circle, origin));
        ASSERT_NE(geom.Get(), nullptr);
        auto* mesh = dynamic_cast<Devices::SimpleMesh*>(geom.Get());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->PrimitiveType(), Objects::EPRIMITIVE_TRIANGLELIST);
        EXPECT_EQ(mesh->IndexBuffer(), nullptr);
        const int corners = c.samples - 1;
        const std::vector<float> xyz = Positions(mesh->VertexBuffer());
        // Without an index buffer each triangle brings its own three corners, which is 9 floats.
        // 16 samples give 15 corners, 13 triangles and 117 floats.
        ASSERT_EQ(int(xyz.size()), 9 * (corners - 2));
        double area = 0.0;
        for (size_t t = 0; t < xyz.size(); t += 9)
        {
            // The cross product of two edges is twice the signed area, and it is positive only for
            // a counter-clockwise triangle.
            const double twice = (double(xyz[t + 3]) - xyz[t]) * (double(xyz[t + 7]) - xyz[t + 1]) -
                                 (double(xyz[t + 6]) - xyz[t]) * (double(xyz[t + 4]) - xyz[t + 1]);
            EXPECT_GT(twice, 0.0);
            area += 0.5 * twice;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(std::hypot(xyz[t + 3 * k], xyz[t + 3 * k + 1]), 2.0, 1e-5);
                EXPECT_FLOAT_EQ(xyz[t + 3 * k + 2], 1.0f);
            }
        }
        // Area of a regular polygon, n / 2 x r x r x sin(2 pi / n), with r x r = 4; for 15 corners
        // it is about 12.20. As no triangle is turned over, an equal sum leaves no room for gaps
        // or overlaps that change the area.
        const double polygon = 0.5 * corners * 4.0 * std::sin(2.0 * M_PI / corners);
        EXPECT_NEAR(area, polygon, 1e-4);
    }
    state->Delete();
    EXPECT_TRUE(rig.warnings.empty());
}

// At or above the device's vertex limit the fill is a split mesh.
TEST(TessellateTest, MeshAtTheVertexLimitIsSplit)
{
    const int vertices = 3 * 13; // 16 samples
    // 39 vertices against a limit of 39 must split, and against 40 must not, which fixes the
    // comparison at "at or above".
    for (int limit : {vertices, vertices + 1})
    {
        SCOPED_TRACE("limit " + std::to_string(limit));
        TessellateRig rig(limit);
        rig.dc->GeometryLOD(0);
        Objects::Circle<float> circle({0.0f, 0.0f, 0.0f}, 1.0f, {0.0f, 0.0f, 1.0f});
        Objects::AutoPtr<Devices::IRenderGeom> geom(
            Triangulate<float>::Tessellate(*rig.dc, circle, vec3<double>{0.0, 0.0, 0.0}));
        ASSERT_NE(geom.Get(), nullptr);
        // The count is the same for both kinds of mesh, so a split neither loses nor repeats
        // vertices.
        EXPECT_EQ(geom->VertexCount(), vertices);
        EXPECT_EQ(geom->PrimitiveType(), Objects::EPRIMITIVE_TRIANGLELIST);
        EXPECT_EQ(dynamic_cast<Devices::CoherentSplitMesh*>(geom.Get()) != nullptr, limit == vertices);
    }
}

// A curve whose outline has no fill gives no geometry and a warning.
TEST(TessellateTest, OutlineWithoutFillIsReportedAndNotDrawn)
{
    TessellateRig rig;
    // With radius 0 every sample falls on the same point.
    Objects::Circle<float> point({1.0f, 1.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 1.0f});
    // The normal lies along x, so the circle stands in the plane x = 1 and shrinks to a line when
    // only x and y count.
    Objects::Circle<float> edgeOn({1.0f, 1.0f, 0.0f}, 1.0f, {1.0f, 0.0f, 0.0f});
    for (Objects::Circle<float>* curve : {&point, &edgeOn})
    {
        // Cleared so that each curve has to give its own single warning.
        rig.warnings.clear();
        Objects::AutoPtr<Devices::IRenderGeom> geom(
            Triangulate<float>::Tessellate(*rig.dc, *curve, vec3<double>{0.0, 0.0, 0.0}));
        EXPECT_EQ(geom.Get(), nullptr);
        EXPECT_EQ(rig.warnings.size(), 1u);
    }
}

// A curve node's fill replaces its base data at its level (15 without
// levels of detail), with the node's effect and world matrix; a curve
// without a fill leaves what the node held.
TEST(TessellateTest, CurveNodeFillReplacesItsBaseData)
{
    CurveTests::CurveRig rig;
    Objects::AutoPtr<Graphics::CircleNode<float>> node(
        new Graphics::CircleNode<float>(new Objects::Circle<float>({1, 2, 0}, 2, {0, 0, 1})));
    rig.dc->GeometryLOD(0);
    Triangulate<float>::Tessellate(*rig.dc, *rig.state, *node);
    // The second fill uses a finer level, so the vertex count below tells which of the two fills
    // the node kept.
    rig.dc->GeometryLOD(5);
    Triangulate<float>::Tessellate(*rig.dc, *rig.state, *node);
    const int lod = node->HasLODs() ? rig.state->GeomLOD() : 15;
    auto items = CurveTests::CachedItems(node.Get(), lod);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_NE(items[0]->RenderGeometry(), nullptr);
    // Level 5 takes 32 samples, which gives 31 corners, 29 triangles and 87 vertices; the fill
    // from level 0 would have 39.
    EXPECT_EQ(items[0]->RenderGeometry()->VertexCount(), 3 * 29);
    EXPECT_EQ(items[0]->EffectInst(), node->EffectInst());
    EXPECT_EQ(items[0]->WorldMatrix(), node->WorldMatrix());

    // With levels of detail the item goes to the state's level.
    node->HasLODs(true);
    // The draw context stays at level 5. Only the state moves to 7, and that is where the item
    // must appear.
    rig.state->GeomLOD(7);
    Triangulate<float>::Tessellate(*rig.dc, *rig.state, *node);
    EXPECT_EQ(CurveTests::CachedItems(node.Get(), 7).size(), 1u);

    Objects::AutoPtr<Graphics::CircleNode<float>> flat(
        new Graphics::CircleNode<float>(new Objects::Circle<float>({1, 2, 0}, 2, {1, 0, 0})));
    CurveTests::Reports reports;
    // This node held nothing before, so its cache must still be empty after the failed fill.
    Triangulate<float>::Tessellate(*rig.dc, *rig.state, *flat);
    EXPECT_TRUE(CurveTests::CachedItems(flat.Get(), lod).empty());
    EXPECT_EQ(reports.warnings.size(), 1u);
}

} // namespace
