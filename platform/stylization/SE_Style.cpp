/*
 * Scales a line style's millimetre definition into screen units and lays the result along every
 * contour that has at least two points. Evaluate rebuilds the render style from the definition.
 * Apply then steps a start length along a Walk, which maps lengths to points and directions, and
 * passes the primitives to PlacePolyline and PlaceText. These hand the renderer finished pieces
 * and text frames. Evaluate has to run with the real scale before Apply, since Apply reads only
 * the evaluated sizes.
 */
#include "platform/stylization/SE_Style.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/SE_Renderer.h"
#include "platform/stylization/StylizationParameter.h"

namespace Vyx::Symbols
{
namespace
{
// A contour walked by length: the points (the first again at the end of a
// closed contour) and the length up to each.
class Walk
{
public:
    Walk(const LineBuffer& lines, int contour)
    {
        const LineBuffer::Contour& c = lines.ContourAt(contour);
        for (int i = 0; i < c.count; ++i)
            Add(lines.PointAt(c.first + i), lines.TwoD());
        // Repeating the first point gives the closing segment a length of its own: a closed square
        // of side 10 holds five points, at lengths 0, 10, 20, 30 and 40.
        if (c.closed && c.count > 1)
            Add(lines.PointAt(c.first), lines.TwoD());
    }

    double Length() const { return mLength.empty() ? 0.0 : mLength.back(); }
    int Count() const { return static_cast<int>(mPoints.size()); }
    const LineBuffer::Point& PointAt(int i) const { return mPoints[static_cast<size_t>(i)]; }
    double LengthAt(int i) const { return mLength[static_cast<size_t>(i)]; }

    // The segment holding length t (clamped to the contour).
    int SegmentOf(double t) const
    {
        // The lengths never decrease, so a binary search works. With lengths 0, 10 and 30, t = 10
        // gives segment 1, which starts there. The end, t = 30, would give 2 and is clamped back
        // to 1, the last real segment.
        const auto it = std::upper_bound(mLength.begin(), mLength.end(), t);
        int i = static_cast<int>(it - mLength.begin()) - 1;
        return std::clamp(i, 0, std::max(0, Count() - 2));
    }

    // The point at length t and the unit direction there.
    void At(double t, LineBuffer::Point& p, double& dx, double& dy) const
    {
        // Needs at least one point; Apply skips contours with fewer than two.
        const int i = SegmentOf(t);
        const LineBuffer::Point& a = mPoints[static_cast<size_t>(i)];
        const LineBuffer::Point& b = mPoints[static_cast<size_t>(std::min(i + 1, Count() - 1))];
        const double span = LengthAt(std::min(i + 1, Count() - 1)) - LengthAt(i);
        // A segment of no length would divide by zero, so its start is taken. Between lengths 10
        // and 30, t = 15 gives f = 0.25.
        const double f = span > 0.0 ? std::clamp((t - LengthAt(i)) / span, 0.0, 1.0) : 0.0;
        p = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
        dx = b.x - a.x;
        dy = b.y - a.y;
        // The direction ignores z. Coincident points have none, so the x axis stands in and
        // callers still get a unit vector.
        const double n = std::sqrt(dx * dx + dy * dy);
        if (n > 0.0)
            dx /= n, dy /= n;
        else
            dx = 1.0, dy = 0.0;
    }

private:
    void Add(const LineBuffer::Point& p, bool twoD)
    {
        LineBuffer::Point q = p;
        if (twoD)
            q.z = 0.0;
        if (!mPoints.empty())
        {
            const LineBuffer::Point& last = mPoints.back();
            // Length is measured in x and y alone; z is carried along and interpolated but adds
            // nothing.
            mLength.push_back(mLength.back() + std::hypot(q.x - last.x, q.y - last.y));
        }
        else
            mLength.push_back(0.0);
        mPoints.push_back(q);
    }

    std::vector<LineBuffer::Point> mPoints;
    std::vector<double> mLength;
};

// Collects one drawn piece of a primitive.
class Piece
{
public:
    void Add(const LineBuffer::Point& p)
    {
        // Neighbouring segments share an end, which would otherwise be added twice. The comparison
        // is exact, so only identical points are dropped.
        if (!mPoints.empty())
        {
            const LineBuffer::Point& last = mPoints.back();
            if (last.x == p.x && last.y == p.y && last.z == p.z)
                return;
        }
        mPoints.push_back(p);
    }
    // Draws the gathered points and empties the piece for reuse. A single point draws nothing. The
    // line buffer lives only for this call, and append is false, so each piece starts its own
    // contour.
    void Flush(SE_Renderer& renderer, StylizationParameter* parameter, const SE_LineStroke& stroke)
    {
        if (mPoints.size() >= 2)
        {
            LineBuffer piece(static_cast<int>(mPoints.size()), 3, false);
            piece.MoveTo(mPoints[0].x, mPoints[0].y, mPoints[0].z);
            for (size_t i = 1; i < mPoints.size(); ++i)
                piece.LineTo(mPoints[i].x, mPoints[i].y, mPoints[i].z);
            renderer.DrawScreenPolyline(&piece, parameter, nullptr, stroke, false);
        }
        mPoints.clear();
    }

private:
    std::vector<LineBuffer::Point> mPoints;
};

// Draws one polyline primitive placed at length `origin` of the contour.
void PlacePolyline(const Walk& walk, double origin, const SE_RenderPolyline& polyline, SE_Renderer& renderer,
                   StylizationParameter* parameter)
{
    const double length = walk.Length();
    const size_t n = polyline.xy.size() / 2;
    Piece piece;
    auto offPoint = [&](double x, double y)
    {
        LineBuffer::Point p;
        double dx = 1.0, dy = 0.0;
        walk.At(std::clamp(origin + x, 0.0, length), p, dx, dy);
        // y is across the line, positive on its left (y points up).
        p.x += -dy * y;
        p.y += dx * y;
        return p;
    };
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const double ax = polyline.xy[2 * i], ay = polyline.xy[2 * i + 1];
        const double bx = polyline.xy[2 * i + 2], by = polyline.xy[2 * i + 3];
        const double s0 = origin + ax, s1 = origin + bx;
        if ((s0 < 0.0 && s1 < 0.0) || (s0 > length && s1 > length))
        {
            // The segment lies beyond the line: it breaks the piece.
            piece.Flush(renderer, parameter, polyline.stroke);
            continue;
        }
        // The exact test holds because a zero y in the definition stays zero when Evaluate scales
        // it.
        if (ay == 0.0 && by == 0.0)
        {
            // On the line: follow it through its vertices.
            const double from = std::clamp(s0, 0.0, length), to = std::clamp(s1, 0.0, length);
            LineBuffer::Point p;
            double dx, dy;
            walk.At(from, p, dx, dy);
            piece.Add(p);
            if (from <= to)
            {
                // Adds only the vertices strictly between the two ends, which are added
                // separately. With vertices at 0, 10 and 30, going from 5 to 20 gives 5, 10, 20.
                for (int k = walk.SegmentOf(from) + 1; k < walk.Count() && walk.LengthAt(k) < to; ++k)
                    piece.Add(walk.PointAt(k));
            }
            else
            {
                // The same walk backwards. The search may start on the vertex at `from` itself,
                // hence the second test, which leaves it out.
                for (int k = walk.SegmentOf(from); k > 0 && walk.LengthAt(k) > to; --k)
                    if (walk.LengthAt(k) < from)
                        piece.Add(walk.PointAt(k));
            }
            walk.At(to, p, dx, dy);
            piece.Add(p);
        }
        else
        {
            // With either end off the line, the segment becomes a straight chord between the two
            // placed points and does not follow turns in between.
            piece.Add(offPoint(ax, ay));
            piece.Add(offPoint(bx, by));
        }
    }
    piece.Flush(renderer, parameter, polyline.stroke);
}

// A text whose anchor falls outside the line is left out whole, whereas polylines are clamped to
// it.
void PlaceText(const Walk& walk, double origin, const SE_RenderText& text, SE_Renderer& renderer,
               StylizationParameter* parameter)
{
    const double t = origin + text.x;
    if (t < 0.0 || t > walk.Length())
        return;
    LineBuffer::Point p;
    double dx, dy;
    walk.At(t, p, dx, dy);
    // The text's frame: x along the line, y across it, at the anchor.
    SE_Matrix frame;
    // The first column is the line's direction, the second its left normal, the fourth the anchor
    // shifted by text.y. On a line heading up, (0, 1), text.y = 2 puts the anchor 2 units to the
    // left. The frame already holds the position, so the text is drawn at the origin.
    frame.m[0] = dx;
    frame.m[1] = -dy;
    frame.m[4] = dy;
    frame.m[5] = dx;
    frame.m[3] = p.x - dy * text.y;
    frame.m[7] = p.y + dx * text.y;
    frame.m[11] = p.z;
    // DrawScreenText takes a modifiable text, so it gets a copy and the style's own stays
    // unchanged for the next repetition.
    SE_RenderText placed = text;
    renderer.DrawScreenText(placed, &frame, 0.0, 0.0, 0.0, true, parameter);
}
} // namespace

SE_Style::SE_Style(const JexaModel::LineStyleDefinition& definition) : mDefinition(definition)
{
    // The default context has scale 1, so a new style has a filled render style whose sizes equal
    // the definition's millimetres.
    SE_EvalContext identity;
    Evaluate(identity);
}

SE_Style::~SE_Style() = default;

double SE_Style::LineWidth() const
{
    double width = 0.0;
    for (const SE_RenderPolyline& p : mRender.polylines)
        width = std::max(width, p.stroke.weight);
    return width;
}

void SE_Style::Evaluate(const SE_EvalContext& context)
{
    // Only the two diagonal scale factors are used, not rotation or shift. With mm2su = 4 and m[0]
    // = 0.5, sx is 2 and a repeat of 10 becomes 20.
    const double sx = context.mm2su * context.xform.m[0];
    const double sy = context.mm2su * context.xform.m[5];
    // The definition supplies no wrap mode, so it is carried over the reset. Everything else
    // starts afresh, including boundsRealized, so repeated evaluations do not compound.
    const int wrap = mRender.wrapMode;
    mRender = SE_RenderLineStyle();
    mRender.wrapMode = wrap;
    // A negative scale mirrors the primitives' coordinates, but distances along the line must stay
    // positive.
    mRender.repeat = mDefinition.repeat * std::fabs(sx);
    mRender.startOffset = mDefinition.startOffset * std::fabs(sx);
    mRender.endOffset = mDefinition.endOffset * std::fabs(sx);
    for (const JexaModel::PolylinePrimitiveDefinition& d : mDefinition.polylines)
    {
        SE_RenderPolyline p;
        p.xy.resize(d.xy.size());
        for (size_t i = 0; i + 1 < d.xy.size(); i += 2)
        {
            p.xy[i] = d.xy[i] * sx;
            p.xy[i + 1] = d.xy[i + 1] * sy;
        }
        p.stroke.color = d.color;
        // Weight and miter limit take the millimetre factor alone, so scaling the symbol does not
        // thicken its strokes.
        p.stroke.weight = d.weight * context.mm2su;
        p.stroke.startCap = static_cast<SE_LineCap>(d.startCap);
        p.stroke.join = static_cast<SE_LineJoin>(d.join);
        p.stroke.miterLimit = d.miterLimit * context.mm2su;
        p.stroke.endCap = static_cast<SE_LineCap>(d.endCap);
        mRender.polylines.push_back(std::move(p));
    }
    for (const JexaModel::TextPrimitiveDefinition& d : mDefinition.texts)
    {
        SE_RenderText t;
        t.text = d.text;
        t.x = d.x * sx;
        t.y = d.y * sy;
        // Unpacks alpha-first into red, green, blue, alpha: 0x80FF0000 becomes 255, 0, 0, 128.
        t.color[0] = static_cast<int>((d.color >> 16) & 0xff);
        t.color[1] = static_cast<int>((d.color >> 8) & 0xff);
        t.color[2] = static_cast<int>(d.color & 0xff);
        t.color[3] = static_cast<int>((d.color >> 24) & 0xff);
        t.height = d.height * std::fabs(sy);
        t.font = d.font;
        t.styleFlags = d.styleFlags;
        t.angleDegrees = d.angle;
        t.obliqueDegrees = d.oblique;
        mRender.texts.push_back(std::move(t));
    }
}

void SE_Style::Apply(SE_ApplyContext* context)
{
    if (!context || !context->geometry || !context->renderer)
        return;
    LineBuffer& lines = *context->geometry;
    SE_Renderer& renderer = *context->renderer;
    StylizationParameter* parameter = context->parameter;
    // A null parameter is accepted here: the default limit applies, mapping is off, and the null
    // is passed on to the renderer.
    const int limit = parameter ? parameter->symbolLimit : 50000;
    if (!mRender.texts.empty())
    {
        // The first application measures the texts; threads applying the
        // style at once wait for it, later ones find the bounds made.
        static std::mutex bounds;
        // One mutex serves all styles. It is released before the layout below begins.
        std::lock_guard<std::mutex> lock(bounds);
        renderer.RealizeStyleBounds(&mRender);
    }
    for (int c = 0; c < lines.ContourCount(); ++c)
    {
        if (lines.ContourAt(c).count < 2)
            continue;
        const Walk walk(lines, c);
        const double length = walk.Length();
        // With length 100, start offset 5, end offset 10 and repeat 30, repetitions start at 5, 35
        // and 65; 95 lies past 90 and is dropped.
        const double last = length - mRender.endOffset;
        int placed = 0;
        // With mapping integers, each drawn piece names the source segment
        // where its primitive starts (the renderer's running segment index).
        const bool mapped = parameter && parameter->mappingFlag && lines.HasSegmentTriples();
        // Each earlier contour counts one segment fewer than its points. After a contour of 4
        // points, the second has first = 4 and c = 1, so its segments start at 3.
        const int segmentBase = lines.ContourAt(c).first - c;
        for (double s = mRender.startOffset; s <= last && placed < limit; ++placed)
        {
            for (const SE_RenderPolyline& p : mRender.polylines)
            {
                if (mapped)
                {
                    const double start = p.xy.empty() ? s : std::clamp(s + p.xy[0], 0.0, length);
                    const size_t k = static_cast<size_t>(segmentBase + walk.SegmentOf(start));
                    if (k < lines.SegmentTriples().size())
                    {
                        const LineBuffer::Triple& t = lines.SegmentTriples()[k];
                        parameter->mapping[0] = t.a, parameter->mapping[1] = t.b, parameter->mapping[2] = t.c;
                    }
                }
                PlacePolyline(walk, s, p, renderer, parameter);
            }
            for (const SE_RenderText& t : mRender.texts)
                PlaceText(walk, s, t, renderer, parameter);
            // Without a positive repeat, s would not advance and copies would pile up to the
            // limit. The negated test also stops on NaN.
            if (!(mRender.repeat > 0.0))
                break;
            s += mRender.repeat;
        }
    }
}
} // namespace Vyx::Symbols
