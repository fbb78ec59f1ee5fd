/*
 * Runs small polylines through the geometry renderer's widening step and checks the triangles it
 * gives. Polyline and Stroke make the input, Widen hands it to ApplyLineWidth, and a Widened
 * collects vertices, indices and mappings and reads them back by vertex or triangle number. The
 * expected counts are built from parts: four vertices for a segment, plus those of its caps and
 * joins. Later tests leave widening aside and check how screen polylines are gathered per stroke,
 * and the base renderer's units.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/StylizationParameter.h"
#include "symbolization/engine/IndexBufferCounter.h"
#include "symbolization/engine/VertexBufferCounter.h"
#include "symbolization/renderers/GeometryRenderer.h"

namespace Vyx::Graphics
{
namespace
{
using Symbols::LineBuffer;
using Symbols::SE_LineStroke;

Devices::AVertexFormat* AntialiasFormat()
{
    // The lambda runs on the first call only, so the format is acquired once and later calls
    // return the same pointer.
    static Devices::AVertexFormat* format = []
    {
        Devices::AVertexFormat f;
        f.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition));
        // The numbers 6 and 7 are usage indices, not positions in the vertex. Widened::Field takes
        // the same numbers to find these two fields.
        f.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, -1, 6));
        f.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, -1, 7));
        f.AddField(Devices::VertexField(Devices::eFieldFloat1, GeometryRenderer::kLineLengthUsage, -1,
                                        GeometryRenderer::kLineLengthIndex));
        return Devices::FormatCache::Acquire(f);
    }();
    return format;
}

LineBuffer Polyline(std::initializer_list<std::pair<double, double>> points)
{
    LineBuffer lines(8, 3, true);
    bool first = true;
    // The first point opens the contour and the others extend it, so the result has one contour at
    // most, and an empty list leaves the buffer without points.
    for (const auto& p : points)
    {
        if (first)
            lines.MoveTo(p.first, p.second, 0.0);
        else
            lines.LineTo(p.first, p.second, 0.0);
        first = false;
    }
    return lines;
}

SE_LineStroke Stroke(double weight, int cap = Symbols::SE_LineCap_Round, int join = Symbols::SE_LineJoin_Round,
                     double miterLimit = 5.0)
{
    SE_LineStroke s;
    s.weight = weight;
    // Cap and join come in as plain ints so that a test can loop over raw values; both ends get
    // the same cap, and a test that needs two kinds overwrites them afterwards.
    s.startCap = s.endCap = static_cast<Symbols::SE_LineCap>(cap);
    s.join = static_cast<Symbols::SE_LineJoin>(join);
    s.miterLimit = miterLimit;
    return s;
}

// Receives the output of one Widen call. The vertex format has the antialias fields even when a
// test widens without antialiasing, so the same accessors fit each test here.
struct Widened
{
    Devices::VertexBufferBuilder vertices{AntialiasFormat()};
    Devices::IndexBufferBuilder indices;
    Devices::LineMappings mappings;

    int Triangles() const { return indices.Count() / 3; }
    vec3<float> At(int i) const
    {
        // Stream is a float pointer, so the stride is counted in floats, not bytes. Position is
        // the first field added to the format, which is why no field offset is needed here.
        const float* s = vertices.Stream(0) + i * vertices.Stride(0);
        return {s[0], s[1], s[2]};
    }
    // Reads three floats of the texture coordinate with the given usage index. It suits indices 6
    // and 7; the line length is a single float under another usage and has to be read directly.
    vec3<float> Field(int i, int index) const
    {
        const int f = vertices.VertexFormat()->IndexOf(Devices::eUsageTexCoord, index);
        const float* s = vertices.Stream(0) + i * vertices.Stride(0) + vertices.VertexFormat()->Field(f).offset;
        return {s[0], s[1], s[2]};
    }
    // Signed area of triangle t (positive: anticlockwise with y up).
    double Area(int t) const
    {
        const uint32_t* ix = indices.Indices() + 3 * t;
        const vec3<float> a = At(static_cast<int>(ix[0])), b = At(static_cast<int>(ix[1])),
                          c = At(static_cast<int>(ix[2]));
        // Half the cross product of the edges a-b and a-c, with z left out. For (0,0), (1,0),
        // (0,1) it is 0.5 * (1 * 1 - 0 * 0) = 0.5; swapping two corners gives -0.5.
        return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
};

// The flags stand in another order than in ApplyLineWidth, which takes reverse first. All are
// bools, so a mixed-up pair still compiles.
void Widen(GeometryRenderer& r, LineBuffer& lines, const SE_LineStroke& stroke, Widened& out, bool antialias = false,
           bool reverse = false, bool lineLength = false)
{
    r.ApplyLineWidth(reverse, &lines, stroke, out.vertices, out.indices, antialias, lineLength, &out.mappings, false);
}

// The 16 vertices are 4 for the body and 6 for each cap, a centre and 5 rim points. The 10
// triangles are 2 for the body and 4 for each cap, one per arc step.
TEST(GeometryRenderer, RoundCappedStrokeOfWeight16Gives16VerticesAnd10Triangles)
{
    GeometryRenderer r;
    EXPECT_EQ(r.ArcSegmentCount(8.0f), 4);
    LineBuffer lines = Polyline({{0, 0}, {100, 0}});
    Widened out;
    Widen(r, lines, Stroke(16), out);
    EXPECT_EQ(out.vertices.VertexCount(), 16);
    EXPECT_EQ(out.Triangles(), 10);
    // The body covers 0..100 x -8..8 and the caps reach 8 beyond the ends.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // The extremes can reach exactly 8 beyond the ends because four equal steps over a half circle
    // put the middle rim vertex on the line's axis.
    for (int i = 0; i < out.vertices.VertexCount(); ++i)
    {
        minX = std::min(minX, out.At(i).x), maxX = std::max(maxX, out.At(i).x);
        minY = std::min(minY, out.At(i).y), maxY = std::max(maxY, out.At(i).y);
    }
    EXPECT_NEAR(minX, -8.0f, 1e-4);
    EXPECT_NEAR(maxX, 108.0f, 1e-4);
    EXPECT_NEAR(minY, -8.0f, 1e-4);
    EXPECT_NEAR(maxY, 8.0f, 1e-4);
}

// Every kind of piece, both windings, antialias or not: the counting pass
// gives the real pass's counts, and every triangle is clockwise (y up), or
// anticlockwise with the reverse flag.
TEST(GeometryRenderer, CountingPassMatchesRealPassAndTrianglesWindClockwise)
{
    LineBuffer lines(32, 3, true);
    lines.MoveTo(0, 0, 0);
    lines.LineTo(40, 0, 0);
    lines.LineTo(60, 30, 0);  // left turn
    lines.LineTo(90, 0, 0);   // right turn
    lines.LineTo(20, -5, 0);  // sharp turn
    lines.LineTo(20, -5, 0);  // a repeated point: a dot
    lines.LineTo(10, -40, 0);
    lines.MoveTo(200, 200, 0);
    lines.LineTo(200, 200, 0); // a zero-length contour: a dot
    lines.MoveTo(0, 100, 0);
    lines.LineTo(50, 100, 0);
    lines.LineTo(50, 150, 0);
    lines.LineTo(0, 100, 0); // closed
    // Four caps, five joins and two values for each flag make 80 runs over the same lines, so
    // widening must leave its input as it was.
    const int caps[] = {0, 1, 2, 3};
    const int joins[] = {0, 1, 2, 3, 4};
    for (int cap : caps)
        for (int join : joins)
            for (bool antialias : {false, true})
                for (bool reverse : {false, true})
                {
                    SCOPED_TRACE(testing::Message() << "cap " << cap << " join " << join << " aa " << antialias
                                                    << " reverse " << reverse);
                    GeometryRenderer r;
                    const SE_LineStroke stroke = Stroke(9, cap, join, 6.0);
                    Widened out;
                    Widen(r, lines, stroke, out, antialias, reverse, true);
                    VertexBufferCounter vc;
                    IndexBufferCounter ic;
                    // The counters take the place of the real builders and every other setting
                    // stays equal, except that no mappings are recorded. A piece that emits
                    // differently in the two passes shows up as a count mismatch.
                    r.ApplyLineWidth(reverse, &lines, stroke, vc, ic, antialias, true, nullptr, false);
                    EXPECT_EQ(vc.VertexCount(), out.vertices.VertexCount());
                    EXPECT_EQ(ic.Count(), out.indices.Count());
                    // Without this the loop below would pass on empty output, having checked
                    // nothing.
                    ASSERT_GT(out.Triangles(), 0);
                    for (int t = 0; t < out.Triangles(); ++t)
                    {
                        // The tolerance lets through triangles of zero area, and those that
                        // rounding to float tips slightly to the wrong side.
                        const double area = out.Area(t);
                        if (reverse)
                            EXPECT_GE(area, -1e-3) << "triangle " << t;
                        else
                            EXPECT_LE(area, 1e-3) << "triangle " << t;
                    }
                }
}

TEST(GeometryRenderer, EachEndDrawsItsOwnCap)
{
    GeometryRenderer r;
    LineBuffer lines = Polyline({{0, 0}, {100, 0}});
    struct Case
    {
        // The sums start with the 4 vertices of the body. A round cap adds 6, a triangle or square
        // cap 4, and None adds nothing.
        int start, end, vertices;
    } cases[] = {
        {Symbols::SE_LineCap_None, Symbols::SE_LineCap_Round, 4 + 6},     // the end cap stays
        {Symbols::SE_LineCap_Round, Symbols::SE_LineCap_None, 6 + 4},     // no end cap
        {Symbols::SE_LineCap_Triangle, Symbols::SE_LineCap_Square, 4 + 4 + 4},
        {Symbols::SE_LineCap_None, Symbols::SE_LineCap_None, 4},
    };
    for (const Case& c : cases)
    {
        SE_LineStroke s = Stroke(16);
        s.startCap = static_cast<Symbols::SE_LineCap>(c.start);
        s.endCap = static_cast<Symbols::SE_LineCap>(c.end);
        Widened out;
        Widen(r, lines, s, out);
        EXPECT_EQ(out.vertices.VertexCount(), c.vertices) << c.start << " " << c.end;
    }
    // With no end cap nothing lies beyond the end point.
    SE_LineStroke s = Stroke(16);
    s.endCap = Symbols::SE_LineCap_None;
    Widened out;
    Widen(r, lines, s, out);
    // None with Round and Round with None both total 10 vertices, so the counts above cannot tell
    // which end lost its cap. The positions can.
    for (int i = 0; i < out.vertices.VertexCount(); ++i)
        EXPECT_LE(out.At(i).x, 100.0f + 1e-4f);
}

TEST(GeometryRenderer, JoinsAndMitersByAngleAndLimit)
{
    GeometryRenderer r;
    struct Case
    {
        // The angle between the directions of the two segments: 0 would go straight on and 180
        // would fold back.
        double turnDegrees;
        int join;
        // The limit is compared with 1 / cos(half the turn). At 90 degrees that is 1.414, so limit
        // 2 keeps the whole miter and limit 1.2 cuts it; at 170.5 degrees it is about 12, far over
        // the limit of 2.
        double halfWidth, limit;
        bool antialias;
        int joinVertices;
    } cases[] = {
        {170.5, Symbols::SE_LineJoin_Miter, 1.0, 2.0, false, 3}, // beyond pi - miter angle: a bevel
        {90.0, Symbols::SE_LineJoin_Miter, 1.0, 2.0, false, 4},  // 1/cos 45 < 2: a full miter
        {90.0, Symbols::SE_LineJoin_Miter, 1.0, 1.2, false, 5},  // truncated
        {90.0, Symbols::SE_LineJoin_Miter, 1.0, 1.2, true, 7},   // truncated, cut vertices twice
        {90.0, Symbols::SE_LineJoin_Bevel, 1.0, 2.0, false, 3},
        {90.0, Symbols::SE_LineJoin_Point, 1.0, 2.0, false, 4},
        {90.0, Symbols::SE_LineJoin_None, 1.0, 2.0, false, 0},
        // hw 8: 8 steps of pi/8 over a right angle: 4 rim vertices.
        {90.0, Symbols::SE_LineJoin_Round, 8.0, 2.0, false, 3 + 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.turnDegrees << " join " << c.join << " limit " << c.limit);
        const double a = c.turnDegrees * 3.14159265358979 / 180.0;
        // The second segment is 50 long and leaves the corner at angle a, so a turn of 90 degrees
        // ends at about (50, 50).
        LineBuffer lines = Polyline({{0, 0}, {50, 0}, {50 + 50 * std::cos(a), 50 * std::sin(a)}});
        Widened out;
        // The weight is the full width, hence the doubling. With caps set to None, whatever
        // exceeds the two bodies belongs to the join.
        Widen(r, lines, Stroke(2 * c.halfWidth, Symbols::SE_LineCap_None, c.join, c.limit), out, c.antialias);
        // The 8 are two segments of 4 vertices each.
        EXPECT_EQ(out.vertices.VertexCount(), 8 + c.joinVertices);
    }
}

TEST(GeometryRenderer, DotsAndDegenerateContours)
{
    GeometryRenderer r;
    // A contour with a lone MoveTo has no segment and draws nothing, round caps or not. It takes a
    // second point, even at the same place, to make a dot.
    LineBuffer single(2, 3, true);
    single.MoveTo(5, 5, 0);
    Widened none;
    Widen(r, single, Stroke(16), none);
    EXPECT_EQ(none.vertices.VertexCount(), 0);

    LineBuffer dot = Polyline({{5, 5}, {5, 5}});
    for (int cap : {Symbols::SE_LineCap_None, Symbols::SE_LineCap_Round})
    {
        Widened out;
        Widen(r, dot, Stroke(16, cap), out);
        // Nine vertices are a centre and 8 rim points. Eight steps for the whole circle agree with
        // the 4 that ArcSegmentCount gives for a half circle of radius 8.
        EXPECT_EQ(out.vertices.VertexCount(), 9); // a circle of 8 steps
    }
    Widened diamond;
    Widen(r, dot, Stroke(16, Symbols::SE_LineCap_Triangle), diamond);
    EXPECT_EQ(diamond.vertices.VertexCount(), 4);
}

// Stroke(0) still asks for round caps and a round join, yet weight zero leaves them out and emits
// the bare segments.
TEST(GeometryRenderer, HairlinesAreZeroWidthQuadsForTheEffect)
{
    GeometryRenderer r;
    LineBuffer lines = Polyline({{0, 0}, {100, 0}, {100, 50}});
    Widened out;
    Widen(r, lines, Stroke(0), out, true);
    EXPECT_EQ(out.vertices.VertexCount(), 8); // two segments, no caps, no join
    EXPECT_EQ(out.At(0).y, out.At(1).y);
    // The negative sign sets a hairline apart from a stroke with width, whose round cap has 0.5 at
    // the centre and 1.0 on the rim.
    EXPECT_FLOAT_EQ(out.Field(0, 6).x, -0.5f);
}

TEST(GeometryRenderer, AntialiasStreamsOfARoundCap)
{
    GeometryRenderer r;
    LineBuffer lines = Polyline({{0, 0}, {100, 0}});
    Widened out;
    Widen(r, lines, Stroke(16), out, true, false, true);
    // The start cap comes first: centre, then rim vertices at the half-width.
    EXPECT_FLOAT_EQ(out.Field(0, 6).x, 0.5f);
    // Vertices 1 to 5 are the rim, one more than the four arc steps. Stream 7 holds the outward
    // direction at unit length, not scaled by the half-width of 8.
    for (int i = 1; i < 6; ++i)
    {
        const vec3<float> o = out.Field(i, 7);
        EXPECT_NEAR(std::hypot(o.x, o.y), 1.0, 1e-5);
        EXPECT_FLOAT_EQ(out.Field(i, 6).x, 1.0f);
    }
    const int f = out.vertices.VertexFormat()->IndexOf(GeometryRenderer::kLineLengthUsage,
                                                       GeometryRenderer::kLineLengthIndex);
    // This is the length field of vertex 0, so no stride is added. It holds the length of the
    // whole line, 100, although the vertex belongs to the start cap.
    const float* length = out.vertices.Stream(0) + out.vertices.VertexFormat()->Field(f).offset;
    EXPECT_FLOAT_EQ(*length, 100.0f);
}

TEST(GeometryRenderer, MappingsRecordEachSegmentAndTheEndCap)
{
    GeometryRenderer r;
    LineBuffer lines(4, 3, true);
    lines.MoveTo(0, 0, 0);
    // The last three arguments are the two source vertices and the line index, which come back in
    // the mapping of this segment.
    lines.LineTo(50, 0, 0, 0, 1, 7);
    lines.LineTo(50, 50, 0, 1, 2, 7);
    Widened out;
    Widen(r, lines, Stroke(8), out);
    ASSERT_EQ(out.mappings.Count(), 2);
    EXPECT_EQ(out.mappings[0].firstOutput, 0);
    EXPECT_EQ(out.mappings[0].sourceVertex0, 0);
    EXPECT_EQ(out.mappings[0].sourceVertex1, 1);
    EXPECT_EQ(out.mappings[1].sourceVertex0, 1);
    // The ranges count indices, include both ends and follow each other without a gap.
    EXPECT_EQ(out.mappings[1].firstOutput, out.mappings[0].lastOutput + 1);
    // The last range runs to the final index, so the triangles of the end cap are credited to the
    // last segment.
    EXPECT_EQ(out.mappings[1].lastOutput, out.indices.Count() - 1);
    EXPECT_EQ(out.mappings[1].lineIndex, 7);
}

TEST(GeometryRenderer, ScreenPolylinesGoIntoTheStrokesBuffer)
{
    GeometryRenderer r;
    Symbols::StylizationParameter parameter;
    const SE_LineStroke stroke = Stroke(2);
    LineBuffer line = Polyline({{0, 0}, {30, 0}});
    // The line from 0 to 30 is cut to the range 10 to 20, and both cut points are new vertices.
    r.DrawScreenPolylineWithBounds(&line, &parameter, nullptr, stroke, 10, 20);
    LineBuffer* out = parameter.OutputBuffer(stroke, false);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->PointCount(), 2);
    EXPECT_EQ(out->PointAt(0).x, 10);
    EXPECT_EQ(out->PointAt(1).x, 20);

    // A contour starting at or beyond endX ends the call.
    Symbols::StylizationParameter p2;
    LineBuffer two(4, 3, true);
    two.MoveTo(25, 0, 0);
    two.LineTo(40, 0, 0);
    // This contour crosses the range and could be drawn by itself, but it follows one that starts
    // at 25, past the end at 20, so it is never reached.
    two.MoveTo(0, 0, 0);
    two.LineTo(30, 0, 0);
    r.DrawScreenPolylineWithBounds(&two, &p2, nullptr, stroke, 10, 20);
    LineBuffer* empty = p2.OutputBuffer(stroke, false);
    // Both no buffer and a buffer without points count as nothing drawn.
    EXPECT_EQ(empty ? empty->PointCount() : 0, 0);

    // Appending continues the current contour.
    Symbols::StylizationParameter p3;
    LineBuffer a = Polyline({{0, 0}, {1, 0}}), b = Polyline({{2, 0}, {3, 0}});
    r.DrawScreenPolyline(&a, &p3, nullptr, stroke, false);
    // With the last argument true, the first point of b extends the open contour instead of
    // starting another: 2 + 2 points in a single contour.
    r.DrawScreenPolyline(&b, &p3, nullptr, stroke, true);
    EXPECT_EQ(p3.OutputBuffer(stroke, false)->ContourCount(), 1);
    EXPECT_EQ(p3.OutputBuffer(stroke, false)->PointCount(), 4);
}

TEST(SymbolRenderer, DefaultsAndReverseRule)
{
    GeometryRenderer r;
    EXPECT_EQ(r.GetDpi(), 48.0);
    // An inch is 0.0254 metres, so at 48 dots per inch one unit is 0.0254 / 48 metres; the
    // millimetre value below is the same relation turned round.
    EXPECT_DOUBLE_EQ(r.GetMetersPerUnit(), 0.0254 / 48.0);
    EXPECT_DOUBLE_EQ(r.GetScreenUnitsPerMillimeterDevice(), 48.0 / 25.4);
    EXPECT_TRUE(SymbolRenderer::ReverseFor(Devices::eCullFront, true));
    EXPECT_FALSE(SymbolRenderer::ReverseFor(Devices::eCullBack, true));
    EXPECT_FALSE(SymbolRenderer::ReverseFor(Devices::eCullNone, false));
    // The interface comes back as an untyped pointer, so it is compared by address with the
    // renderer itself.
    EXPECT_EQ(r.GetInterface(SymbolRenderer::InterfaceID()), static_cast<void*>(&r));
}
} // namespace
} // namespace Vyx::Graphics
