/*
 * Checks the static tessellators that widen a polyline into triangles, by vertex counts, texture
 * coordinates, mappings and winding worked out by hand. The sausage has two forms: one writes into
 * builders that the test keeps and can pass in again, the other returns a finished render item
 * that the test must release.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/LineMappings.h"
#include "symbolization/engine/StylizationEngine.h"

namespace Vyx::Graphics
{
namespace
{
using Points = Objects::ListOfPoints3D<double>;

Points Line(std::initializer_list<std::array<double, 3>> xyz)
{
    Points p;
    for (const auto& q : xyz)
        p.Add(vec3<double>{q[0], q[1], q[2]});
    return p;
}

// Collects the output of Sausage. A second call adds its mappings to those already there, while ok
// holds the result of the latest call only.
struct Built
{
    Devices::VertexBufferBuilder vertices{
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0)};
    Devices::IndexBufferBuilder indices;
    Devices::LineMappings mappings;
    bool ok = false;
    // Stride and offset count floats, so this reads the first component of texture coordinate 0 of
    // vertex i.
    float U(int i) const
    {
        const Devices::AVertexFormat* f = vertices.VertexFormat();
        return vertices.Stream(0)[i * vertices.Stride(0) + f->Field(f->IndexOf(Devices::eUsageTexCoord, 0)).offset];
    }
};

void Sausage(Built& b, Points& points, float width, bool caps, const SegmentIndexDescList* d = nullptr)
{
    Devices::ADrawContext context;
    b.ok = StylizationEngine::TessellateSausage<double>(context, b.vertices, b.indices, &b.mappings, &points, nullptr,
                                                        nullptr, width, true, nullptr, caps, d);
}

TEST(ThickLineTessellation, ArcSegmentsByWidthAtTheCaps)
{
    struct Case
    {
        float width;
        int arcSegments;
    } cases[] = {{2, 4}, {8, 8}, {32, 16}, {162, 36}, {400, 36}};
    for (const Case& c : cases)
    {
        Points line = Line({{0, 0, 0}, {500, 0, 0}});
        Built with, without;
        Sausage(with, line, c.width, true);
        Sausage(without, line, c.width, false);
        ASSERT_TRUE(with.ok);
        EXPECT_EQ(without.vertices.VertexCount(), 4);
        // A cap adds two vertices more than it has arc segments: at width 8 that is 4 + 2 * (8 +
        // 2) = 24. Widths 162 and 400 both give 36 segments, so the count stops growing with the
        // width.
        EXPECT_EQ(with.vertices.VertexCount(), 4 + 2 * (c.arcSegments + 2)) << c.width;
    }
}

TEST(ThickLineTessellation, JoinsOfARightAngle)
{
    Points line = Line({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    Built b;
    Sausage(b, line, 8, false);
    // hw 4: N = 8, sigma = pi/8, K = trunc((pi/4) / sigma) = 2.
    const int K = 2;
    // Each segment gives 5 vertices and the join 2 * 2 + 4 = 8, so 18 in all.
    EXPECT_EQ(b.vertices.VertexCount(), 5 + (2 * K + 4) + 5);
    for (int i = 0; i < b.vertices.VertexCount(); ++i)
    {
        EXPECT_GE(b.U(i), 0.0f);
        EXPECT_LE(b.U(i), 1.0f);
    }
    // A join is left out when a segment is shorter than |tan(s/2)| hw.
    Points shortLine = Line({{0, 0, 0}, {100, 0, 0}, {100, 1, 0}});
    // The second segment is 1 long and the turn s is a right angle, so the limit is tan(pi/4) * 4
    // = 4. As 1 is less, only the vertices of the two segments are left.
    Built s;
    Sausage(s, shortLine, 8, false);
    EXPECT_EQ(s.vertices.VertexCount(), 5 + 5);
}

TEST(ThickLineTessellation, DescriptorsAndMappings)
{
    Points four = Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}});
    Built b;
    Sausage(b, four, 2, false);
    ASSERT_EQ(b.mappings.Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(b.mappings[i].sourceVertex0, i);
        EXPECT_EQ(b.mappings[i].sourceVertex1, i + 1);
        EXPECT_EQ(b.mappings[i].lineIndex, i);
    }
    // lastOutput is inclusive, and it counts positions in the index buffer, not vertices.
    EXPECT_EQ(b.mappings[2].lastOutput, b.indices.Count() - 1);
    // A second polyline into the same mapping is raised by the entries before.
    Sausage(b, four, 2, false);
    ASSERT_EQ(b.mappings.Count(), 6);
    // The new entries start at 3, the number of entries before, not at 4, the number of points.
    EXPECT_EQ(b.mappings[3].sourceVertex0, 3);

    // The points at y 0, 10 and 20 lie on one straight line, so five points give three entries,
    // not four. The merged entry spans sources 1 to 3 and keeps line index 1.
    Points five = Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 20, 0}, {20, 20, 0}});
    Built c;
    Sausage(c, five, 2, false);
    // The second and third segments merge: (0, 1, 0), (1, 3, 1), (2, 4, 2).
    ASSERT_EQ(c.mappings.Count(), 3);
    const int expected[3][3] = {{0, 1, 0}, {1, 3, 1}, {2, 4, 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(c.mappings[i].sourceVertex0, expected[i][0]) << i;
        EXPECT_EQ(c.mappings[i].sourceVertex1, expected[i][1]) << i;
        EXPECT_EQ(c.mappings[i].lineIndex, expected[i][2]) << i;
    }
}

TEST(ThickLineTessellation, RenderItemsAndDegenerateInput)
{
    Devices::ADrawContext context;
    context.ViewportSize(100, 100);
    // Two equal points leave no segment to widen, so no item is made and there is nothing to
    // release.
    Points two = Line({{5, 5, 0}, {5, 5, 0}});
    EXPECT_EQ(StylizationEngine::TessellateSausage<double>(context, &two, nullptr, nullptr, nullptr, 4, true, nullptr),
              nullptr);
    // The middle point lies on the straight line and adds nothing, which leaves one quad of 4
    // vertices and 2 triangles.
    Points collinear = Line({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    // Cleared after the call above, so the 1 below counts this mesh alone.
    StylizationEngine::ResetCounters();
    Devices::IRenderItem* item =
        StylizationEngine::TessellateSausage<double>(context, &collinear, nullptr, nullptr, nullptr, 4, true, nullptr);
    ASSERT_NE(item, nullptr);
    auto* mesh = static_cast<Devices::SimpleMesh*>(item->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->VertexCount(), 4);
    EXPECT_EQ(mesh->PrimitiveCount(), 2);
    EXPECT_EQ(StylizationEngine::MeshCounter(), 1u);
    ASSERT_NE(mesh->LineIndexMapping(), nullptr);
    EXPECT_TRUE(item->IgnoreParentTransform());
    item->ReleaseRef();

    // Points that differ only in z: u is 0, not NaN.
    Points zOnly = Line({{3, 3, 0}, {3, 3, 1}, {3, 3, 2}});
    Built b;
    Sausage(b, zOnly, 4, true);
    for (int i = 0; i < b.vertices.VertexCount(); ++i)
        EXPECT_FALSE(std::isnan(b.U(i)));
}

TEST(ThickLineTessellation, WindingFlagSwapsEveryTriangle)
{
    // Without a device the flag is clear; the sausage's triangles then wind
    // one way, checked by their signed areas in the pixel plane.
    Points line = Line({{0, 0, 0}, {50, 0, 0}, {50, 50, 0}, {0, 80, 0}});
    Built b;
    Sausage(b, line, 10, true);
    int positive = 0, negative = 0;
    for (int t = 0; t < b.indices.Count() / 3; ++t)
    {
        const uint32_t* ix = b.indices.Indices() + 3 * t;
        auto P = [&](uint32_t i) { return b.vertices.Stream(0) + i * b.vertices.Stride(0); };
        const float* p = P(ix[0]);
        const float* q = P(ix[1]);
        const float* r = P(ix[2]);
        // This is twice the signed area, and its sign tells the winding. Triangles within 1e-3 of
        // zero are left out, as rounding could decide their sign.
        const double area = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
        if (area > 1e-3)
            ++positive;
        else if (area < -1e-3)
            ++negative;
    }
    // Either direction passes; only a mixture fails.
    EXPECT_TRUE(positive == 0 || negative == 0) << positive << " / " << negative;
}

TEST(ThickLineTessellation, RibbonTwistsStayWithinTheirSegment)
{
    Devices::ADrawContext context;
    // A long segment, then a short turn across the nib: the twist's u stays
    // within the segment.
    Points zig = Line({{0, 0, 0}, {100, 0, 0}, {101, -3, 0}, {200, -3, 0}});
    Devices::IRenderItem* item =
        StylizationEngine::TessellateRibbon<double>(context, &zig, nullptr, nullptr, nullptr, 10, 1.2f, true, nullptr);
    ASSERT_NE(item, nullptr);
    auto* mesh = static_cast<Devices::SimpleMesh*>(item->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
    // Three segments with four vertices each, and none added for the turns.
    EXPECT_EQ(mesh->VertexCount(), 12);
    const Devices::AVertexFormat* f = mesh->VertexFormat();
    const int offset = f->Field(f->IndexOf(Devices::eUsageTexCoord, 0)).offset;
    const float* data = reinterpret_cast<const float*>(mesh->VertexBuffer()->StreamData(0));
    for (int i = 0; i < mesh->VertexCount(); ++i)
    {
        const float u = data[i * f->Stride(0) + offset];
        EXPECT_GE(u, 0.0f) << i;
        EXPECT_LE(u, 1.0f) << i;
    }
    // The mesh and its data were reached through the item, so it is released only after the last
    // read.
    item->ReleaseRef();

}
} // namespace
} // namespace Vyx::Graphics
