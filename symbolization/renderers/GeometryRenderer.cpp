/*
 * Widens polylines into triangle fans and turns line-style pieces into output lines and placed
 * text. ApplyLineWidth settles the winding flag, then Widen walks the contours and has
 * EmitSegment, EmitCap, EmitJoin and EmitDot each fill a WideningPiece, which normally goes
 * through WritePiece to AddFan. A builder with the counting capacity takes the same path to count
 * output without vertex fields, so both passes must make identical decisions. mNeedReverse,
 * mWeight and mAnchored are members read by those helpers, so they must be set before a piece is
 * emitted. The DrawScreen methods instead append to buffers or text nodes of a
 * StylizationParameter.
 */
#include "symbolization/renderers/GeometryRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/StylizationParameter.h"
#include "symbolization/renderers/WideningPiece.h"
#include "text/nodes/SingleTextNode.h"

namespace Vyx::Graphics
{
using Symbols::LineBuffer;
using Symbols::SE_LineStroke;
using V3 = vec3<float>;

namespace
{
// Half a turn in radians, in single precision like the widening arithmetic that uses it.
constexpr float kPi = 3.14159265358979323846f;

V3 Add(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Mul(const V3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Neg(const V3& a) { return {-a.x, -a.y, -a.z}; }
// The right-hand normal in x and y (z 0).
V3 Right(const V3& o) { return {o.y, -o.x, 0.0f}; }

// Floats within 3 units in the last place of each other.
bool AlmostEqual(float a, float b)
{
    if (a == b)
        return true;
    // The bit patterns are compared as integers, where neighbouring floats differ by one. Both
    // zeros map to 0, and the smallest negative float maps to -1, so closeness also works across
    // zero.
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Sign-magnitude to a monotonic integer line.
    if (ia < 0)
        ia = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ia));
    if (ib < 0)
        ib = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ib));
    // Taken in 64 bits because two values of opposite sign can lie further apart than a 32-bit
    // integer holds.
    const int64_t d = static_cast<int64_t>(ia) - static_cast<int64_t>(ib);
    return d < 4 && d > -4;
}

// Compares x and y and leaves z out, so a segment that merely rises in z counts as having no
// length and is drawn as a dot.
bool AlmostEqual(const V3& a, const V3& b)
{
    return AlmostEqual(a.x, b.x) && AlmostEqual(a.y, b.y);
}

// Narrows to float for widening. The z of a two-dimensional buffer is replaced by 0 instead of
// being read.
V3 PointOf(const LineBuffer& lines, int i)
{
    const LineBuffer::Point& p = lines.PointAt(i);
    return {static_cast<float>(p.x), static_cast<float>(p.y), lines.TwoD() ? 0.0f : static_cast<float>(p.z)};
}

// The unit direction from a to b in x and y (z divided too); unnormalised
// when the length is zero.
V3 Direction(const V3& a, const V3& b)
{
    V3 d = Sub(b, a);
    // The length ignores z, but z is scaled by the same factor, which keeps the slope. From
    // (0,0,0) to (3,4,5) the length is 5 and the result is (0.6, 0.8, 1).
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    return l > 0.0f ? Mul(d, 1.0f / l) : d;
}

// Searches the whole buffer, backwards and forwards from `index`, for the
// nearest points whose x or y differ from the point.
V3 NeighbourDirection(const LineBuffer& lines, const V3& point, int index)
{
    // Both start at the point itself, so a search that finds nothing contributes no displacement.
    // The loops run over the whole buffer and may therefore pick a point of another contour.
    V3 previous = point, next = point;
    for (int i = index - 1; i >= 0; --i)
    {
        const V3 q = PointOf(lines, i);
        if (q.x != point.x || q.y != point.y)
        {
            previous = q;
            break;
        }
    }
    for (int i = index + 1; i < lines.PointCount(); ++i)
    {
        const V3 q = PointOf(lines, i);
        if (q.x != point.x || q.y != point.y)
        {
            next = q;
            break;
        }
    }
    V3 d = Sub(next, previous);
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    // Zero when no other position exists, or when the neighbours on both sides coincide in x and
    // y, as on a line that goes out and straight back. The y axis then serves as direction, so a
    // dot still has a usable orientation.
    if (l == 0.0f)
        return {0.0f, 1.0f, 0.0f};
    return Mul(d, 1.0f / l);
}

// Factor and near-axis flag of a segment (antialias mode).
void WidenFactor(const V3& d, float h, float& factor, bool& nearAxis)
{
    // The smaller component tells how far the unit direction leans away from an axis. With h = 2,
    // direction (0.98, 0.2) gives m = 0.2 and factor 2, while a diagonal with m = 0.71 gives
    // factor 1.
    const float m = std::min(std::fabs(d.x), std::fabs(d.y));
    if (h == 0.0f)
    {
        factor = 1.0f;
        nearAxis = !(m < 1e-6f);
        return;
    }
    nearAxis = true;
    factor = (h > 1.5f && m > 1e-6f && m < 0.31f) ? 2.0f : 1.0f;
}

// Writes the index ranges of the widened pieces into the line mappings.
class MappingWriter
{
public:
    MappingWriter(Devices::LineMappings* mappings, const LineBuffer& lines, Devices::IndexBufferBuilder& indices)
        : mMappings(mappings), mLines(lines), mIndices(indices)
    {
        // Contour triples take precedence: segment ranges are recorded only when the buffer has no
        // contour triples. Without a mappings object both flags stay false, and the writer merely
        // tracks index counts.
        mPerContour = mappings && lines.HasContourTriples();
        mPerSegment = mappings && !mPerContour && lines.HasSegmentTriples();
    }

    void BeginContour(int contour)
    {
        // Both range starts are the index count before anything of this contour is emitted, so
        // this call has to come before the contour's first cap, dot or segment.
        mContour = contour;
        mContourFirst = mIndices.Count();
        mPieceFirst = mIndices.Count();
    }
    // A piece range closes after a segment (or a dot) of the running index.
    void EndSegment(int segmentIndex)
    {
        // The range reaches back to the previous EndSegment, so the start cap or join emitted just
        // before a segment belongs to that segment. A segment index outside the triples records
        // nothing.
        if (mPerSegment && segmentIndex >= 0 && segmentIndex < static_cast<int>(mLines.SegmentTriples().size()))
            Record(mPieceFirst, mLines.SegmentTriples()[static_cast<size_t>(segmentIndex)]);
        mPieceFirst = mIndices.Count();
    }
    void EndContour()
    {
        // A contour record is written once its whole output exists. In segment mode the end cap or
        // closing join comes after the last EndSegment, so the last record is stretched to cover
        // those indices as well.
        if (mPerContour)
        {
            if (mContour < static_cast<int>(mLines.ContourTriples().size()))
                Record(mContourFirst, mLines.ContourTriples()[static_cast<size_t>(mContour)]);
        }
        else if (mPerSegment && mLastRecord >= 0)
            mExtendTo = mIndices.Count() - 1;
        if (mPerSegment && mLastRecord >= 0 && mExtendTo >= 0)
            mMappings->ExtendLast(mExtendTo);
        mExtendTo = -1;
        mPieceFirst = mIndices.Count();
    }

private:
    void Record(int first, const LineBuffer::Triple& t)
    {
        Devices::LineMappings::Record r;
        r.firstOutput = first;
        // The range is inclusive. If the piece started at index 12 and the count is now 18, the
        // record covers 12 to 17.
        r.lastOutput = mIndices.Count() - 1;
        // The integers are a segment descriptor: first vertex, second
        // vertex, source segment.
        r.sourceVertex0 = t.a;
        r.sourceVertex1 = t.b;
        r.lineIndex = t.c;
        mMappings->Add(r);
        mLastRecord = mMappings->Count() - 1;
    }

    Devices::LineMappings* mMappings;
    const LineBuffer& mLines;
    Devices::IndexBufferBuilder& mIndices;
    bool mPerContour = false, mPerSegment = false;
    int mContour = 0, mContourFirst = 0, mPieceFirst = 0, mLastRecord = -1, mExtendTo = -1;
};
} // namespace

GeometryRenderer::GeometryRenderer() = default;
// The scale is an atomic and cannot be copied as a member, so its current value is loaded and used
// to initialise the new one.
GeometryRenderer::GeometryRenderer(const GeometryRenderer& other)
    : SymbolRenderer(other), mMiterAngle(other.mMiterAngle), mScreenUnitsPerPixel(other.mScreenUnitsPerPixel.load(std::memory_order_relaxed))
{
    std::memcpy(mBounds, other.mBounds, sizeof mBounds);
}
GeometryRenderer::~GeometryRenderer() = default;

Objects::UString* GeometryRenderer::InterfaceID()
{
    // Interned once, on the first call. GetInterface compares pointers and not characters, so a
    // query has to pass the interned string.
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.GeometryRenderer");
    return id;
}

void* GeometryRenderer::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return SymbolRenderer::GetInterface(id);
}

Objects::UString* GeometryRenderer::ClassName()
{
    return InterfaceID();
}

SymbolRenderer* GeometryRenderer::CloneRenderer() const
{
    // Builds exactly this class. A derived renderer that does not override the method would be
    // cloned without its derived part.
    return new GeometryRenderer(*this);
}

Devices::AVertexFormat* GeometryRenderer::AcquireVertexFormat(Devices::ADrawContext&)
{
    return Devices::FormatCache::Acquire(Devices::eVFPosition);
}

Devices::EffectInstance* GeometryRenderer::AcquireEffectInst(Devices::AVirtualDevice&, const SE_LineStroke&)
{
    return nullptr;
}

int GeometryRenderer::ArcSegmentCount(float halfWidth) const
{
    // The number of steps for half a circle grows with the square root of the width in pixels, and
    // a scale that is not positive counts as 1. A half width of 8 at scale 1 gives sqrt(16) = 4;
    // the result stays between 2 and 36. The scale must be the same while counting and while
    // filling, or the vertex counts differ.
    const double perPixel = mScreenUnitsPerPixel.load(std::memory_order_relaxed);
    const double units = perPixel > 0.0 ? perPixel : 1.0;
    const double n = std::round(std::sqrt(std::max(0.0, 2.0 * halfWidth / units)));
    return static_cast<int>(std::clamp(n, 2.0, 36.0));
}

int GeometryRenderer::CapInUse(const SE_LineStroke& stroke, bool isStart)
{
    // Unknown cap values fall through to round, so EmitCap has just four cases to handle.
    const int cap = isStart ? stroke.startCap : stroke.endCap;
    if (cap == Symbols::SE_LineCap_None || cap == Symbols::SE_LineCap_Triangle || cap == Symbols::SE_LineCap_Square)
        return cap;
    return Symbols::SE_LineCap_Round;
}

bool GeometryRenderer::Counting(const Devices::VertexBufferBuilder& vertices)
{
    // The capacity doubles as a mode switch: this particular value marks a builder used for
    // counting.
    return vertices.VertexCapacity() == kCountingCapacity;
}

void GeometryRenderer::AddTriangle(Devices::IndexBufferBuilder& indices, int a, int b, int c, bool counterClockwise)
{
    // The requested winding and the reversal flag cancel when both are set, so vertices b and c
    // are exchanged when exactly one of them is true.
    if (counterClockwise != mNeedReverse)
        std::swap(b, c);
    indices.AddTriangle(static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c));
}

int GeometryRenderer::AddFan(Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices,
                             const float* xyz, int count, bool counterClockwise)
{
    // The count before the append is the index of the fan's first vertex, so it must be read
    // before AddPositions. Callers use the returned value to address the same vertices for further
    // fields.
    const int base = vertices.VertexCount();
    vertices.AddPositions(count, xyz);
    // The whole fan in one call: pieces have at most kMaxVertices vertices.
    uint32_t fan[3 * WideningPiece::kMaxVertices];
    // Same winding rule as AddTriangle. With base 10 and four vertices the triangles are 10 11 12
    // and 10 12 13, or 10 12 11 and 10 13 12 when swapped. Fewer than three vertices give no
    // triangle.
    const bool swap = counterClockwise != mNeedReverse;
    int n = 0;
    for (int i = 0; i + 2 < count && n + 3 <= 3 * WideningPiece::kMaxVertices; ++i)
    {
        fan[n++] = static_cast<uint32_t>(base);
        fan[n++] = static_cast<uint32_t>(base + (swap ? 2 : 1) + i);
        fan[n++] = static_cast<uint32_t>(base + (swap ? 1 : 2) + i);
    }
    indices.AddIndices(n, fan, 0);
    return base;
}

void GeometryRenderer::Stream6(Devices::VertexBufferBuilder& vertices, int vertex, float a, float b, float c)
{
    const float v[3] = {a, b, c};
    vertices.SetField(vertex, Devices::eUsageTexCoord, kStream6, v, 3);
}

void GeometryRenderer::Stream7(Devices::VertexBufferBuilder& vertices, int vertex, float a, float b, float c)
{
    const float v[3] = {a, b, c};
    vertices.SetField(vertex, Devices::eUsageTexCoord, kStream7, v, 3);
}

void GeometryRenderer::LineLength(Devices::VertexBufferBuilder& vertices, int first, int count, float length)
{
    // The same contour length goes to the whole run of vertices, so it stays constant across the
    // piece.
    for (int i = 0; i < count; ++i)
        vertices.SetField(first + i, kLineLengthUsage, kLineLengthIndex, &length, 1);
}

void GeometryRenderer::WritePiece(WideningPiece& piece, bool counterClockwise, bool antialias, bool lineLength,
                                  float contourLength, Devices::VertexBufferBuilder& vertices,
                                  Devices::IndexBufferBuilder& indices)
{
    if (piece.count <= 0)
        return;
    if (mAnchored)
    {
        // Every vertex stays at the anchor; the effect moves it by stream 7.
        for (int i = 0; i < piece.count; ++i)
        {
            // The real positions are overwritten here, before AddFan hands them to the builder.
            // The displacement is not lost, because stream 7 was filled when the vertices were
            // added to the piece.
            piece.position[3 * i] = piece.anchor.x;
            piece.position[3 * i + 1] = piece.anchor.y;
            piece.position[3 * i + 2] = piece.anchor.z;
        }
    }
    const int base = AddFan(vertices, indices, piece.position, piece.count, counterClockwise);
    if (Counting(vertices))
        return;
    if (antialias)
        for (int i = 0; i < piece.count; ++i)
            Stream6(vertices, base + i, piece.stream6[3 * i], piece.stream6[3 * i + 1], piece.stream6[3 * i + 2]);
    // Anchored pieces need stream 7 even without antialiasing, since it alone says where a vertex
    // belongs around the anchor.
    if (antialias || mAnchored)
        for (int i = 0; i < piece.count; ++i)
            Stream7(vertices, base + i, piece.stream7[3 * i], piece.stream7[3 * i + 1], piece.stream7[3 * i + 2]);
    if (lineLength && !mAnchored)
        LineLength(vertices, base, piece.count, contourLength);
}

// Emits the body of one segment as a quad. Despite its name, offset runs along the line: it is the
// direction times the half width, and Right turns it sideways. From (0,0) to (10,0) with half
// width 2, offset is (2,0), p is (0,-2) and the corners are (0,-2), (0,2), (10,2), (10,-2), which
// is clockwise with y up.
void GeometryRenderer::EmitSegment(const V3& start, const V3& end, const V3& offset, const V3& direction,
                                   float factor, bool hasPrevious, bool hasNext, const SE_LineStroke& stroke,
                                   Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices,
                                   bool antialias, bool nearAxis, bool hairline, bool lineLength,
                                   float contourLength)
{
    if (Counting(vertices))
    {
        // Sizing only: four vertices, two triangles.
        static const float kNone[12] = {};
        AddFan(vertices, indices, kNone, 4, false);
        return;
    }
    WideningPiece piece;
    piece.anchor = start;
    // In hairline mode p is zero, so the corners coincide in pairs on the centre line and only the
    // side vectors of stream 7 tell the two sides apart.
    const V3 p = hairline ? V3{0.0f, 0.0f, 0.0f} : Right(offset);
    // Stream 7: the unit side vector (the direction's in hairline mode,
    // halved off the axes unless anchored).
    V3 n = hairline ? direction : offset;
    {
        const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (l > 0.0f)
            n = Mul(n, 1.0f / l);
    }
    V3 side = mAnchored ? V3{n.y, -n.x, n.z} : V3{n.y, -n.x, offset.z};
    if (hairline && !nearAxis && !mAnchored)
        side = Mul(side, 0.5f);
    // The order goes round the quad: start right, start left, end left, end right. The coordinates
    // and the anchored positions below rely on it. The anchor has to change to the end point
    // between the second and third vertex.
    piece.AddWithOffset(Add(start, p), side);
    piece.AddWithOffset(Sub(start, p), Neg(side));
    piece.anchor = end;
    piece.AddWithOffset(Sub(end, p), Neg(side));
    piece.AddWithOffset(Add(end, p), side);
    if (antialias)
    {
        const float across = nearAxis ? 1.0f : (hairline ? -0.5f : 0.5f);
        const float acrossOther = nearAxis ? 0.0f : across;
        // An end is flat when nothing is drawn against it: no join towards a neighbouring segment,
        // or no cap at a free end.
        const bool flatStart =
            nearAxis && (hasPrevious ? stroke.join == Symbols::SE_LineJoin_None
                                     : CapInUse(stroke, true) == Symbols::SE_LineCap_None);
        const bool flatEnd = nearAxis && (hasNext ? stroke.join == Symbols::SE_LineJoin_None
                                                  : CapInUse(stroke, false) == Symbols::SE_LineCap_None);
        const V3 d = Sub(end, start);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // At a flat end the along coordinate runs to the edge, and value is chosen so that the
        // coordinate's range times value equals the length. For length 10, two flat ends give 0 to
        // 1 with value 10; one flat end gives a range of 0.5 with value 20. Without flat ends the
        // coordinate stays at 0.5.
        float alongStart = 0.5f, alongEnd = 0.5f, value = 2.0f * factor;
        if (flatStart && flatEnd)
            alongStart = 0.0f, alongEnd = 1.0f, value = length;
        else if (flatStart)
            alongStart = 1.0f, alongEnd = 0.5f, value = 2.0f * length;
        else if (flatEnd)
            alongStart = 0.5f, alongEnd = 1.0f, value = 2.0f * length;
        // The sign carries the choice of factor: positive for factor 2, negative otherwise. It
        // survives even where the value itself was replaced by a length.
        const float signed_ = factor == 2.0f ? value : -value;
        piece.Coord(0, across, alongStart, signed_);
        piece.Coord(1, acrossOther, alongStart, signed_);
        piece.Coord(2, acrossOther, alongEnd, signed_);
        piece.Coord(3, across, alongEnd, signed_);
    }
    // Positions are only kept at the anchor in hybrid mode: segments anchor
    // both ends, so they are written without the anchor step.
    const bool anchored = mAnchored;
    if (anchored)
    {
        // Vertices 0 and 1 go to the start point and 2 and 3 to the end point, matching the order
        // in which the corners were added. WritePiece could not do this, as it moves a whole piece
        // to a single anchor.
        piece.position[0] = piece.position[3] = start.x;
        piece.position[1] = piece.position[4] = start.y;
        piece.position[2] = piece.position[5] = start.z;
        piece.position[6] = piece.position[9] = end.x;
        piece.position[7] = piece.position[10] = end.y;
        piece.position[8] = piece.position[11] = end.z;
        mAnchored = false;
        const bool writes7 = true;
        const int base = AddFan(vertices, indices, piece.position, 4, false);
        if (!Counting(vertices))
        {
            for (int i = 0; i < 4; ++i)
            {
                if (antialias)
                    Stream6(vertices, base + i, piece.stream6[3 * i], piece.stream6[3 * i + 1],
                            piece.stream6[3 * i + 2]);
                if (writes7)
                    Stream7(vertices, base + i, piece.stream7[3 * i], piece.stream7[3 * i + 1],
                            piece.stream7[3 * i + 2]);
            }
        }
        mAnchored = true;
        return;
    }
    WritePiece(piece, false, antialias, lineLength, contourLength, vertices, indices);
}

// Emits the cap of a free line end. The offset must point from the end into the line, so Widen
// passes it negated for the end cap, and subtracting it moves outwards. The edge points are point
// + p and point - p, the same corners the segment's quad uses, so cap and body meet without a gap.
void GeometryRenderer::EmitCap(const V3& point, const V3& offset, float halfWidth, float factor,
                               const SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                               Devices::IndexBufferBuilder& indices, bool isStart, bool antialias, bool lineLength,
                               float contourLength)
{
    (void)factor;
    // This flag suppresses caps here and joins in EmitJoin; EmitDot does not test it.
    if (mOnlyLineBody)
        return;
    const int cap = CapInUse(stroke, isStart);
    if (cap == Symbols::SE_LineCap_None)
        return;
    const V3& o = offset;
    const V3 p = Right(o);
    const float w = mWeight;
    WideningPiece piece;
    piece.anchor = point;
    if (cap == Symbols::SE_LineCap_Triangle)
    {
        // Centre, one side, the tip half a width beyond the end, and the other side. For an end at
        // (0,0) with o = (2,0) the tip is at (-2,0).
        piece.Add(point, halfWidth);
        piece.Add(Add(point, p), halfWidth);
        piece.Add(Sub(point, o), halfWidth);
        piece.Add(Sub(point, p), halfWidth);
        piece.Coord(0, 0.793f, 0.5f, -w);
        for (int i = 1; i < 4; ++i)
            piece.Coord(i, 1.0f, 0.5f, -w);
    }
    else if (cap == Symbols::SE_LineCap_Square)
    {
        // A rectangle as wide as the line that reaches one half width beyond the end point.
        piece.Add(Add(point, p), halfWidth);
        piece.Add(Sub(Add(point, p), o), halfWidth);
        piece.Add(Sub(Sub(point, p), o), halfWidth);
        piece.Add(Sub(point, p), halfWidth);
        piece.Coord(0, 1.0f, 0.5f, -w);
        piece.Coord(1, 1.0f, 1.0f, -w);
        piece.Coord(2, 0.0f, 1.0f, -w);
        piece.Coord(3, 0.0f, 0.5f, -w);
    }
    else
    {
        // A round cap has the centre, n rim points and the closing rim point, n + 2 vertices in
        // all. The counting branch sets this total directly, so it has to change together with the
        // loop below.
        const int n = ArcSegmentCount(halfWidth);
        piece.Add(point, halfWidth);
        piece.Coord(0, 0.5f, 0.5f, -w);
        if (Counting(vertices))
            piece.count = n + 2;
        else
        {
            // cos and sin of k pi / n by rotation, one multiply-add per step.
            const float cs = std::cos(kPi / static_cast<float>(n)), sn = std::sin(kPi / static_cast<float>(n));
            // The rotation starts at point + p and passes point - o. With o = (2,0) and n = 2 at
            // the origin, the rim is (0,-2), (-2,0) and finally (0,2).
            float c = 1.0f, s = 0.0f;
            for (int k = 0; k < n; ++k)
            {
                const int v = piece.Add({point.x + o.y * c - o.x * s, point.y - o.x * c - o.y * s, point.z - o.z * s},
                                        halfWidth);
                piece.Coord(v, 1.0f, 0.5f, -w);
                const float next = c * cs - s * sn;
                s = s * cs + c * sn;
                c = next;
            }
            // The last rim point comes straight from p and not from the rotation, so rounding
            // gathered over the steps cannot open a crack against the segment.
            const int v = piece.Add(Sub(point, p), halfWidth);
            piece.Coord(v, 1.0f, 0.5f, -w);
        }
    }
    WritePiece(piece, false, antialias, lineLength, contourLength, vertices, indices);
}

// Draws a segment without length as one closed shape around its point, chosen by the start cap
// alone; a cap of none also gives a disc. Antialias coordinates and line length are not written
// for dots.
void GeometryRenderer::EmitDot(const V3& point, const V3& offset, float halfWidth, const SE_LineStroke& stroke,
                               Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices)
{
    // Dots are widened where they stand, in every renderer of this family.
    const bool anchored = mAnchored;
    // Switched off so that WritePiece keeps the real positions. The saved value is put back at the
    // end, so a new early return in between would leave later pieces unanchored.
    mAnchored = false;
    const V3& o = offset;
    const V3 p = Right(o);
    WideningPiece piece;
    piece.anchor = point;
    bool counterClockwise = false;
    if (stroke.startCap == Symbols::SE_LineCap_Triangle)
    {
        // A diamond with its corners one half width from the point, in clockwise order like the
        // square below.
        piece.Add(Add(point, p), halfWidth);
        piece.Add(Sub(point, o), halfWidth);
        piece.Add(Sub(point, p), halfWidth);
        piece.Add(Add(point, o), halfWidth);
    }
    else if (stroke.startCap == Symbols::SE_LineCap_Square)
    {
        piece.Add(Sub(Add(point, p), o), halfWidth);
        piece.Add(Sub(Sub(point, p), o), halfWidth);
        piece.Add(Add(Sub(point, p), o), halfWidth);
        piece.Add(Add(Add(point, p), o), halfWidth);
    }
    else
    {
        // Twice the half-circle count for the full circle, but no more than 36 steps. The rim runs
        // anticlockwise, hence the winding flag. The fan starts at a rim vertex, so there is no
        // centre and m + 1 vertices suffice.
        const int m = std::min(2 * ArcSegmentCount(halfWidth), 36);
        counterClockwise = true;
        if (Counting(vertices))
            piece.count = m + 1;
        else
        {
            for (int k = 0; k <= m; ++k)
            {
                // The remainder brings the last step back to angle 0, so the closing vertex equals
                // the first one exactly.
                const float t = static_cast<float>(k % m) * (2.0f * kPi / static_cast<float>(m));
                const float c = std::cos(t);
                piece.Add({point.x + halfWidth * c, point.y + halfWidth * std::sin(t), point.z + o.z * c}, halfWidth);
            }
        }
    }
    WritePiece(piece, counterClockwise, false, false, 0.0f, vertices, indices);
    mAnchored = anchored;
}

// Fills the wedge that opens on the outer side of a corner between two segment quads. The fan runs
// from the point to the outer corner of the previous segment (s1), through the vertices of the
// join style, to the outer corner of the next segment (s2). Its winding follows the turn,
// anticlockwise for a left turn.
void GeometryRenderer::EmitJoin(const V3& point, float halfWidth, float factor, const V3& previousOffset,
                                const V3& nextOffset, const SE_LineStroke& stroke,
                                Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices,
                                bool antialias, bool lineLength, float contourLength)
{
    (void)factor;
    if (mOnlyLineBody || stroke.join == Symbols::SE_LineJoin_None || halfWidth <= 0.0f)
        return;
    const float hw = halfWidth;
    // Both offsets have half-width length in x and y, so the division gives unit directions and e
    // is the cosine of the turn. At 1 or more the line runs straight on and needs no join.
    const V3 u1 = Mul(previousOffset, 1.0f / hw), u2 = Mul(nextOffset, 1.0f / hw);
    const float e = u1.x * u2.x + u1.y * u2.y;
    if (e >= 1.0f)
        return;
    // Rounding can push the cosine of a full reversal below -1, where acos has no result, so that
    // case is set to half a turn directly.
    float a = e <= -1.0f ? kPi : std::acos(e);
    if (a == 0.0f)
        return;
    if (u1.x * u2.y - u1.y * u2.x < 0.0f)
        a = -a;
    const bool left = a > 0.0f;
    // The outer side: right of the segments for a left turn.
    const float side = left ? 1.0f : -1.0f;
    const V3 flat{point.x, point.y, point.z};
    // For directions (1,0) then (0,1) with half width 2 the turn is 90 degrees left, s1 is (0,-2)
    // and s2 is (2,0). A right turn flips both to the other side.
    const V3 s1 = Mul(V3{previousOffset.y, -previousOffset.x, 0.0f}, side);
    const V3 s2 = Mul(V3{nextOffset.y, -nextOffset.x, 0.0f}, side);
    const float w = mWeight;
    WideningPiece piece;
    piece.anchor = flat;
    piece.Add(flat, hw);
    piece.Coord(0, 0.5f, 0.5f, -w);
    const int first = piece.Add(Add(flat, s1), hw);
    auto bevel = [&]()
    {
        // Twice the distance from the point to the bevel edge when the half width is w / 2. For w
        // = 4 and a 90 degree turn the edge lies 1.41 away, giving -2.83. The lambda needs the
        // vertex at s1, so it must run after that has been added.
        const float c = -std::fabs(std::cos(a * 0.5f)) * w;
        piece.Coord(first, 0.5f, 1.0f, c);
        const int last = piece.Add(Add(flat, s2), hw);
        piece.Coord(last, 0.5f, 1.0f, c);
    };
    const int join = stroke.join;
    if (join == Symbols::SE_LineJoin_Bevel)
        bevel();
    else if (join == Symbols::SE_LineJoin_Miter)
    {
        // Turns within mMiterAngle of a full reversal are bevelled, because the tangent used for
        // the tip grows without bound there.
        const float absA = std::fabs(a);
        if (absA > kPi - static_cast<float>(mMiterAngle))
            bevel();
        else
        {
            const float h = a * 0.5f;
            const float limit = static_cast<float>(stroke.miterLimit);
            // The tip lies hw / cos(h) from the point, and miterLimit is compared with that
            // distance itself, not with a ratio. Half width 2 and a 90 degree turn give 2.83; with
            // a larger limit the tip is s1 + 2 * (1,0) = (2,-2).
            if (hw / std::cos(h) < limit)
            {
                piece.Coord(first, 1.0f, 0.5f, -w);
                const int tip = piece.Add(Add(Add(flat, s1), Mul(u1, hw * std::fabs(std::tan(h)))), hw);
                piece.Coord(tip, 1.0f, 0.5f, -w);
                const int last = piece.Add(Add(flat, s2), hw);
                piece.Coord(last, 1.0f, 0.5f, -w);
            }
            else if (hw * std::cos(h) < limit)
            {
                // The tip is cut so that the new edge lies exactly limit away from the point. With
                // half width 2, a 90 degree turn and limit 2, k is (2 - 1.41) / 0.71 = 0.83, so
                // the cut runs from (0.83,-2) to (2,-0.83). Once the limit is no larger than the
                // distance of the bevel edge, there is nothing to cut and the bevel is used.
                const float k = (limit - hw * std::cos(h)) / std::fabs(std::sin(h));
                const V3 c1 = Add(Add(flat, s1), Mul(u1, k));
                const V3 c2 = Sub(Add(flat, s2), Mul(u2, k));
                const float l2 = -2.0f * limit, k2 = -std::fabs(2.0f * k);
                // Antialiased, the cut miter has seven vertices, otherwise five. The counting call
                // therefore needs the same antialias flag as the filling call.
                if (antialias)
                {
                    // Each cut vertex twice, for the effect's two distances.
                    piece.Coord(0, 0.5f, 0.5f, l2);
                    piece.Coord(first, 1.0f, 0.5f, l2);
                    piece.Coord(piece.Add(c1, hw), 1.0f, 1.0f, k2);
                    piece.Coord(piece.Add(c1, hw), 0.5f, 1.0f, l2);
                    piece.Coord(piece.Add(c2, hw), 0.5f, 1.0f, l2);
                    piece.Coord(piece.Add(c2, hw), 1.0f, 1.0f, k2);
                }
                else
                {
                    piece.Add(c1, hw);
                    piece.Add(c2, hw);
                }
                const int last = piece.Add(Add(flat, s2), hw);
                piece.Coord(last, 1.0f, 0.5f, l2);
            }
            else
                bevel();
        }
    }
    else if (join == Symbols::SE_LineJoin_Point)
    {
        piece.Coord(first, 1.0f, 0.5f, -w);
        // The difference of the directions points along the outer bisector. For (1,0) then (0,1)
        // and half width 2 the tip is (1.41,-1.41), at the distance a round join would reach.
        V3 d = Sub(u1, u2);
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (l > 0.0f)
            d = Mul(d, 1.0f / l);
        const int tip = piece.Add({flat.x + hw * d.x, flat.y + hw * d.y, flat.z}, hw);
        piece.Coord(tip, 1.0f, 0.5f, -w);
        const int last = piece.Add(Add(flat, s2), hw);
        piece.Coord(last, 1.0f, 0.5f, -w);
    }
    else
    {
        // Round, and every other value.
        piece.Coord(first, 1.0f, 0.5f, -w);
        // The step is taken from half a turn divided by twice the cap's count, up to 36, so joins
        // are stepped more finely than caps until that limit applies.
        const int m = std::min(2 * ArcSegmentCount(hw), 36);
        const float step = kPi / static_cast<float>(m);
        const float absA = std::fabs(a);
        // Whole steps that fit into the turn. With m = 8 the step is 22.5 degrees and a 100 degree
        // turn gives 4 rim points, the last at 90 degrees; s2 closes the rest. Centre, s1, up to
        // 36 rim points and s2 make up to 39 vertices, which a piece has to hold.
        const int k = absA > step ? static_cast<int>(absA / step) : 0;
        if (Counting(vertices))
            piece.count += k;
        else
        {
            // Rotates s1 towards s2 (anticlockwise for a left turn) a step at a time.
            const float cs = std::cos(step), sn = std::sin(step) * (left ? 1.0f : -1.0f);
            float rx = s1.x, ry = s1.y;
            for (int j = 1; j <= k; ++j)
            {
                const float nx = rx * cs - ry * sn;
                ry = rx * sn + ry * cs;
                rx = nx;
                const int v = piece.Add({flat.x + rx, flat.y + ry, flat.z}, hw);
                piece.Coord(v, 1.0f, 0.5f, -w);
            }
        }
        const int last = piece.Add(Add(flat, s2), hw);
        piece.Coord(last, 1.0f, 0.5f, -w);
    }
    WritePiece(piece, left, antialias, lineLength, contourLength, vertices, indices);
}

void GeometryRenderer::ApplyLineWidth(Devices::ADrawContext& context, LineBuffer* lines, const SE_LineStroke& stroke,
                                      Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices,
                                      bool antialias, bool lineLength, Devices::LineMappings* mappings,
                                      bool roundWeight)
{
    // A negative weight is accepted when antialiasing, since Widen raises the half width to at
    // least 0.5. Without antialiasing nothing is emitted.
    if (!lines || (!antialias && stroke.weight < 0.0))
        return;
    UpdateNeedReverse(context);
    Widen(lines, stroke, vertices, indices, antialias, lineLength, mappings, roundWeight);
}

void GeometryRenderer::ApplyLineWidth(bool reverse, LineBuffer* lines, const SE_LineStroke& stroke,
                                      Devices::VertexBufferBuilder& vertices, Devices::IndexBufferBuilder& indices,
                                      bool antialias, bool lineLength, Devices::LineMappings* mappings,
                                      bool roundWeight)
{
    if (!lines || (!antialias && stroke.weight < 0.0))
        return;
    // The caller supplies the winding directly, for use without a draw context. It stays stored in
    // the renderer until the next call sets it.
    mNeedReverse = reverse;
    Widen(lines, stroke, vertices, indices, antialias, lineLength, mappings, roundWeight);
}

// Splits each contour into pieces, in line order: start cap, first segment, then a join and a
// segment for each further point, and last the end cap or the closing join. A segment without
// length becomes a dot. This order also decides which indices the mapping ranges cover.
void GeometryRenderer::Widen(LineBuffer* lines, const SE_LineStroke& stroke, Devices::VertexBufferBuilder& vertices,
                             Devices::IndexBufferBuilder& indices, bool antialias, bool lineLength,
                             Devices::LineMappings* mappings, bool roundWeight)
{
    float w = static_cast<float>(stroke.weight);
    if (roundWeight)
        w = std::round(w);
    // Caps and joins write this value, rounded if asked but not clamped, into their coordinates.
    // With antialiasing a weight of 0.4 gives h = 0.2 but hw = 0.5, so geometry uses hw while
    // mWeight and WidenFactor keep the true width.
    mWeight = w;
    const float h = w * 0.5f;
    float hw = h;
    if (antialias)
        hw = std::max(hw, 0.5f);
    // Tests the stroke's own weight, so a thin line rounded down to 0 is not treated as a
    // hairline. Hairlines get neither caps, joins nor dots.
    const bool hairline = antialias && stroke.weight == 0.0;
    const bool withCaps = !hairline;
    MappingWriter map(mappings, *lines, indices);

    for (int c = 0; c < lines->ContourCount(); ++c)
    {
        const LineBuffer::Contour& contour = lines->ContourAt(c);
        const float length = lineLength ? static_cast<float>(lines->ContourLength(c, false)) : 0.0f;
        // Contours of fewer than two points have no segment and are skipped before BeginContour,
        // so they leave no mapping record.
        if (contour.count < 2)
            continue;
        map.BeginContour(c);
        // A contour has one segment fewer than points, so the index of its first point minus the
        // contours before it counts the segments before it. After a contour of 4 points, the next
        // has first = 4 and c = 1, and its segments start at 3.
        const int first = contour.first;
        const int n = contour.count;
        // Index of the contour's first segment among the per-segment triples.
        const int segmentBase = first - c;
        const V3 p0 = PointOf(*lines, first);
        const V3 pn = PointOf(*lines, first + n - 1);
        // A closed contour gets a join where its ends meet in place of two caps. With just two
        // points, closed means the segment has no length.
        const bool closed = AlmostEqual(p0, pn);
        float factor = 0.0f;
        bool nearAxis = false;
        auto modeOf = [&](const V3& d)
        {
            factor = 0.0f;
            nearAxis = false;
            if (antialias)
                WidenFactor(d, h, factor, nearAxis);
        };

        // One segment is both first and last here, so both caps come before EndSegment and fall
        // into the same range.
        if (n == 2)
        {
            const V3 d = Direction(p0, pn);
            const V3 offset = Mul(d, hw);
            modeOf(d);
            if (!closed)
            {
                if (withCaps)
                    EmitCap(p0, offset, hw, factor, stroke, vertices, indices, true, antialias, lineLength, length);
                EmitSegment(p0, pn, offset, d, factor, false, false, stroke, vertices, indices, antialias, nearAxis,
                            hairline, lineLength, length);
                if (withCaps)
                    EmitCap(pn, Neg(offset), hw, factor, stroke, vertices, indices, false, antialias, lineLength,
                            length);
            }
            else if (withCaps)
            {
                // Coinciding points have no direction of their own, so it is borrowed from the
                // surroundings. Points that differ slightly still give their own.
                const V3 dd = (p0.x == pn.x && p0.y == pn.y) ? NeighbourDirection(*lines, p0, first) : d;
                EmitDot(p0, Mul(dd, hw), hw, stroke, vertices, indices);
            }
            map.EndSegment(segmentBase);
            map.EndContour();
            continue;
        }

        V3 previous = p0;
        V3 d = Direction(p0, PointOf(*lines, first + 1));
        V3 previousOffset = Mul(d, hw);
        // Kept for the closing join, which turns from the last segment back into this direction.
        const V3 firstOffset = previousOffset;
        const V3 p1 = PointOf(*lines, first + 1);
        if (AlmostEqual(p0, p1))
        {
            if (withCaps)
            {
                const V3 dd = (p0.x == p1.x && p0.y == p1.y) ? NeighbourDirection(*lines, p0, first) : d;
                // The dot's direction replaces the previous offset, so the join before the next
                // segment turns from it.
                previousOffset = Mul(dd, hw);
                EmitDot(p0, previousOffset, hw, stroke, vertices, indices);
            }
        }
        else
        {
            modeOf(d);
            if (!closed && withCaps)
                EmitCap(p0, previousOffset, hw, factor, stroke, vertices, indices, true, antialias, lineLength,
                        length);
            EmitSegment(p0, p1, previousOffset, d, factor, false, n > 2, stroke, vertices, indices, antialias,
                        nearAxis, hairline, lineLength, length);
        }
        map.EndSegment(segmentBase);
        previous = p1;
        for (int i = 2; i < n; ++i)
        {
            const V3 q = PointOf(*lines, first + i);
            // The segment index still advances for a dot, which keeps the mapping triples in step
            // with the points.
            if (AlmostEqual(previous, q))
            {
                if (withCaps)
                {
                    const V3 dd =
                        (previous.x == q.x && previous.y == q.y) ? NeighbourDirection(*lines, previous, first + i - 1)
                                                                 : Direction(previous, q);
                    previousOffset = Mul(dd, hw);
                    EmitDot(previous, previousOffset, hw, stroke, vertices, indices);
                }
                map.EndSegment(segmentBase + i - 1);
                previous = q;
                continue;
            }
            const V3 dn = Direction(previous, q);
            const V3 offset = Mul(dn, hw);
            modeOf(dn);
            // The join precedes its segment, so both land in the range closed by the EndSegment
            // below. It needs the offset of the segment before, which is why previousOffset is
            // updated afterwards.
            if (withCaps)
                EmitJoin(previous, hw, factor, previousOffset, offset, stroke, vertices, indices, antialias, lineLength,
                         length);
            EmitSegment(previous, q, offset, dn, factor, true, i < n - 1, stroke, vertices, indices, antialias,
                        nearAxis, hairline, lineLength, length);
            map.EndSegment(segmentBase + i - 1);
            previousOffset = offset;
            previous = q;
        }
        // A last segment without length has already ended in a dot, which takes the place of the
        // cap or closing join. In the other cases the final piece comes after the last EndSegment,
        // and EndContour adds it to that record.
        const V3 beforeLast = PointOf(*lines, first + n - 2);
        if (!AlmostEqual(beforeLast, pn) && withCaps)
        {
            if (!closed)
                EmitCap(pn, Neg(previousOffset), hw, factor, stroke, vertices, indices, false, antialias, lineLength,
                        length);
            else
                EmitJoin(pn, hw, factor, previousOffset, firstOffset, stroke, vertices, indices, antialias,
                         lineLength, length);
        }
        map.EndContour();
    }
}

// Copies the contours, transformed if asked, into the parameter's output buffer for this stroke.
// Coordinates stay in double precision here, unlike in the widening.
void GeometryRenderer::DrawScreenPolyline(LineBuffer* lines, Symbols::StylizationParameter* parameter,
                                          const Symbols::SE_Matrix* transform, const SE_LineStroke& stroke,
                                          bool append)
{
    if (!lines || !parameter)
        return;
    LineBuffer* out = parameter->OutputBuffer(stroke, true);
    for (int c = 0; c < lines->ContourCount(); ++c)
    {
        const LineBuffer::Contour& contour = lines->ContourAt(c);
        for (int i = 0; i < contour.count; ++i)
        {
            const LineBuffer::Point& p = lines->PointAt(contour.first + i);
            double x = p.x, y = p.y, z = lines->TwoD() ? 0.0 : p.z;
            if (transform)
                transform->Transform(x, y, z, x, y, z);
            // When appending, the first point of the first contour continues the last output
            // contour with a line; later contours start anew. With an empty output there is
            // nothing to continue, so a move is written even then.
            if (i == 0 && !(append && c == 0 && out->ContourCount() > 0))
            {
                if (parameter->mappingFlag)
                    out->MoveTo(x, y, z, parameter->mapping[0], parameter->mapping[1], parameter->mapping[2]);
                else
                    out->MoveTo(x, y, z);
            }
            else
                out->LineTo(x, y, z);
        }
    }
}

// Copies the part of the lines with x between startX and endX. The bounds are in source
// coordinates, so clipping happens before the transform. The early exits rely on x not decreasing
// along the contours.
void GeometryRenderer::DrawScreenPolylineWithBounds(LineBuffer* lines, Symbols::StylizationParameter* parameter,
                                                    const Symbols::SE_Matrix* transform, const SE_LineStroke& stroke,
                                                    double startX, double endX)
{
    if (!lines || !parameter)
        return;
    LineBuffer* out = parameter->OutputBuffer(stroke, true);
    auto read = [&](int i)
    {
        const LineBuffer::Point& p = lines->PointAt(i);
        return LineBuffer::Point{p.x, p.y, lines->TwoD() ? 0.0 : p.z};
    };
    auto write = [&](LineBuffer::Point p, bool move)
    {
        if (transform)
            transform->Transform(p.x, p.y, p.z, p.x, p.y, p.z);
        if (!move)
            out->LineTo(p.x, p.y, p.z);
        else if (parameter->mappingFlag)
            out->MoveTo(p.x, p.y, p.z, parameter->mapping[0], parameter->mapping[1], parameter->mapping[2]);
        else
            out->MoveTo(p.x, p.y, p.z);
    };
    auto cross = [](const LineBuffer::Point& r, const LineBuffer::Point& q, double x)
    {
        // The callers guarantee r.x < x < q.x, so the divisor is not zero. Between x = 0 and x =
        // 10, a bound at 2 gives t = 0.2, and y and z follow by the same fraction.
        const double t = (x - r.x) / (q.x - r.x);
        return LineBuffer::Point{r.x + t * (q.x - r.x), r.y + t * (q.y - r.y), r.z + t * (q.z - r.z)};
    };
    for (int c = 0; c < lines->ContourCount(); ++c)
    {
        const LineBuffer::Contour& contour = lines->ContourAt(c);
        if (contour.count <= 0)
            continue;
        const LineBuffer::Point first = read(contour.first);
        // A contour starting at or beyond the end bound finishes the whole call, because later
        // contours lie further on.
        if (first.x >= endX)
            return;
        bool started = false;
        if (first.x >= startX)
        {
            write(first, true);
            started = true;
        }
        else if (c == 0 && out->ContourCount() > 0)
            started = true;
        bool endedEarly = false;
        for (int i = 1; i < contour.count; ++i)
        {
            const LineBuffer::Point r = read(contour.first + i - 1);
            const LineBuffer::Point q = read(contour.first + i);
            // The point is still before the range. It comes into play again as r if the next point
            // lies inside.
            if (q.x < startX)
                continue;
            if (!started)
            {
                started = true;
                if (q.x == startX)
                {
                    write(q, true);
                    if (q.x == endX && i < contour.count - 1)
                    {
                        endedEarly = true;
                        break;
                    }
                    continue;
                }
                // For a line from x = 0 to 10 and the range 2 to 5, this moves to x = 2; the test
                // below then draws to x = 5 and stops.
                write(cross(r, q, startX), true);
            }
            if (q.x > endX)
            {
                write(cross(r, q, endX), false);
                endedEarly = true;
                break;
            }
            write(q, false);
            if (q.x == endX)
            {
                // Reaching the bound exactly at the contour's last point does not count as an
                // early end, so the next contour is still examined.
                endedEarly = i < contour.count - 1;
                break;
            }
        }
        if (endedEarly)
            return;
    }
}

void GeometryRenderer::DrawScreenPolygon(LineBuffer*, Symbols::StylizationParameter*, const Symbols::SE_Matrix*,
                                         unsigned int)
{
    std::fputs("Drawing a polygon piece of the linestyle", stdout);
}

void GeometryRenderer::DrawScreenRaster(unsigned char*, int, int, int, int, double, double, double, double, double,
                                        Symbols::StylizationParameter*)
{
    std::fputs("Draw a raster piece of the linestyle", stdout);
}

namespace
{
// The library's wide text (UTF-32 here) as the text model's UTF-16.
Text::TextString ToTextString(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text)
    {
        uint32_t c = static_cast<uint32_t>(w);
        // Surrogate values and numbers beyond the Unicode range are no characters in UTF-32, so
        // they become the replacement character U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000)
        {
            // Characters above the 16-bit range take two units. U+1F600 leaves 0xF600, which
            // splits into 0xD83D and 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
    return Text::TextString(out.c_str(), static_cast<int>(out.size()));
}

// A label node over the text with the style: markup, default style key,
// realization and parse invalidated.
Objects::AutoPtr<Text::SingleTextNode> NewTextNode(const std::wstring& text, const Text::TextStyle& style)
{
    // Allocation does not throw; on failure the empty pointer is returned, and both callers test
    // for it.
    Objects::AutoPtr<Text::SingleTextNode> node(new (std::nothrow) Text::SingleTextNode());
    if (!node)
        return node;
    const Text::TextString markup = ToTextString(text);
    node->TextData(markup.TextData(), static_cast<unsigned>(markup.Length()));
    node->DefaultTextStyle(style);
    return node;
}

// Row-vector 4x4 product in double precision.
void Multiply(const double* a, const double* b, double* out)
{
    // The product is gathered in a local array, so out may be the same array as a or b, as
    // DrawScreenText uses it. With row vectors, a acts first and b second.
    double r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}
} // namespace

Text::TextStyle GeometryRenderer::TextStyleOf(const Symbols::SE_RenderText& text)
{
    Text::TextStyle style;
    style.Height = static_cast<float>(text.height);
    style.Typeface = ToTextString(text.font);
    // The flags are independent bits; bold selects weight 700 instead of 400. Colour channels go
    // from 0..255 to 0..1, alpha included.
    style.Weight = (text.styleFlags & kTextBold) ? 700u : 400u;
    style.Italic = (text.styleFlags & kTextItalic) != 0;
    style.Underline = (text.styleFlags & kTextUnderline) != 0;
    style.Overline = (text.styleFlags & kTextOverline) != 0;
    style.ObliqueAngle = static_cast<float>(text.obliqueDegrees);
    style.Color = {text.color[0] / 255.0f, text.color[1] / 255.0f, text.color[2] / 255.0f, text.color[3] / 255.0f};
    return style;
}

void GeometryRenderer::DrawScreenText(Symbols::SE_RenderText& text, const Symbols::SE_Matrix* transform, double x,
                                      double y, double z, bool transformPoint,
                                      Symbols::StylizationParameter* parameter)
{
    if (!parameter)
        return;
    Objects::AutoPtr<Text::SingleTextNode> node = NewTextNode(text.text, TextStyleOf(text));
    if (!node)
        return;
    // Placement M (row vectors): the transform's rotation and the point.
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (transform)
    {
        // The source holds the axes for column vectors, so its 3x3 part is transposed here. Its
        // translation is not copied, since the position comes from the point.
        const double* t = transform->m;
        m[0] = t[0], m[4] = t[1], m[8] = t[2];
        m[1] = t[4], m[5] = t[5], m[9] = t[6];
        m[2] = t[8], m[6] = t[9], m[10] = t[10];
        // Without transformPoint the coordinates are taken as already being in output space, and
        // the matrix supplies just the orientation.
        double px = x, py = y, pz = z;
        if (transformPoint)
            transform->Transform(x, y, z, px, py, pz);
        m[12] = px, m[13] = py, m[14] = pz;
    }
    // Local L: centred vertically, flipped about x for screen-space styles,
    // turned by the text's angle.
    double l[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Moves the text's vertical middle, as computed by RealizeStyleBounds, to y = 0, so the flip
    // and turn that follow happen about that middle. With a centring of 3, a point at y = 5 goes
    // to 2, and the flip takes it to -2.
    l[13] = -text.verticalCentring;
    if (parameter->screenSpace)
    {
        // Negating y and z together is a half turn about the x axis, not a mirroring, so the
        // winding of the glyph geometry is preserved. It has to come before the text's angle, or
        // the angle would turn the other way.
        const double flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        Multiply(l, flip, l);
    }
    if (std::fabs(text.angleDegrees) > 1e-6)
    {
        const double a = text.angleDegrees * 0.017453292519943295;
        const double c = std::cos(a), s = std::sin(a);
        const double rz[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Multiply(l, rz, l);
    }
    double placed[16];
    // The local steps come first and the placement last. The result is narrowed to float only
    // after the last product.
    Multiply(l, m, placed);
    float single[16];
    for (int i = 0; i < 16; ++i)
        single[i] = static_cast<float>(placed[i]);
    Objects::AutoPtr<Objects::SharedMatrix> world(new (std::nothrow) Objects::SharedMatrix(Objects::ADevMatrix(single)));
    if (!world)
        return;
    node->WorldMatrix(world.Get(), true);
    parameter->AddTextNode(node.Get());
}

void GeometryRenderer::RealizeStyleBounds(Symbols::SE_RenderLineStyle* style)
{
    // The measuring happens once per style. While the flag is set, texts changed later are not
    // measured again.
    if (!style || style->boundsRealized)
        return;
    bool any = false;
    for (Symbols::SE_RenderText& t : style->texts)
    {
        // The laid-out extent of the text in its height and face; a text
        // that cannot be laid out (no face, no text system) has none.
        Text::TextStyle measured;
        measured.Height = static_cast<float>(t.height);
        measured.Typeface = ToTextString(t.font);
        Objects::_Box2 extent;
        if (Objects::AutoPtr<Text::SingleTextNode> node = NewTextNode(t.text, measured))
            extent = node->Extent();
        // An empty extent leaves these at zero, so the text shrinks to the point (t.x, t.y), which
        // still counts towards the bounds of the style.
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        if (!extent.IsEmpty())
            minX = extent.mMin.x, minY = extent.mMin.y, maxX = extent.mMax.x, maxY = extent.mMax.y;
        // Corners go round from the minimum: min/min, max/min, max/max, min/max. The union below
        // relies on this order.
        t.bounds[0] = {t.x + minX, t.y + minY};
        t.bounds[1] = {t.x + maxX, t.y + minY};
        t.bounds[2] = {t.x + maxX, t.y + maxY};
        t.bounds[3] = {t.x + minX, t.y + maxY};
        // Relative to the text's own origin, without t.y. An extent from -2 to 8 gives 3.
        t.verticalCentring = (minY + maxY) * 0.5;
        // The first text sets the bounds outright, so whatever they held before cannot widen the
        // union.
        if (!any)
        {
            for (int i = 0; i < 4; ++i)
                style->bounds[i] = t.bounds[i];
            any = true;
            continue;
        }
        // Both corners on one side share the coordinate, so the result stays a rectangle. Texts
        // spanning x 0 to 10 and 8 to 20 give 0 to 20.
        style->bounds[0].x = style->bounds[3].x = std::min(style->bounds[0].x, t.bounds[0].x);
        style->bounds[1].x = style->bounds[2].x = std::max(style->bounds[1].x, t.bounds[1].x);
        style->bounds[0].y = style->bounds[1].y = std::min(style->bounds[0].y, t.bounds[0].y);
        style->bounds[2].y = style->bounds[3].y = std::max(style->bounds[2].y, t.bounds[2].y);
    }
    // Set even for a style without texts, whose bounds are then left as they were.
    style->boundsRealized = true;
}
} // namespace Vyx::Graphics
