/*
 * Checks two ways of completing mesh data: cutting a polygon into triangles, and adding vertex
 * channels that a mesh lacks. The first test feeds its own triangulation into the normal
 * computation, so the winding it checks also decides which way the normals point. The second goes
 * through a mesh object and makes sure that existing colours survive. Both read the raw vertex
 * streams, where strides and offsets count 4-byte words.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/Formats.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(MeshSupplementTest, PolygonsTriangulateIntoTheirOwnArea)
{
    // An L-shaped (concave) hexagon in the plane z = 2, counter-clockwise seen from +z.
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    const float xyz[18] = {0, 0, 2, 2, 0, 2, 2, 1, 2, 1, 1, 2, 1, 2, 2, 0, 2, 2};
    vb.AddPositions(6, xyz);
    // Position reads the current vertex, here the third corner (2, 1, 2).
    vb.CurrentVertex(2);
    EXPECT_FLOAT_EQ(vb.Position().y, 1.0f);
    Vyx::Objects::AutoPtr<AVertexBuffer> buffer = vb.ToVertexBuffer();
    const uint32_t polygon[6] = {0, 1, 2, 3, 4, 5};
    // Six corners give 6 - 2 = 4 triangles and so need 12 indices, which is why a capacity of 11
    // is refused below.
    uint32_t indices[12] = {};
    ASSERT_TRUE(MeshSupplement::TriangulatePolygon(buffer, 6, polygon, indices, 12));
    // The triangles cover the polygon's area (3) with its winding, and none lies in the notch.
    double area = 0.0;
    for (int t = 0; t < 4; ++t)
    {
        const float* a = xyz + indices[t * 3] * 3;
        const float* b = xyz + indices[t * 3 + 1] * 3;
        const float* c = xyz + indices[t * 3 + 2] * 3;
        // Positive means counter-clockwise seen from +z, so a flipped triangle fails here and
        // cannot cancel out in the sum.
        const double signedArea = 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
        EXPECT_GT(signedArea, 0.0) << "triangle " << t;
        area += signedArea;
        // The notch is the missing unit square beyond (1, 1), which leaves 4 - 1 = 3 as the area.
        // A fan from a badly chosen corner would cross it.
        const double cx = (a[0] + b[0] + c[0]) / 3.0, cy = (a[1] + b[1] + c[1]) / 3.0;
        EXPECT_FALSE(cx > 1.0 && cy > 1.0) << "triangle " << t << " lies in the notch";
    }
    EXPECT_NEAR(area, 3.0, 1e-9);
    EXPECT_FALSE(MeshSupplement::TriangulatePolygon(buffer, 6, polygon, indices, 11)) << "too small an array";
    // Naming vertex 1 twice collapses the triangle to a line.
    const uint32_t line[3] = {0, 1, 1};
    EXPECT_FALSE(MeshSupplement::TriangulatePolygon(buffer, 3, line, indices, 3)) << "no area";

    // Missing channels: normals are added into a new buffer; the old one keeps its count.
    AVertexBuffer* v = buffer;
    IndexBufferBuilder ib;
    ib.AddIndices(12, indices, 0);
    AIndexBuffer* tris = ib.ToIndexBuffer();
    // The pointer is passed by address because the call replaces it with a new buffer.
    ASSERT_TRUE(MeshSupplement::ComputeMissingData(&v, FormatCache::Acquire(eVFPosition | eVFNormal), tris,
                                                   Vyx::Objects::EPRIMITIVE_TRIANGLELIST));
    ASSERT_NE(v, buffer);
    EXPECT_EQ(buffer->RefCount(), 1);
    // The new buffer arrives with no owner, so the test takes a reference before using it and
    // releases it afterwards.
    EXPECT_EQ(v->RefCount(), 0);
    v->AddRef();
    EXPECT_EQ(v->VertexFormat(), FormatCache::Acquire(eVFPosition | eVFNormal));
    // Each vertex holds position in words 0 to 2 and normal in 3 to 5, so word 5 is the first
    // vertex's normal z.
    EXPECT_NEAR(reinterpret_cast<const float*>(v->StreamData(0))[5], 1.0f, 1e-6f) << "normal +z";
    v->ReleaseRef();
    // No smart pointer ever took this buffer, so it is deleted directly.
    delete tris;
    buffer = nullptr;
}

// A mesh given a channel it lacks keeps the channels it has: a coloured
// mesh asked for normals (an effect that reads positions and normals) keeps
// its colours and gains the normals.
TEST(MeshSupplementTest, AnAddedChannelKeepsTheChannelsTheMeshHas)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFColor));
    const float xyz[9] = {0, 0, 1, 1, 0, 1, 0, 1, 1};
    const uint32_t colours[3] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
    for (int i = 0; i < 3; ++i)
        vb.SetColor(vb.AddPosition(xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2]), colours[i]);
    Vyx::Objects::AutoPtr<SimpleMesh> mesh =
        Vyx::Objects::MakeShared<SimpleMesh>(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), nullptr);
    // The requested format leaves out colour on purpose: it names what must be present, not the
    // full layout of the result.
    ASSERT_TRUE(mesh->ComputeMissingVertexData(FormatCache::Acquire(eVFPosition | eVFNormal)));
    const AVertexFormat* f = mesh->VertexFormat();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Contains(eUsageNormal));
    ASSERT_TRUE(f->Contains(eUsageColor)) << "the colours are kept";
    AVertexBuffer* v = mesh->VertexBuffer();
    const int colour = f->IndexOf(eUsageColor), normal = f->IndexOf(eUsageNormal);
    for (int i = 0; i < 3; ++i)
    {
        const VertexField& c = f->Field(colour);
        uint32_t packed = 0;
        // A field may sit in any stream, so its address is built from its own stream's stride and
        // offset, times 4 to turn words into bytes.
        std::memcpy(&packed, v->StreamData(c.stream) + (size_t(i) * f->Stride(c.stream) + c.offset) * 4, 4);
        EXPECT_EQ(packed, colours[i]) << "vertex " << i;
        const VertexField& n = f->Field(normal);
        float z = 0;
        std::memcpy(&z, v->StreamData(n.stream) + (size_t(i) * f->Stride(n.stream) + n.offset + 2) * 4, 4);
        // Only the axis is checked here, so either sign of z passes.
        EXPECT_NEAR(std::fabs(z), 1.0f, 1e-6f) << "the face normal, along z";
    }
}

} // namespace DeviceTests
