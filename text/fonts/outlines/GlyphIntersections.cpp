/*
 * Intersects lines, segments and quadratic curves in the xy plane, and splits a quadratic in two.
 * Inputs are widened to double, solved with cross products, and returned as floats with z = 0. The
 * segment-curve test falls back on the segment test for nearly straight curves, and SplitQuadratic
 * uses the segment-curve test to find its split point.
 */
#include "text/fonts/outlines/GlyphIntersections.h"

#include <algorithm>
#include <cmath>

namespace Vyx::Text::GlyphIntersections
{
namespace
{
// Compared with squared cross products scaled by both squared lengths, so directions count as
// parallel when the sine of their angle is below about 1e-6, whatever their size.
constexpr float kEps = 1e-12f;

struct P
{
    double x, y;
};
P Of(const vec3<float>& v) { return {v.x, v.y}; }
P Sub(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P Add(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P Mul(P a, double s) { return {a.x * s, a.y * s}; }
double Kross(P u, P v) { return u.x * v.y - u.y * v.x; }
double Dot(P u, P v) { return u.x * v.x + u.y * v.y; }
double Len2(P u) { return Dot(u, u); }
vec3<float> Out(P p) { return vec3<float>{float(p.x), float(p.y), 0.0f}; }

bool Quadratic(const Objects::BezierCurve<float>& curve, P& p0, P& p1, P& p2)
{
    const auto& c = curve.ControlPoints();
    if (c.size() != 3)
        return false;
    p0 = Of(c[0]);
    p1 = Of(c[1]);
    p2 = Of(c[2]);
    return true;
}

// Solves a0 + s*d0 = b0 + t*d1. With a0 (0,0), d0 (2,0), b0 (1,-1) and d1 (0,2), k is 4 and s and
// t are both 0.5, giving (1,0).
int Segments(P a0, P d0, P b0, P d1, vec3<float> points[2])
{
    const P e = Sub(b0, a0);
    const double k = Kross(d0, d1);
    if (k * k > kEps * Len2(d0) * Len2(d1))
    {
        const double s = Kross(e, d1) / k, t = Kross(e, d0) / k;
        if (s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)
        {
            points[0] = Out(Add(a0, Mul(d0, s)));
            return 1;
        }
        return 0;
    }
    const double l0 = Len2(d0);
    if (l0 == 0.0)
        return 0; // a point, not a segment
    const double ke = Kross(e, d0);
    if (ke * ke > kEps * Len2(e) * l0)
        return 0;
    // Collinear segments are compared as parameter ranges along the first. For x from 0 to 4
    // against 2 to 6 the range is 0.5 to 1.5, clipped to 0.5 to 1, so the overlap ends at x = 2
    // and x = 4.
    const double s0 = Dot(e, d0) / l0, s1 = s0 + Dot(d1, d0) / l0;
    const double lo = std::min(s0, s1), hi = std::max(s0, s1);
    if (hi < 0.0 || lo > 1.0)
        return 0;
    if (lo == 1.0)
    {
        points[0] = Out(Add(a0, d0));
        return 1;
    }
    if (hi == 0.0)
    {
        points[0] = Out(a0);
        return 1;
    }
    const double c0 = std::max(lo, 0.0), c1 = std::min(hi, 1.0);
    points[0] = Out(Add(a0, Mul(d0, c0)));
    if (c1 - c0 < 1e-6)
        return 1;
    points[1] = Out(Add(a0, Mul(d0, c1)));
    return 2;
}

int SegmentQuadratic(P s, P d, P p0, P p1, P p2, vec3<float> points[2], float parameters[2])
{
    const P l0 = Sub(p1, p0), l1 = Sub(p2, p1);
    const double straight = Kross(l0, l1);
    // A nearly straight curve is replaced by its chord, and the parameters are then fractions
    // along that chord.
    if (straight * straight < kEps * Len2(l0) * Len2(l1))
    {
        const int n = Segments(s, d, p0, Sub(p2, p0), points);
        for (int i = 0; i < n; ++i)
        {
            const P chord = Sub(p2, p0);
            const double len = Len2(chord);
            parameters[i] = len > 0.0 ? float(Dot(Sub(Of(points[i]), p0), chord) / len) : 0.0f;
        }
        return n;
    }
    const P b = Mul(Sub(p1, p0), 2.0);
    const P a = Add(Sub(p0, Mul(p1, 2.0)), p2);
    // A curve point lies on the segment's line when its offset from s has no cross product with d,
    // which gives qa*t*t + qb*t + qc = 0.
    const double qa = Kross(d, a), qb = Kross(d, b), qc = Kross(d, Sub(p0, s));
    double roots[2];
    int count = 0;
    // The segment runs parallel to the curve's quadratic term, so the equation is linear and has
    // at most one root.
    if (qa * qa < kEps * Len2(a) * Len2(d))
    {
        if (std::fabs(qb) <= 1e-6)
            return 0;
        roots[count++] = -qc / qb;
    }
    else
    {
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc < 0.0)
            return 0;
        if (disc * disc < kEps)
            roots[count++] = -0.5 * qb / qa;
        else
        {
            const double root = std::sqrt(disc);
            // With a negative qa the smaller t comes first, otherwise the larger.
            roots[count++] = (root - qb) / (2.0 * qa);
            roots[count++] = -(root + qb) / (2.0 * qa);
        }
    }
    int found = 0;
    for (int i = 0; i < count; ++i)
    {
        const double t = roots[i];
        if (t < 0.0 || t > 1.0)
            continue;
        const P q = Add(Add(p0, Mul(b, t)), Mul(a, t * t));
        // Dividing by the larger component of d avoids a zero divisor; a segment of no length
        // yields -1 and is rejected.
        const double u = d.x * d.x > d.y * d.y ? (q.x - s.x) / d.x : (d.y != 0.0 ? (q.y - s.y) / d.y : -1.0);
        if (u < 0.0 || u > 1.0)
            continue;
        points[found] = Out(q);
        parameters[found] = float(t);
        ++found;
    }
    return found;
}
} // namespace

// Ends may come in either order: 3..1 and 2..5 overlap in 2..3 and return 2. Without overlap lo
// and hi are left alone.
int IntervalOverlap(float a0, float a1, float b0, float b1, float& lo, float& hi)
{
    const float l = std::max(std::min(a0, a1), std::min(b0, b1));
    const float h = std::min(std::max(a0, a1), std::max(b0, b1));
    if (l > h)
        return 0;
    lo = l;
    hi = h;
    return h - l < 1e-6f ? 1 : 2;
}

bool LineLineParameters(const vec3<float>& p0, const vec3<float>& d0, const vec3<float>& p1, const vec3<float>& d1,
                        float& s, float& t)
{
    const P u = Of(d0), v = Of(d1), e = Sub(Of(p1), Of(p0));
    const double k = Kross(u, v);
    // The lines are unbounded, so s and t may fall outside 0..1. A zero direction also ends here,
    // with both left unset.
    if (k * k <= kEps * Len2(u) * Len2(v))
        return false;
    s = float(Kross(e, v) / k);
    t = float(Kross(e, u) / k);
    return true;
}

int IntersectSegments(const Objects::LineSegment<float>& a, const Objects::LineSegment<float>& b, vec3<float> points[2])
{
    const P a0 = Of(a.Start()), b0 = Of(b.Start());
    return Segments(a0, Sub(Of(a.End()), a0), b0, Sub(Of(b.End()), b0), points);
}

int IntersectSegmentQuadratic(const Objects::LineSegment<float>& segment, const Objects::BezierCurve<float>& curve,
                              vec3<float> points[2], float parameters[2])
{
    P p0, p1, p2;
    if (!Quadratic(curve, p0, p1, p2))
        return 0;
    const P s = Of(segment.Start());
    return SegmentQuadratic(s, Sub(Of(segment.End()), s), p0, p1, p2, points, parameters);
}

int SplitQuadratic(const Objects::BezierCurve<float>& curve, Objects::BezierCurve<float>& first,
                   Objects::BezierCurve<float>& second)
{
    P p0, p1, p2;
    if (!Quadratic(curve, p0, p1, p2))
        return -1;
    const P mid = Mul(Add(p0, p2), 0.5);
    vec3<float> points[2];
    float parameters[2];
    // The line from p1 to the chord's middle meets the curve at t = 0.5. For (0,0), (1,2), (2,0)
    // that is (1,1).
    if (SegmentQuadratic(p1, Sub(mid, p1), p0, p1, p2, points, parameters) != 1)
        return -1;
    const P q = Of(points[0]);
    const double t = parameters[0];
    // Half the curve's derivative at t; only its direction matters. Each new control point is
    // where this tangent crosses a leg, here (0.5,1) and (1.5,1).
    const P tangent = Add(Mul(Add(Sub(p0, Mul(p1, 2.0)), p2), t), Sub(p1, p0));
    P r[2];
    const P starts[2] = {p0, p1}, dirs[2] = {Sub(p1, p0), Sub(p2, p1)};
    for (int i = 0; i < 2; ++i)
    {
        const double k = Kross(tangent, dirs[i]);
        if (k * k <= kEps * Len2(dirs[i]) * Len2(tangent))
            return -1;
        const double s = Kross(Sub(starts[i], q), tangent) / k;
        if (s < 0.0 || s > 1.0)
            return -1;
        r[i] = Add(starts[i], Mul(dirs[i], s));
    }
    Objects::ListOfPoints3D<float> a, b;
    a.Add(Out(p0));
    a.Add(Out(r[0]));
    a.Add(Out(q));
    b.Add(Out(q));
    b.Add(Out(r[1]));
    b.Add(Out(p2));
    // The outputs are written only after every check has passed, so -1 leaves both untouched.
    first.Set(a);
    second.Set(b);
    return 0;
}

} // namespace Vyx::Text::GlyphIntersections
