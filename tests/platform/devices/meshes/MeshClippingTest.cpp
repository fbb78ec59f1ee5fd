/*
 * Clips small flat meshes against sets of planes and measures what is left. Planes within one set
 * are intersected and the sets are joined as a union, so a point is kept when at least one set
 * holds it. A run goes through Initialize, one ClipGeometry call per set and then Finish, after
 * which the outputs are read from the same clip object. Finish succeeds with null outputs when
 * nothing had to change, and fails when nothing remains.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/MeshClipping.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"

using namespace Vyx::Devices;
using Vyx::Objects::AutoPtr;
using Vyx::Objects::XPlane;
using Vyx::vec3;
using Vyx::vec4;

namespace
{
using Planes = std::vector<XPlane<float>>;

// The set lo <= x <= hi, lo <= y <= hi (planes positive inside).
Planes Square(float xlo, float xhi, float ylo, float yhi)
{
    // Each plane holds a normal and a constant, and its distance is their sum with the point: for
    // xlo = 0.5 the first gives 0.5 at x = 1 and -0.5 at x = 0.
    return {XPlane<float>(vec4<float>{1, 0, 0, -xlo}), XPlane<float>(vec4<float>{-1, 0, 0, xhi}),
            XPlane<float>(vec4<float>{0, 1, 0, -ylo}), XPlane<float>(vec4<float>{0, -1, 0, yhi})};
}

struct Mesh
{
    // The indices may be null, in which case the vertices are used in buffer order, as the line
    // strip below does.
    AutoPtr<AVertexBuffer> vertices;
    AutoPtr<AIndexBuffer> indices;
};

// The square (0,0)–(2,2) in z = 0 as two indexed triangles, with a colour per corner.
Mesh Quad()
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFColor));
    const float corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // Corners 0 and 1 differ only in the lowest byte, 0 against 0xFE, so the middle of their edge
    // has the exact value 0x7F that the interpolation test expects.
    const uint32_t colours[4] = {0xFF000000u, 0xFF0000FEu, 0xFF00FE00u, 0xFFFE0000u};
    for (int i = 0; i < 4; ++i)
    {
        const int v = vb.AddPosition(corners[i][0], corners[i][1], 0.0f);
        vb.SetColor(v, colours[i]);
    }
    IndexBufferBuilder ib;
    ib.AddTriangle(0, 1, 2);
    ib.AddTriangle(0, 2, 3);
    return {vb.ToVertexBuffer(), ib.ToIndexBuffer()};
}

std::vector<vec3<float>> Positions(AVertexBuffer* vb)
{
    std::vector<vec3<float>> out;
    AVertexFormat* f = vb->VertexFormat();
    // The stride counts 4-byte words, not bytes, so it can index a float pointer directly. The
    // position is taken to be the first three words of stream 0.
    const int stride = f->Stride(0);
    const float* data = reinterpret_cast<const float*>(vb->StreamData(0));
    for (int i = 0; i < vb->VertexCount(); ++i)
        out.push_back({data[i * stride], data[i * stride + 1], data[i * stride + 2]});
    return out;
}

// Total area of a triangle list, and whether every corner lies in [lo, hi]².
double Area(AVertexBuffer* vb, AIndexBuffer* ib)
{
    const std::vector<vec3<float>> p = Positions(vb);
    double area = 0;
    for (int i = 0; i + 2 < ib->ElementCount(); i += 3)
    {
        const vec3<float> a = p[ib->Index(i)], b = p[ib->Index(i + 1)], c = p[ib->Index(i + 2)];
        // The absolute value makes winding irrelevant, and z is ignored, so this holds only for
        // meshes in a plane of constant z. Triangles that overlap are counted twice, which exposes
        // a region kept once per set.
        area += 0.5 * std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x));
    }
    return area;
}

// Initialize starts a new run, so one clip object can serve several calls. With no sets,
// ClipGeometry is not called and Finish has nothing to keep.
bool ClipWith(MeshClipping& clip, const Mesh& mesh, int type, const std::vector<Planes>& sets)
{
    EXPECT_TRUE(clip.Initialize(mesh.vertices.Get(), mesh.indices.Get(), type));
    for (const Planes& s : sets)
        EXPECT_TRUE(clip.ClipGeometry(int(s.size()), s.data()));
    return clip.Finish();
}
} // namespace

TEST(MeshClipping, KeepsExactlyTheAreaInsideTheUnionOfTheSets)
{
    struct Case
    {
        const char* name;
        std::vector<Planes> sets;
        // The overlapping sets cover 2.4 each, so 4.8 would mean the shared strip was kept twice.
        // The triangle piece is x + y <= 1, half of a unit square.
        double area; // of the kept part of the 2 × 2 square
    } cases[] = {
        {"inner square", {Square(0.5f, 1.5f, 0.5f, 1.5f)}, 1.0},
        {"two apart", {Square(0, 0.5f, 0, 2), Square(1.5f, 2, 0, 2)}, 2.0},
        {"overlapping sets count once", {Square(0, 1.2f, 0, 2), Square(0.8f, 2, 0, 2)}, 4.0},
        {"half outside the mesh", {Square(1, 3, -1, 3)}, 2.0},
        {"a triangle piece", {{XPlane<float>(vec4<float>{-1, -1, 0, 1})}}, 0.5},
    };
    for (const Case& c : cases)
    {
        const Mesh mesh = Quad();
        MeshClipping clip;
        ASSERT_TRUE(ClipWith(clip, mesh, Vyx::Objects::EPRIMITIVE_TRIANGLELIST, c.sets)) << c.name;
        // Output is expected even for the overlapping sets, which together keep the whole square,
        // because neither of them holds it alone.
        ASSERT_NE(clip.VertexOutput(), nullptr) << c.name;
        ASSERT_NE(clip.IndexOutput(), nullptr) << c.name;
        EXPECT_EQ(clip.OutputType(), Vyx::Objects::EPRIMITIVE_TRIANGLELIST);
        EXPECT_NEAR(Area(clip.VertexOutput(), clip.IndexOutput()), c.area, 1e-5) << c.name;
        // Every kept corner lies inside some set.
        const std::vector<vec3<float>> p = Positions(clip.VertexOutput());
        // Goes through the indices, not the vertex buffer, because only corners that a triangle
        // uses must lie inside.
        for (int i = 0; i < clip.IndexOutput()->ElementCount(); ++i)
        {
            const vec3<float> q = p[clip.IndexOutput()->Index(i)];
            bool inside = false;
            for (const Planes& s : c.sets)
            {
                bool in = true;
                // The small tolerance admits corners created on a plane, whose distance can round
                // to just below zero.
                for (const XPlane<float>& plane : s)
                    in = in && plane.Distance(q) >= -1e-5f;
                inside = inside || in;
            }
            EXPECT_TRUE(inside) << c.name << " corner " << q.x << "," << q.y;
        }
    }
}

TEST(MeshClipping, UnchangedMeshGivesNoOutputAndAVanishedOneFails)
{
    const Mesh mesh = Quad();
    MeshClipping clip;
    EXPECT_TRUE(ClipWith(clip, mesh, Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {Square(-1, 3, -1, 3)}));
    EXPECT_EQ(clip.VertexOutput(), nullptr);
    EXPECT_EQ(clip.IndexOutput(), nullptr);
    // A boundary through the mesh's edge does not cut it.
    EXPECT_TRUE(ClipWith(clip, mesh, Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {Square(0, 2, 0, 2)}));
    EXPECT_EQ(clip.VertexOutput(), nullptr);
    // A set that misses the mesh leaves nothing, and so does an empty list of sets; both must be
    // told apart from the unchanged case, which also has no output to show.
    EXPECT_FALSE(ClipWith(clip, mesh, Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {Square(5, 6, 5, 6)}));
    EXPECT_FALSE(ClipWith(clip, mesh, Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {}));
    // Not a mesh it can clip.
    EXPECT_FALSE(clip.Initialize(mesh.vertices.Get(), nullptr, Vyx::Objects::EPRIMITIVE_POINTLIST));
    // After a refused Initialize, Finish must fail too and not report the result of the preceding
    // run.
    EXPECT_FALSE(clip.Finish());
    EXPECT_FALSE(clip.Initialize(nullptr, nullptr, Vyx::Objects::EPRIMITIVE_TRIANGLELIST));
    EXPECT_FALSE(clip.Finish());
}

TEST(MeshClipping, NewVerticesInterpolateEveryField)
{
    const Mesh mesh = Quad();
    MeshClipping clip;
    // x <= 1 cuts the edge (0,0)–(2,0) at its middle.
    ASSERT_TRUE(ClipWith(clip, mesh, Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {{XPlane<float>(vec4<float>{-1, 0, 0, 1})}}));
    AVertexBuffer* out = clip.VertexOutput();
    ASSERT_NE(out, nullptr);
    AVertexFormat* f = out->VertexFormat();
    const int colourWord = f->OffsetOfSemantic(eUsageColor);
    ASSERT_GE(colourWord, 0);
    const float* data = reinterpret_cast<const float*>(out->StreamData(0));
    bool found = false;
    // The quad's own vertices take indices 0 to 3, so the vertices made by the cut are looked for
    // from 4 on.
    for (int i = 4; i < out->VertexCount(); ++i)
    {
        const float* v = data + i * f->Stride(0);
        if (std::fabs(v[0] - 1.0f) < 1e-6f && std::fabs(v[1]) < 1e-6f)
        {
            uint32_t colour;
            // The colour is a packed integer lying among floats, so its bits are copied and not
            // converted.
            std::memcpy(&colour, v + colourWord, 4);
            // Halfway between 0xFF000000 and 0xFF0000FE the low byte is 254 / 2 = 127, or 0x7F,
            // and the top byte stays 0xFF.
            EXPECT_EQ(colour, 0xFF00007Fu) << std::hex << colour;
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_NEAR(Area(out, clip.IndexOutput()), 2.0, 1e-5);
}

TEST(MeshClipping, LinesAndStripsAndBadIndices)
{
    // A line strip from x = -1 to x = 3 through x = 1; kept: [0, 0.5] and [2, 3].
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    vb.AddPosition(-1.0f, 0.0f, 0.0f);
    vb.AddPosition(1.0f, 0.0f, 0.0f);
    vb.AddPosition(3.0f, 0.0f, 0.0f);
    Mesh strip{vb.ToVertexBuffer(), nullptr};
    MeshClipping clip;
    ASSERT_TRUE(ClipWith(clip, strip, Vyx::Objects::EPRIMITIVE_LINESTRIP, {Square(0, 0.5f, -1, 1), Square(2, 3, -1, 1)}));
    ASSERT_NE(clip.VertexOutput(), nullptr);
    // The kept pieces do not touch, so they can't be expressed as one strip and come back as
    // separate segments.
    EXPECT_EQ(clip.OutputType(), Vyx::Objects::EPRIMITIVE_LINELIST);
    const std::vector<vec3<float>> p = Positions(clip.VertexOutput());
    double length = 0;
    for (int i = 0; i + 1 < clip.IndexOutput()->ElementCount(); i += 2)
        length += std::fabs(p[clip.IndexOutput()->Index(i + 1)].x - p[clip.IndexOutput()->Index(i)].x);
    // The first segment gives 0.5 and the second gives 1, from x = 2 to x = 3.
    EXPECT_NEAR(length, 1.5, 1e-6);

    // A triangle naming a vertex beyond the buffer is dropped, the rest kept.
    Mesh quad = Quad();
    IndexBufferBuilder ib;
    ib.AddTriangle(0, 1, 2);
    ib.AddTriangle(0, 2, 9);
    quad.indices = ib.ToIndexBuffer();
    // The planes enclose the whole quad, so the output exists only because of the dropped
    // triangle: index 9 has no vertex among the four.
    ASSERT_TRUE(ClipWith(clip, quad, Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {Square(-1, 3, -1, 3)}));
    ASSERT_NE(clip.IndexOutput(), nullptr);
    EXPECT_EQ(clip.IndexOutput()->ElementCount(), 3);
}
