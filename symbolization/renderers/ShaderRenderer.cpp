/*
 * Builds the segments, caps, joins and dots of a widened line from a few large triangles and
 * leaves round outlines to the pixel stage. Each emitter fills a ShaderPiece on the stack from a
 * point and an offset that runs along the line with the half-width as its length; a quarter turn
 * of that offset gives the side vector. Write then appends the piece to the vertex and index
 * builders. The winding depends on mNeedReverse, so that flag must be up to date before anything
 * is emitted.
 */
#include "symbolization/renderers/ShaderRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/objects/strings/UString.h"
#include "symbolization/renderers/LineStyleEffectInstance.h"

namespace Vyx::Graphics
{
using Symbols::SE_LineStroke;
using V3 = vec3<float>;

namespace
{
constexpr double kPi = 3.14159265358979323846;

V3 Add(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Mul(const V3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// Vertices of one shader piece: position, UV and the cut flag.
struct ShaderPiece
{
    // The largest piece, a round cap, takes 9 vertices. Add does not check the bound, so a new
    // kind of piece must stay within it.
    static constexpr int kMax = 12;
    int count = 0;
    float xyz[3 * kMax];
    float uv[2 * kMax];
    float cut[kMax];

    void Add(const V3& p, float u = 0.0f, float v = 0.0f, bool cutIt = false)
    {
        xyz[3 * count] = p.x, xyz[3 * count + 1] = p.y, xyz[3 * count + 2] = p.z;
        uv[2 * count] = u, uv[2 * count + 1] = v;
        cut[count] = cutIt ? 1.0f : 0.0f;
        ++count;
    }
};
} // namespace

Objects::UString* ShaderRenderer::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.ShaderRenderer");
    return id;
}

void* ShaderRenderer::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return GeometryRenderer::GetInterface(id);
}

Objects::UString* ShaderRenderer::ClassName()
{
    return InterfaceID();
}

SymbolRenderer* ShaderRenderer::CloneRenderer() const
{
    return new ShaderRenderer(*this);
}

Devices::AVertexFormat* ShaderRenderer::AcquireVertexFormat(Devices::ADrawContext&)
{
    return Devices::FormatCache::Acquire(0x30001u);
}

Devices::EffectInstance* ShaderRenderer::AcquireEffectInst(Devices::AVirtualDevice& device, const SE_LineStroke& stroke)
{
    return LineStyleEffectInstance::Acquire(device, stroke.color);
}

namespace
{
// Writes a piece: a fan around its first vertex, or separate triangles.
void Write(const ShaderPiece& piece, bool list, bool counterClockwise, bool reverse,
           Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices)
{
    // Taken before the vertices are added, since indices count from the start of the builder,
    // which may already hold other pieces.
    const int base = vertices.VertexCount();
    vertices.AddPositions(piece.count, piece.xyz);
    for (int i = 0; i < piece.count; ++i)
    {
        vertices.SetTexCoord(base + i, 0, piece.uv[2 * i], piece.uv[2 * i + 1]);
        vertices.SetTexCoord(base + i, 1, piece.cut[i], 0.0f);
    }
    auto triangle = [&](int a, int b, int c)
    {
        // Triangles come out clockwise (y up) unless reverse is set. Pieces listed
        // counter-clockwise are swapped to get there, and reverse flips either kind, so a
        // counter-clockwise piece with reverse set keeps its order.
        if (counterClockwise != reverse)
            std::swap(b, c);
        indices.AddTriangle(static_cast<uint32_t>(base + a), static_cast<uint32_t>(base + b),
                            static_cast<uint32_t>(base + c));
    };
    // A list uses three vertices per triangle; a fan of n vertices gives n - 2, so a segment's
    // four become (0, 1, 2) and (0, 2, 3).
    if (list)
        for (int i = 0; i + 2 < piece.count; i += 3)
            triangle(i, i + 1, i + 2);
    else
        for (int i = 0; i + 2 < piece.count; ++i)
            triangle(0, i + 1, i + 2);
}
} // namespace

void ShaderRenderer::EmitSegment(const V3& start, const V3& end, const V3& offset, const V3&, float, bool, bool,
                                 const SE_LineStroke&, Devices::VertexBufferBuilder& vertices,
                                 Devices::IndexBufferBuilder& indices, bool, bool, bool, bool, float)
{
    // The offset turned clockwise, which points to the right of the line. For a segment from (0,
    // 0) to (10, 0) with offset (2, 0), q is (0, -2) and the corners are (0, -2), (0, 2), (10, 2),
    // (10, -2).
    const V3 q{offset.y, -offset.x, 0.0f};
    ShaderPiece piece;
    piece.Add(Add(start, q));
    piece.Add(Sub(start, q));
    piece.Add(Sub(end, q));
    piece.Add(Add(end, q));
    Write(piece, false, false, mNeedReverse, vertices, indices);
}

void ShaderRenderer::EmitCap(const V3& p, const V3& o, float, float, const SE_LineStroke& stroke,
                             Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices,
                             bool isStart, bool, bool, float)
{
    if (mOnlyLineBody)
        return;
    const int cap = CapInUse(stroke, isStart);
    if (cap == Symbols::SE_LineCap_None)
        return;
    const V3 q{o.y, -o.x, 0.0f};
    // The offset points from the cap into the line, so subtracting it gives the cap's outermost
    // point, one half-width beyond p.
    const V3 back = Sub(p, o);
    ShaderPiece piece;
    if (cap == Symbols::SE_LineCap_Triangle)
    {
        piece.Add(Add(p, q));
        piece.Add(back);
        piece.Add(Sub(p, q));
        Write(piece, false, false, mNeedReverse, vertices, indices);
        return;
    }
    if (cap == Symbols::SE_LineCap_Square)
    {
        piece.Add(Add(p, q));
        piece.Add(Add(back, q));
        piece.Add(Sub(back, q));
        piece.Add(Sub(p, q));
        Write(piece, false, false, mNeedReverse, vertices, indices);
        return;
    }
    // Round: two cut quarter squares behind the point and the triangle between.
    piece.Add(Add(p, q), 0, 1, true);
    piece.Add(Add(back, q), -1, 1, true);
    piece.Add(back, -1, 0, true);
    // The corners are repeated with flag 0 instead of being shared: the flag is interpolated over
    // a triangle, so a shared vertex would expose this one to the cut with unsuitable UVs. It lies
    // wholly inside the circle and needs no cut.
    piece.Add(Add(p, q));
    piece.Add(back);
    piece.Add(Sub(p, q));
    piece.Add(back, -1, 0, true);
    piece.Add(Sub(back, q), -1, -1, true);
    piece.Add(Sub(p, q), 0, -1, true);
    Write(piece, true, false, mNeedReverse, vertices, indices);
}

void ShaderRenderer::EmitDot(const V3& p, const V3& o, float hw, const SE_LineStroke& stroke,
                             Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices)
{
    const V3 q{o.y, -o.x, 0.0f};
    ShaderPiece piece;
    // A dot takes its shape from the start cap alone; a value other than triangle or square,
    // SE_LineCap_None included, gives a round dot.
    if (stroke.startCap == Symbols::SE_LineCap_Triangle)
    {
        piece.Add(Add(p, q));
        piece.Add(Sub(p, o));
        piece.Add(Sub(p, q));
        piece.Add(Add(p, o));
    }
    else if (stroke.startCap == Symbols::SE_LineCap_Square)
    {
        piece.Add(Sub(Add(p, q), o));
        piece.Add(Sub(Sub(p, q), o));
        piece.Add(Add(Sub(p, q), o));
        piece.Add(Add(Add(p, q), o));
    }
    else
    {
        // A circle looks the same in each direction, so the square stays aligned with the axes and
        // only z follows the offset.
        piece.Add({p.x + hw, p.y - hw, p.z + o.z}, 1, 1, true);
        piece.Add({p.x - hw, p.y - hw, p.z - o.z}, -1, 1, true);
        piece.Add({p.x - hw, p.y + hw, p.z - o.z}, -1, -1, true);
        piece.Add({p.x + hw, p.y + hw, p.z + o.z}, 1, -1, true);
    }
    Write(piece, false, false, mNeedReverse, vertices, indices);
}

void ShaderRenderer::EmitJoin(const V3& p, float hw, float, const V3& o1, const V3& o2, const SE_LineStroke& stroke,
                              Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices, bool,
                              bool, float)
{
    // Besides skipping unwanted joins, this keeps the divisions by hw below away from zero.
    if (mOnlyLineBody || stroke.join == Symbols::SE_LineJoin_None || hw <= 0.0f)
        return;
    const double u1x = o1.x / hw, u1y = o1.y / hw, u2x = o2.x / hw, u2y = o2.y / hw;
    const double e = u1x * u2x + u1y * u2y;
    // The cosine of the turn: 1 or more means the line runs straight on and leaves no gap to fill.
    if (e >= 1.0)
        return;
    // Rounding can push the cosine below -1, where acos would give NaN; such a turn counts as a
    // full reversal.
    double a = e <= -1.0 ? kPi : std::acos(e);
    if (a == 0.0)
        return;
    // The cross product gives the side: positive angles turn left, negative ones right. An exact
    // reversal has a cross product of 0 and stays positive.
    if (u1x * u2y - u1y * u2x < 0.0)
        a = -a;
    const float s = a > 0.0 ? 1.0f : -1.0f;
    // Both normals point to the outer side of the turn, where the gap opens. From direction (1, 0)
    // to (0, 1) they are (0, -1) and (1, 0) times the half-width.
    const V3 n1 = Mul(V3{o1.y, -o1.x, 0.0f}, s), n2 = Mul(V3{o2.y, -o2.x, 0.0f}, s);
    const bool left = a > 0.0;
    ShaderPiece piece;
    const int join = stroke.join;
    if (join == Symbols::SE_LineJoin_Bevel)
    {
        piece.Add(p);
        piece.Add(Add(p, n1));
        piece.Add(Add(p, n2));
    }
    else if (join == Symbols::SE_LineJoin_Miter)
    {
        piece.Add(p);
        piece.Add(Add(p, n1));
        const double absA = std::fabs(a);
        // Sharper turns skip the tip and end as a bevel.
        if (absA <= kPi - MiterAngle())
        {
            const double h = a * 0.5;
            const double limit = stroke.miterLimit;
            const V3 u1{static_cast<float>(u1x), static_cast<float>(u1y), 0.0f};
            const V3 u2{static_cast<float>(u2x), static_cast<float>(u2y), 0.0f};
            // hw / cos(h) is the distance from p to the tip, compared with the limit as a length,
            // not a ratio. At half-width 1 and a quarter turn the tip is 1.414 away.
            if (hw / std::cos(h) < limit)
                piece.Add(Add(Add(p, n1), Mul(u1, static_cast<float>(hw * std::fabs(std::tan(h))))));
            else if (hw * std::cos(h) < limit)
            {
                // Cuts the miter flat at the limit, measured along the bisector. The bevel edge
                // lies at hw * cos(h), and each unit along u1 gains sin(h): with half-width 1, a
                // quarter turn and limit 1.2, k is (1.2 - 0.707) / 0.707, about 0.697.
                const float k = static_cast<float>((limit - hw * std::cos(h)) / std::fabs(std::sin(h)));
                piece.Add(Add(Add(p, n1), Mul(u1, k)));
                piece.Add(Sub(Add(p, n2), Mul(u2, k)));
            }
        }
        piece.Add(Add(p, n2));
    }
    else if (join == Symbols::SE_LineJoin_Point)
    {
        piece.Add(p);
        piece.Add(Add(p, n1));
        // The difference of the two directions points along the outer bisector, so the extra
        // vertex lies one half-width from p, on the round outline.
        double dx = u1x - u2x, dy = u1y - u2y;
        const double l = std::sqrt(dx * dx + dy * dy);
        if (l > 0.0)
            dx /= l, dy /= l;
        piece.Add({p.x + hw * static_cast<float>(dx), p.y + hw * static_cast<float>(dy), p.z});
        piece.Add(Add(p, n2));
    }
    else
    {
        // Round: a fan over the wedge whose UV frame has the first axis along
        // the previous segment and the second along its outer normal.
        const double absA = std::fabs(a);
        piece.Add(p, 0, 0, true);
        piece.Add(Add(p, n1), 0, 1, true);
        const V3 corner1 = Add(Add(p, n1), o1);
        // The last vertex is pushed out along n2 to the square around the circle, so that the fan
        // covers the whole arc. For a right turn u is negative, which mirrors this single triangle
        // without changing the result, as the cut test squares u.
        if (absA <= kPi / 4)
            piece.Add(Add(p, Mul(n2, static_cast<float>(1.0 / std::cos(a)))), static_cast<float>(std::tan(a)), 1,
                      true);
        else if (absA <= 3 * kPi / 4)
        {
            piece.Add(corner1, 1, 1, true);
            // At 60 degrees n2 is stretched by 1 / sin(60), about 1.155, to reach the side u = 1
            // at v = tan(30), about 0.577.
            const float v = static_cast<float>(a > 0 ? std::tan(kPi / 2 - a) : std::tan(a + kPi / 2));
            piece.Add(Add(p, Mul(n2, static_cast<float>(1.0 / std::fabs(std::sin(a))))), 1, v, true);
        }
        else
        {
            piece.Add(corner1, 1, 1, true);
            piece.Add(Add(Sub(p, n1), o1), 1, -1, true);
            // Past 135 degrees the edge leaves through the far side, v = -1; at a full reversal u
            // is 0 and the vertex is p + n2 itself.
            const float u = static_cast<float>(a > 0 ? std::tan(kPi - a) : std::tan(kPi + a));
            piece.Add(Add(p, Mul(n2, static_cast<float>(1.0 / std::fabs(std::cos(a))))), u, -1, true);
        }
    }
    Write(piece, false, left, mNeedReverse, vertices, indices);
}
} // namespace Vyx::Graphics
