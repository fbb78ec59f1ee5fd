#pragma once

#include <cmath>

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/curves/CurveMath.h"
#include "platform/objects/math/Vector.h"

// Double-precision helpers of the surface and solid tests. The cylinder of
// the region tests stands about the z axis, centred at the origin, and is
// given by its half height and radius.
namespace Vyx::Objects::ShapeMath
{
using V = vec3<double>;

template <class T> inline V Wide(const vec3<T>& p)
{
    return {double(p.x), double(p.y), double(p.z)};
}

inline double DistanceToSegment(const V& p, const V& a, const V& b)
{
    const V ab = CurveMath::Sub(b, a), ap = CurveMath::Sub(p, a);
    const double len2 = CurveMath::Dot(ab, ab);
    double t = len2 > 0.0 ? CurveMath::Dot(ap, ab) / len2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return CurveMath::Length(CurveMath::Sub(ap, CurveMath::Scale(ab, t)));
}

// Distance from a point to a solid axis-aligned box (0 inside).
inline double DistanceToBox(const V& p, const SBox3& box)
{
    const double dx = p.x < box.mMin.x ? box.mMin.x - p.x : (p.x > box.mMax.x ? p.x - box.mMax.x : 0.0);
    const double dy = p.y < box.mMin.y ? box.mMin.y - p.y : (p.y > box.mMax.y ? p.y - box.mMax.y : 0.0);
    const double dz = p.z < box.mMin.z ? box.mMin.z - p.z : (p.z > box.mMax.z ? p.z - box.mMax.z : 0.0);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Distance from a point to the solid cylinder (0 inside).
inline double DistanceToCylinder(const V& p, double halfHeight, double radius)
{
    const double dz = std::fmax(std::fabs(p.z) - halfHeight, 0.0);
    const double dr = std::fmax(std::sqrt(p.x * p.x + p.y * p.y) - radius, 0.0);
    return std::sqrt(dz * dz + dr * dr);
}

inline bool InCylinder(const V& p, double halfHeight, double radius)
{
    return std::fabs(p.z) <= halfHeight && p.x * p.x + p.y * p.y <= radius * radius;
}

// Whether every point lies in the region (each region is convex, so a
// convex hull lies in it when its points do).
inline bool AllInBox(const V* p, int n, const SBox3& box)
{
    if (n <= 0 || box.IsEmpty())
        return false;
    for (int i = 0; i < n; ++i)
        if (!box.Contains(p[i]))
            return false;
    return true;
}
inline bool AllInCylinder(const V* p, int n, double halfHeight, double radius)
{
    if (n <= 0 || halfHeight < 0.0 || radius < 0.0)
        return false;
    for (int i = 0; i < n; ++i)
        if (!InCylinder(p[i], halfHeight, radius))
            return false;
    return true;
}
inline bool AllInSphere(const V* p, int n, const V& center, double radius)
{
    if (n <= 0)
        return false;
    for (int i = 0; i < n; ++i)
        if (CurveMath::Length(CurveMath::Sub(p[i], center)) > radius)
            return false;
    return true;
}

// Separating-axis test of two convex hulls of points over candidate axes
// (zero axes are skipped): true when no axis separates them.
inline bool HullsMeet(const V* a, int na, const V* b, int nb, const V* axes, int naxes)
{
    for (int k = 0; k < naxes; ++k)
    {
        const V& n = axes[k];
        if (CurveMath::Dot(n, n) < 1e-24)
            continue;
        double lo1 = INFINITY, hi1 = -INFINITY, lo2 = INFINITY, hi2 = -INFINITY;
        for (int i = 0; i < na; ++i)
        {
            const double d = CurveMath::Dot(a[i], n);
            lo1 = std::fmin(lo1, d);
            hi1 = std::fmax(hi1, d);
        }
        for (int i = 0; i < nb; ++i)
        {
            const double d = CurveMath::Dot(b[i], n);
            lo2 = std::fmin(lo2, d);
            hi2 = std::fmax(hi2, d);
        }
        if (hi1 < lo2 || hi2 < lo1)
            return false;
    }
    return true;
}

// Whether a convex hull of points with the given edge directions (and
// face normals) meets an axis-aligned box.
inline bool HullMeetsBox(const V* p, int n, const V* edges, int nedges, const V* normals, int nnormals,
                         const SBox3& box)
{
    if (n <= 0 || box.IsEmpty())
        return false;
    V corners[8];
    box.ToPoints(corners);
    V axes[3 + 3 + 3 * 6];
    int k = 0;
    axes[k++] = {1, 0, 0};
    axes[k++] = {0, 1, 0};
    axes[k++] = {0, 0, 1};
    for (int i = 0; i < nnormals && i < 3; ++i)
        axes[k++] = normals[i];
    for (int i = 0; i < nedges && i < 6; ++i)
        for (int j = 0; j < 3; ++j)
            axes[k++] = CurveMath::Cross(edges[i], axes[j]);
    return HullsMeet(p, n, corners, 8, axes, k);
}

// Whether a planar convex polygon meets the solid cylinder: the polygon is
// cut to the cylinder's height, and that piece, seen along z, must come
// within the radius of the axis.
inline bool PolygonMeetsCylinder(const V* p, int n, double halfHeight, double radius)
{
    if (n <= 0 || halfHeight < 0.0 || radius < 0.0)
        return false;
    V a[16], b[16];
    int na = n < 8 ? n : 8;
    for (int i = 0; i < na; ++i)
        a[i] = p[i];
    // Clip by z <= h, then by z >= -h.
    for (int side = 0; side < 2; ++side)
    {
        const double s = side == 0 ? 1.0 : -1.0;
        int nb = 0;
        for (int i = 0; i < na; ++i)
        {
            const V& c = a[i];
            const V& d = a[(i + 1) % na];
            const double dc = s * c.z - halfHeight, dd = s * d.z - halfHeight;
            if (dc <= 0.0)
                b[nb++] = c;
            if ((dc < 0.0 && dd > 0.0) || (dc > 0.0 && dd < 0.0))
            {
                const double t = dc / (dc - dd);
                b[nb++] = CurveMath::Add(c, CurveMath::Scale(CurveMath::Sub(d, c), t));
            }
        }
        na = nb;
        for (int i = 0; i < na; ++i)
            a[i] = b[i];
        if (na == 0)
            return false;
    }
    // The axis inside the projected polygon, or an edge within the radius.
    bool pos = false, neg = false;
    for (int i = 0; i < na; ++i)
    {
        const V& c = a[i];
        const V& d = a[(i + 1) % na];
        const V c2{c.x, c.y, 0.0}, d2{d.x, d.y, 0.0};
        if (DistanceToSegment(V{0, 0, 0}, c2, d2) <= radius)
            return true;
        const double cross = c.x * d.y - c.y * d.x;
        pos = pos || cross > 0.0;
        neg = neg || cross < 0.0;
    }
    return !(pos && neg) && na >= 3;
}

// The interval of t where a·t² + b·t + c <= 0 within [lo, hi]; false when
// there is none. A set of two pieces is given as its hull.
inline bool QuadraticInterval(double a, double b, double c, double lo, double hi, double& t0, double& t1)
{
    if (lo > hi)
        return false;
    const double scale = std::fabs(a) + std::fabs(b) + std::fabs(c);
    if (std::fabs(a) <= 1e-14 * scale)
    {
        if (std::fabs(b) <= 1e-14 * scale)
        {
            if (c > 0.0)
                return false;
            t0 = lo;
            t1 = hi;
            return true;
        }
        const double r = -c / b;
        if (b > 0.0)
            hi = std::fmin(hi, r);
        else
            lo = std::fmax(lo, r);
        t0 = lo;
        t1 = hi;
        return lo <= hi;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
    {
        if (a > 0.0)
            return false;
        t0 = lo;
        t1 = hi;
        return true;
    }
    const double sq = std::sqrt(disc);
    const double q = b < 0.0 ? -0.5 * (b - sq) : -0.5 * (b + sq);
    double r0 = q / a, r1 = q != 0.0 ? c / q : r0;
    if (r0 > r1)
    {
        const double tmp = r0;
        r0 = r1;
        r1 = tmp;
    }
    if (a > 0.0)
    {
        t0 = std::fmax(lo, r0);
        t1 = std::fmin(hi, r1);
        return t0 <= t1;
    }
    // Outside the roots: the pieces below r0 and above r1.
    bool any = false;
    double s0 = INFINITY, s1 = -INFINITY;
    if (lo <= r0)
    {
        s0 = lo;
        s1 = std::fmin(hi, r0);
        any = true;
    }
    if (hi >= r1)
    {
        s0 = std::fmin(s0, std::fmax(lo, r1));
        s1 = hi;
        any = true;
    }
    t0 = s0;
    t1 = s1;
    return any && t0 <= t1;
}

// The ray's interval through the slab lo <= o + t·d <= hi of one coordinate.
inline bool Slab(double o, double d, double lo, double hi, double& t0, double& t1)
{
    if (d == 0.0)
        return o >= lo && o <= hi;
    double a = (lo - o) / d, b = (hi - o) / d;
    if (a > b)
    {
        const double tmp = a;
        a = b;
        b = tmp;
    }
    t0 = std::fmax(t0, a);
    t1 = std::fmin(t1, b);
    return t0 <= t1;
}

} // namespace Vyx::Objects::ShapeMath
