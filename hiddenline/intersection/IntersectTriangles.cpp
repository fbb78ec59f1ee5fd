#include "hiddenline/intersection/IntersectTriangles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Vyx::Graphics::IntersectionEdges
{
namespace
{
struct V
{
    double x, y, z;
    double operator[](int k) const { return k == 0 ? x : k == 1 ? y : z; }
};

inline V Load(const float* p) { return V{p[0], p[1], p[2]}; }
inline V operator-(const V& a, const V& b) { return V{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V operator+(const V& a, const V& b) { return V{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V operator*(const V& a, double s) { return V{a.x * s, a.y * s, a.z * s}; }
inline V Cross(const V& a, const V& b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline void Store(const V& v, float* out)
{
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

// The unit normal of a triangle; false when it has no area.
inline bool UnitNormal(const V& a, const V& b, const V& c, V& n)
{
    n = Cross(b - a, c - a);
    const double length = std::sqrt(Dot(n, n));
    if (!(length > 0.0))
        return false;
    n = n * (1.0 / length);
    return true;
}

// Real distances of three points from the plane through `origin` with unit
// normal n; those closer than the tolerance are snapped onto it. Measured
// from a vertex of the plane's triangle, so that positions far from the
// origin keep their precision.
inline void Distances(const V& n, const V& origin, const V* pts, double tolerance, double* dist)
{
    for (int k = 0; k < 3; ++k)
    {
        dist[k] = Dot(n, pts[k] - origin);
        if (std::fabs(dist[k]) < tolerance)
            dist[k] = 0.0;
    }
}

inline bool OneSide(const double* d) { return d[0] * d[1] > 0.0 && d[0] * d[2] > 0.0; }

// The interval on the crossing line of the triangle whose lone vertex (on its
// side of the other plane) is a, and its two end points.
void Interval(const V& a, const V& b, const V& c, double pa, double pb, double pc, double da, double db, double dc,
              double& i0, double& i1, V& e0, V& e1)
{
    double t = da / (da - db);
    i0 = pa + (pb - pa) * t;
    e0 = a + (b - a) * t;
    t = da / (da - dc);
    i1 = pa + (pc - pa) * t;
    e1 = a + (c - a) * t;
}

// False when the triangle lies in the other's plane.
bool Intervals(const V* v, int axis, const double* d, double& i0, double& i1, V& e0, V& e1)
{
    const double p0 = v[0][axis], p1 = v[1][axis], p2 = v[2][axis];
    if (d[0] * d[1] > 0.0)
        Interval(v[2], v[0], v[1], p2, p0, p1, d[2], d[0], d[1], i0, i1, e0, e1);
    else if (d[0] * d[2] > 0.0)
        Interval(v[1], v[0], v[2], p1, p0, p2, d[1], d[0], d[2], i0, i1, e0, e1);
    else if (d[1] * d[2] > 0.0 || d[0] != 0.0)
        Interval(v[0], v[1], v[2], p0, p1, p2, d[0], d[1], d[2], i0, i1, e0, e1);
    else if (d[1] != 0.0)
        Interval(v[1], v[0], v[2], p1, p0, p2, d[1], d[0], d[2], i0, i1, e0, e1);
    else if (d[2] != 0.0)
        Interval(v[2], v[0], v[1], p2, p0, p1, d[2], d[0], d[1], i0, i1, e0, e1);
    else
        return false;
    return true;
}

// The squared distance from p to the triangle a b c.
double DistanceSquared(const V& p, const V& a, const V& b, const V& c)
{
    // The closest point, by the region of the triangle's plane p lies over.
    const V ab = b - a, ac = c - a, ap = p - a;
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    V q = a;
    if (d1 > 0.0 || d2 > 0.0)
    {
        const V bp = p - b, cp = p - c;
        const double d3 = Dot(ab, bp), d4 = Dot(ac, bp), d5 = Dot(ab, cp), d6 = Dot(ac, cp);
        const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        if (d3 >= 0.0 && d4 <= d3)
            q = b;
        else if (d6 >= 0.0 && d5 <= d6)
            q = c;
        else if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0)
            q = a + ab * (d1 / (d1 - d3));
        else if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0)
            q = a + ac * (d2 / (d2 - d6));
        else if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0)
            q = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        else
        {
            const double sum = va + vb + vc;
            if (sum > 0.0)
                q = a + ab * (vb / sum) + ac * (vc / sum);
        }
    }
    const V d = p - q;
    return Dot(d, d);
}

// The interval-overlap test on distances snapped below `tol` (0: the plain
// test), answering the segment's ends in double.
bool CrossingSegment(const V* v, const V* u, double tol, V& p, V& q)
{
    V n1, n2;
    if (!UnitNormal(v[0], v[1], v[2], n1))
        return false;
    double du[3];
    Distances(n1, v[0], u, tol, du);
    if (OneSide(du))
        return false;
    if (!UnitNormal(u[0], u[1], u[2], n2))
        return false;
    double dv[3];
    Distances(n2, u[0], v, tol, dv);
    if (OneSide(dv))
        return false;

    const V dir = Cross(n1, n2);
    int axis = 0;
    double largest = std::fabs(dir.x);
    if (std::fabs(dir.y) > largest)
    {
        largest = std::fabs(dir.y);
        axis = 1;
    }
    if (std::fabs(dir.z) > largest)
        axis = 2;

    double a[2], b[2];
    V a0, a1, b0, b1;
    if (!Intervals(v, axis, dv, a[0], a[1], a0, a1))
        return false; // coplanar
    if (!Intervals(u, axis, du, b[0], b[1], b0, b1))
        return false;

    bool swappedA = false, swappedB = false;
    if (a[0] > a[1])
    {
        std::swap(a[0], a[1]);
        swappedA = true;
    }
    if (b[0] > b[1])
    {
        std::swap(b[0], b[1]);
        swappedB = true;
    }
    if (a[1] < b[0] || b[1] < a[0])
        return false;

    // The segment runs from the later start to the earlier end; equal starts
    // take the second triangle's, equal ends the end of the triangle whose
    // start was taken.
    if (b[0] < a[0])
    {
        p = swappedA ? a1 : a0;
        q = b[1] < a[1] ? (swappedB ? b0 : b1) : (swappedA ? a0 : a1);
    }
    else
    {
        p = swappedB ? b1 : b0;
        q = b[1] > a[1] ? (swappedA ? a0 : a1) : (swappedB ? b0 : b1);
    }
    return true;
}

// Whether both ends lie on both triangles, within `reach`.
bool OnBoth(const V* v, const V* u, const V& p, const V& q, double reach)
{
    const double r2 = reach * reach;
    for (const V* e : {&p, &q})
        if (!(DistanceSquared(*e, v[0], v[1], v[2]) <= r2) || !(DistanceSquared(*e, u[0], u[1], u[2]) <= r2))
            return false;
    return true;
}
} // namespace

bool IntersectTriangles(const float* v0, const float* v1, const float* v2, const float* u0, const float* u1,
                        const float* u2, float tolerance, float* p, float* q)
{
    const V v[3] = {Load(v0), Load(v1), Load(v2)};
    const V u[3] = {Load(u0), Load(u1), Load(u2)};
    const double tol = tolerance;
    V a, b;
    if (!CrossingSegment(v, u, tol, a, b))
        return false;
    // The snap lets a vertex nearer the other plane than the tolerance lie in
    // it, so that touching meshes meet along their common edges. It must not
    // make triangles cross that do not touch: where two triangles lie in
    // nearly one plane, snapped distances put the crossing line anywhere. A
    // segment that does not lie on both triangles (within twice the snap and
    // the double rounding of coordinates of this size) is the snap's; the
    // plain test answers instead.
    double size = 0.0;
    for (const V* t : {v, u})
        for (int k = 0; k < 3; ++k)
            size = std::max({size, std::fabs(t[k].x), std::fabs(t[k].y), std::fabs(t[k].z)});
    const double reach = 2.0 * tol + 64.0 * DBL_EPSILON * size;
    if (tol > 0.0 && !OnBoth(v, u, a, b, reach) && !(CrossingSegment(v, u, 0.0, a, b) && OnBoth(v, u, a, b, reach)))
        return false;
    Store(a, p);
    Store(b, q);
    return true;
}
} // namespace Vyx::Graphics::IntersectionEdges
