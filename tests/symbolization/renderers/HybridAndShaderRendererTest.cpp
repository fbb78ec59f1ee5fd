/*
 * Checks two other renderers through the same ApplyLineWidth call. The hybrid renderer is held
 * against the geometry renderer, vertex by vertex: its positions stay on the line, and the offset
 * in stream 7 must lead to the widened place. The shader renderer is checked for how few vertices
 * it spends on round joins and caps, and for the flag it puts on join vertices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/stylization/LineBuffer.h"
#include "symbolization/engine/IndexBufferCounter.h"
#include "symbolization/engine/VertexBufferCounter.h"
#include "symbolization/renderers/GeometryRenderer.h"
#include "symbolization/renderers/HybridRenderer.h"
#include "symbolization/renderers/ShaderRenderer.h"

namespace Vyx::Graphics
{
namespace
{
using Symbols::LineBuffer;

// Holds just the position and stream 7, the two fields the comparison reads. Both renderers write
// into this one layout, so vertex i can be read the same way from each.
Devices::AVertexFormat* Stream7Format()
{
    Devices::AVertexFormat f;
    f.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition));
    f.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, -1, 7));
    return Devices::FormatCache::Acquire(f);
}

vec3<float> Read(const Devices::VertexBufferBuilder& b, int vertex, int usage, int index)
{
    const int f = b.VertexFormat()->IndexOf(usage, index);
    // Vertex step and field offset are both counted in floats. The usage and index asked for must
    // be part of the builder's format.
    const float* p = b.Stream(0) + vertex * b.Stride(0) + b.VertexFormat()->Field(f).offset;
    return {p[0], p[1], p[2]};
}

// The caps are left at the stroke's defaults, which are round; a test that wants none sets them
// itself.
Symbols::SE_LineStroke Stroke(double weight, int join = Symbols::SE_LineJoin_Round)
{
    Symbols::SE_LineStroke s;
    s.weight = weight;
    s.join = static_cast<Symbols::SE_LineJoin>(join);
    return s;
}

TEST(HybridRenderer, SameCountsAsGeometryWithPositionsOnTheLine)
{
    LineBuffer lines(3, 3, true);
    lines.MoveTo(0, 0, 0);
    lines.LineTo(100, 0, 0);
    lines.LineTo(100, 60, 0);
    GeometryRenderer geometry;
    HybridRenderer hybrid;
    Devices::VertexBufferBuilder g(Stream7Format()), h(Stream7Format());
    Devices::IndexBufferBuilder gi, hi;
    geometry.ApplyLineWidth(false, &lines, Stroke(16), g, gi, false, false, nullptr, false);
    hybrid.ApplyLineWidth(false, &lines, Stroke(16), h, hi, false, false, nullptr, false);
    // The loops below use one index for both builders, so unequal counts have to stop the test
    // here.
    ASSERT_EQ(g.VertexCount(), h.VertexCount());
    ASSERT_EQ(gi.Count(), hi.Count());
    for (int i = 0; i < gi.Count(); ++i)
        EXPECT_EQ(gi.Indices()[i], hi.Indices()[i]);
    for (int i = 0; i < h.VertexCount(); ++i)
    {
        // Extruded by stream 7 times the half-width, the hybrid vertex lands on
        // the geometry renderer's.
        const vec3<float> p = Read(h, i, Devices::eUsagePosition, 0);
        const vec3<float> o = Read(h, i, Devices::eUsageTexCoord, 7);
        const vec3<float> q = Read(g, i, Devices::eUsagePosition, 0);
        EXPECT_TRUE((p.x == 0 && p.y == 0) || (p.x == 100 && p.y == 0) || (p.x == 100 && p.y == 60)) << i;
        // The 8 is half of weight 16. At the tip of the end cap, for example, the position is
        // (100, 60) and the offset (0, 1), which gives (100, 68).
        EXPECT_NEAR(p.x + 8.0f * o.x, q.x, 1e-3) << i;
        EXPECT_NEAR(p.y + 8.0f * o.y, q.y, 1e-3) << i;
    }
    // Stream 7 of a round cap's rim has length 1.
    const vec3<float> rim = Read(h, 2, Devices::eUsageTexCoord, 7);
    // Vertex 2 lies on the rim of the start cap, which is emitted first with its centre at vertex
    // 0.
    EXPECT_NEAR(std::hypot(rim.x, rim.y), 1.0, 1e-5);
}

// Widens two segments that meet at the given turn and returns how many vertices the join took.
// Caps are off, so the rest is two bodies of 4 vertices each.
int ShaderJoinVertices(double degrees)
{
    const double a = degrees * 3.14159265358979 / 180.0;
    LineBuffer lines(3, 3, true);
    lines.MoveTo(0, 0, 0);
    lines.LineTo(50, 0, 0);
    lines.LineTo(50 + 50 * std::cos(a), 50 * std::sin(a), 0);
    Symbols::SE_LineStroke s = Stroke(8);
    s.startCap = s.endCap = Symbols::SE_LineCap_None;
    ShaderRenderer r;
    // The chosen format has to contain texture coordinate 1, because the flag is read from there
    // below.
    Devices::VertexBufferBuilder v(Devices::FormatCache::Acquire(0x30001u));
    Devices::IndexBufferBuilder i;
    r.ApplyLineWidth(false, &lines, s, v, i, false, false, nullptr, false);
    // Every join vertex is flagged to be cut.
    for (int k = 4; k < v.VertexCount() - 4; ++k)
        EXPECT_EQ(Read(v, k, Devices::eUsageTexCoord, 1).x, 1.0f);
    return v.VertexCount() - 8;
}

TEST(ShaderRenderer, RoundPiecesAreFewTrianglesToCut)
{
    // The count grows with the turn, from 3 vertices to 5, and does not depend on arc steps, as
    // the round edge is cut out later.
    EXPECT_EQ(ShaderJoinVertices(30), 3);
    EXPECT_EQ(ShaderJoinVertices(90), 4);
    EXPECT_EQ(ShaderJoinVertices(170), 5);

    // A round-capped line: a quad and two caps of three triangles.
    LineBuffer lines(2, 3, true);
    lines.MoveTo(0, 0, 0);
    lines.LineTo(100, 0, 0);
    ShaderRenderer r;
    Devices::VertexBufferBuilder v(Devices::FormatCache::Acquire(0x30001u));
    Devices::IndexBufferBuilder i;
    r.ApplyLineWidth(false, &lines, Stroke(8), v, i, false, false, nullptr, false);
    // Nine vertices for three triangles means that the triangles of a cap share none.
    EXPECT_EQ(v.VertexCount(), 4 + 9 + 9);
    EXPECT_EQ(i.Count() / 3, 2 + 3 + 3);
    VertexBufferCounter vc;
    IndexBufferCounter ic;
    // The counting pass has to agree with the real one for this renderer too.
    r.ApplyLineWidth(false, &lines, Stroke(8), vc, ic, false, false, nullptr, false);
    EXPECT_EQ(vc.VertexCount(), v.VertexCount());
    EXPECT_EQ(ic.Count(), i.Count());
}
} // namespace
} // namespace Vyx::Graphics
