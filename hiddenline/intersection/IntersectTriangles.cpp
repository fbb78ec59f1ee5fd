#include "hiddenline/intersection/IntersectTriangles.h"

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
} // namespace

bool IntersectTriangles(const float* v0, const float* v1, const float* v2, const float* u0, const float* u1,
                        const float* u2, float tolerance, float* p, float* q)
{
    const V v[3] = {Load(v0), Load(v1), Load(v2)};
    const V u[3] = {Load(u0), Load(u1), Load(u2)};
    const double tol = tolerance;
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
        const double t = a[0];
        a[0] = a[1];
        a[1] = t;
        swappedA = true;
    }
    if (b[0] > b[1])
    {
        const double t = b[0];
        b[0] = b[1];
        b[1] = t;
        swappedB = true;
    }
    if (a[1] < b[0] || b[1] < a[0])
        return false;

    // The segment runs from the later start to the earlier end; equal starts
    // take the second triangle's, equal ends the end of the triangle whose
    // start was taken.
    if (b[0] < a[0])
    {
        Store(swappedA ? a1 : a0, p);
        if (b[1] < a[1])
            Store(swappedB ? b0 : b1, q);
        else
            Store(swappedA ? a0 : a1, q);
    }
    else
    {
        Store(swappedB ? b1 : b0, p);
        if (b[1] > a[1])
            Store(swappedA ? a0 : a1, q);
        else
            Store(swappedB ? b0 : b1, q);
    }
    return true;
}
} // namespace Vyx::Graphics::IntersectionEdges
