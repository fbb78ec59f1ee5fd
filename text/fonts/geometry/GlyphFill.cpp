/*
 * Turns a glyph outline into triangles, and separately measures an outline's area. The outline is
 * read into components, contours and elements; each component is then changed in place, its curves
 * giving triangles of their own and leaving straight legs, until only segments remain for the
 * contour filler. The signs take the filled side to be on the right of the direction of travel, so
 * a curve whose control point lies left of its chord bulges outward. Triangles are appended to the
 * caller's list, and a failure can leave some of them there.
 */
#include "text/fonts/geometry/GlyphFill.h"

#include <cmath>
#include <vector>

#include "primitives/contour/ContourFill.h"
#include "text/fonts/outlines/GlyphIntersections.h"

namespace Vyx::Text::GlyphFill
{

namespace
{
using V = vec3<float>;

// The z part of the cross product, positive when b lies counterclockwise of a with y upward. For
// two sides of a triangle it is twice the signed area.
float Kross(const V& a, const V& b) { return a.x * b.y - a.y * b.x; }
V Sub(const V& a, const V& b) { return V{a.x - b.x, a.y - b.y, 0.0f}; }

struct Element
{
    bool curve = false;
    V p0, p1, p2; // a segment uses p0 and p2
    // How many splits led to this piece; both pieces of a split get one more than their source,
    // which keeps the splitting finite.
    int depth = 0;
};

using Contour = std::vector<Element>;
using Component = std::vector<Contour>;

// The point of the quadratic curve at t: at 0.5 the weights are 1/4, 1/2 and 1/4.
V At(const V& p0, const V& p1, const V& p2, float t)
{
    const float s = 1.0f - t;
    return V{s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y, 0.0f};
}

// Walks three nested levels: component, contour, curve. Entries of an unexpected type and curves
// without exactly three control points are skipped, and empty contours are left out. An empty
// component is kept and later gives no triangles.
bool ReadComponents(const TTGlyphOutline<float>& outline, std::vector<Component>& out)
{
    for (int i = 0; i < outline.Count(); ++i)
    {
        auto* component = dynamic_cast<Objects::ListOfCurves<float>*>(outline[i]);
        if (!component)
            continue;
        Component comp;
        for (int c = 0; c < component->Count(); ++c)
        {
            auto* contour = dynamic_cast<Objects::ListOfCurves<float>*>((*component)[c]);
            if (!contour)
                continue;
            Contour elements;
            for (int k = 0; k < contour->Count(); ++k)
            {
                Element e;
                if (auto* seg = dynamic_cast<Objects::LineSegment<float>*>((*contour)[k]))
                {
                    e.p0 = seg->Start();
                    e.p2 = seg->End();
                    e.p1 = e.p0;
                }
                else if (auto* quad = dynamic_cast<Objects::BezierCurve<float>*>((*contour)[k]))
                {
                    const auto& p = quad->ControlPoints();
                    if (p.size() != 3)
                        continue;
                    e.curve = true;
                    e.p0 = p[0];
                    e.p1 = p[1];
                    e.p2 = p[2];
                }
                else
                    continue;
                elements.push_back(e);
            }
            if (!elements.empty())
                comp.push_back(std::move(elements));
        }
        out.push_back(std::move(comp));
    }
    return true;
}

Objects::BezierCurve<float> Quad(const Element& e)
{
    Objects::ListOfPoints3D<float> points;
    points.Add(e.p0);
    points.Add(e.p1);
    points.Add(e.p2);
    return Objects::BezierCurve<float>(points);
}

// Whether an edge a -> b meets an element (other than at the curve's own ends).
bool Crosses(const V& a, const V& b, const Element& other, const V& p0, const V& p2)
{
    const Objects::LineSegment<float> edge(a, b);
    V points[2];
    int n = 0;
    if (other.curve)
    {
        float params[2];
        n = GlyphIntersections::IntersectSegmentQuadratic(edge, Quad(other), points, params);
    }
    else
        n = GlyphIntersections::IntersectSegments(edge, Objects::LineSegment<float>(other.p0, other.p2), points);
    // Two meeting points cannot be explained by a shared end alone, so they count at once.
    if (n >= 2)
        return true;
    if (n == 1)
    {
        // Neighbours join the curve at p0 and p2, so a single touch within 1e-6 of either (1e-12
        // squared) is no crossing. Without this every curve would seem to overlap the elements
        // next to it.
        auto d2 = [](const V& p, const V& q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y); };
        return d2(points[0], p0) >= 1e-12f && d2(points[0], p2) >= 1e-12f;
    }
    return false;
}

bool Add(Triangles& out, const V& a, const V& b, const V& c, int kind)
{
    Triangle t;
    t.Points[0] = a.x, t.Points[1] = a.y, t.Points[2] = b.x, t.Points[3] = b.y, t.Points[4] = c.x, t.Points[5] = c.y;
    t.Kind = kind;
    return out.Add(t);
}

bool AddFan(Triangles& out, const V& a, const V& b, const V& c)
{
    // The kind records the winding: 1 for a counterclockwise or flat triangle, 0 for a clockwise
    // one.
    return Add(out, a, b, c, Kross(Sub(b, a), Sub(c, a)) >= 0.0f ? 1 : 0);
}

// The filler's callback returns nothing, so a failed append is carried back through ok.
struct FillContext
{
    Triangles* out;
    bool ok;
};

void Interior(const float* a, const float* b, const float* c, const int32_t*, const int32_t*, const int32_t*,
              void* context)
{
    auto* fill = static_cast<FillContext*>(context);
    const V pa{a[0], a[1], 0.0f}, pb{b[0], b[1], 0.0f}, pc{c[0], c[1], 0.0f};
    // Interior triangles are stored clockwise: a triangle with a positive or zero cross product
    // has its last two corners swapped. Once ok is false it stays false.
    if (Kross(Sub(pb, pa), Sub(pc, pa)) < 0.0f)
        fill->ok = Add(*fill->out, pa, pb, pc, Triangle::eInterior) && fill->ok;
    else
        fill->ok = Add(*fill->out, pa, pc, pb, Triangle::eInterior) && fill->ok;
}

// Splits stop here: a curve still overlapping becomes its chord.
constexpr int kMaxSplitDepth = 12;

// Takes the curves out of the component one at a time, then fills the polygon that is left. The
// component is used up by this and cannot be filled again.
bool FillComponent(Component& comp, int mode, Triangles& out)
{
    for (size_t ci = 0; ci < comp.size(); ++ci)
    {
        size_t i = 0;
        while (i < comp[ci].size())
        {
            Element e = comp[ci][i];
            if (!e.curve)
            {
                ++i;
                continue;
            }
            // For p0 (0,0), p1 (1,1) and p2 (2,0), c is 1*0 - 1*2 = -2: the control point is left
            // of the chord and the curve bulges outward.
            const float c = Kross(Sub(e.p1, e.p0), Sub(e.p2, e.p0));
            std::vector<Element> replacement;
            Element leg;
            if (c < 0.0f)
            {
                // An outward curve leaves its chord in the polygon, and the bulge beyond it is
                // covered by the curve's own triangles.
                leg.p0 = e.p0, leg.p1 = e.p0, leg.p2 = e.p2;
                replacement.push_back(leg);
            }
            else
            {
                // An inward curve leaves the two legs through its control point, which keeps the
                // polygon clear of the triangle p0, p1, p2.
                leg.p0 = e.p0, leg.p1 = e.p0, leg.p2 = e.p1;
                replacement.push_back(leg);
                leg.p0 = e.p1, leg.p1 = e.p1, leg.p2 = e.p2;
                replacement.push_back(leg);
            }
            bool overlap = false;
            // The legs are tested against all contours of the component as they now stand,
            // including legs put in for earlier curves. A crossing would make the polygon and the
            // curve's triangles cover the wrong area.
            for (size_t cj = 0; cj < comp.size() && !overlap; ++cj)
                for (size_t k = 0; k < comp[cj].size() && !overlap; ++k)
                {
                    if (cj == ci && k == i)
                        continue;
                    for (const Element& r : replacement)
                        if (Crosses(r.p0, r.p2, comp[cj][k], e.p0, e.p2))
                        {
                            overlap = true;
                            break;
                        }
                }
            // Splitting brings the control points closer to the curve, so the legs of the pieces
            // may pass where the whole did not. At depth 12, or if the split fails, the chord is
            // used.
            if (overlap && e.depth < kMaxSplitDepth)
            {
                Objects::BezierCurve<float> first, second;
                if (GlyphIntersections::SplitQuadratic(Quad(e), first, second) == 0 &&
                    first.ControlPoints().size() == 3 && second.ControlPoints().size() == 3)
                {
                    Element a, b;
                    a.curve = b.curve = true;
                    a.p0 = first.ControlPoints()[0], a.p1 = first.ControlPoints()[1], a.p2 = first.ControlPoints()[2];
                    b.p0 = second.ControlPoints()[0], b.p1 = second.ControlPoints()[1],
                    b.p2 = second.ControlPoints()[2];
                    a.depth = b.depth = e.depth + 1;
                    comp[ci][i] = a;
                    comp[ci].insert(comp[ci].begin() + std::ptrdiff_t(i) + 1, b);
                    continue; // the first half again
                }
            }
            if (overlap)
            {
                // A curve that cannot be freed becomes its chord, which keeps the contour closed.
                Element chord;
                chord.p0 = e.p0, chord.p1 = e.p0, chord.p2 = e.p2;
                comp[ci][i] = chord;
                ++i;
                continue;
            }
            if (mode == 0)
            {
                // Mode 0 keeps the curve exact: one triangle of its three control points, with the
                // side it bends to in the kind.
                if (!Add(out, e.p0, e.p1, e.p2, c >= 0.0f ? Triangle::eCurveInward : Triangle::eCurveOutward))
                    return false;
            }
            else
            {
                // A higher mode cuts the curve into mode + 1 equal steps of t; mode 2 gives points
                // at 1/3 and 2/3.
                const float s = 1.0f / float(mode + 1);
                bool ok = true;
                // The bulge is fanned from p0 in mode triangles. The last one uses p2 itself,
                // since a computed t may miss 1 by rounding and leave a crack.
                if (c < 0.0f)
                    for (int k = 1; k <= mode; ++k)
                        ok = ok && AddFan(out, e.p0, At(e.p0, e.p1, e.p2, float(k) * s),
                                          k == mode ? e.p2 : At(e.p0, e.p1, e.p2, float(k + 1) * s));
                else
                {
                    // The area between the legs and the curve is fanned from the control point and
                    // needs one triangle more than the outward case: 3 for mode 2.
                    ok = AddFan(out, e.p1, e.p0, At(e.p0, e.p1, e.p2, s));
                    for (int k = 1; k <= mode; ++k)
                        ok = ok && AddFan(out, e.p1, At(e.p0, e.p1, e.p2, float(k) * s),
                                          k == mode ? e.p2 : At(e.p0, e.p1, e.p2, float(k + 1) * s));
                }
                if (!ok)
                    return false;
            }
            comp[ci].erase(comp[ci].begin() + std::ptrdiff_t(i));
            comp[ci].insert(comp[ci].begin() + std::ptrdiff_t(i), replacement.begin(), replacement.end());
            // Moves past the new legs, which are segments and need no work.
            i += replacement.size();
        }
    }
    std::vector<int32_t> counts;
    std::vector<Tarvik::ZR_Point> points;
    for (const Contour& contour : comp)
    {
        if (contour.empty())
            continue;
        counts.push_back(int32_t(contour.size()));
        // Only the start of each element is listed, as its end is the start of the next and the
        // last one closes to the first.
        for (const Element& e : contour)
            points.push_back(Tarvik::ZR_Point{e.p0.x, e.p0.y, 0.0f});
    }
    if (counts.empty())
        return true;
    // TrueType fills by the nonzero rule; should its normalization give up, the
    // even-odd interior (the same for outlines whose contours do not overlap) stands.
    for (int rule : {1, 0})
    {
        auto* set = new (std::nothrow)
            Tarvik::ZR_Contour_Set_Data(int32_t(counts.size()), counts.data(), points.data(), false);
        if (!set)
            return false;
        set->AddRef();
        set->mFillRule = rule;
        // Remembered so that a given-up first pass can be taken back without losing the curve
        // triangles already in the list.
        const int before = out.Count();
        FillContext context{&out, true};
        bool complete = true;
        Tarvik::ZR_Process_Contours(set, &Interior, &context, &complete);
        // Released ahead of the checks, so each way out of the loop has dropped the reference.
        set->Release();
        if (!context.ok)
            return false;
        if (complete || rule == 0)
            break;
        out.SetCount(before);
    }
    return true;
}
} // namespace

// Appends to out without clearing it. A negative mode is treated as 0.
bool Fill(const TTGlyphOutline<float>& outline, int mode, Triangles& out)
{
    std::vector<Component> components;
    try
    {
        ReadComponents(outline, components);
        for (Component& comp : components)
            if (!FillComponent(comp, mode < 0 ? 0 : mode, out))
                return false;
    }
    catch (...)
    {
        // Out of memory in the working lists.
        return false;
    }
    return true;
}

// Sums signed areas, so a contour running the other way, such as a hole, is subtracted. The
// absolute value makes the result independent of the outline's direction.
double OutlineArea(const TTGlyphOutline<float>& outline)
{
    std::vector<Component> components;
    ReadComponents(outline, components);
    double sum = 0.0;
    for (const Component& comp : components)
        for (const Contour& contour : comp)
            for (const Element& e : contour)
            {
                sum += 0.5 * (double(e.p0.x) * e.p2.y - double(e.p2.x) * e.p0.y);
                // A quadratic curve and its chord enclose two thirds of the control triangle. For
                // (0,0), (1,1), (2,0) the triangle's signed area is -1, so -2/3 is added.
                if (e.curve)
                    sum += (2.0 / 3.0) * 0.5 *
                           ((double(e.p1.x) - e.p0.x) * (double(e.p2.y) - e.p0.y) -
                            (double(e.p1.y) - e.p0.y) * (double(e.p2.x) - e.p0.x));
            }
    return std::fabs(sum);
}

} // namespace Vyx::Text::GlyphFill
