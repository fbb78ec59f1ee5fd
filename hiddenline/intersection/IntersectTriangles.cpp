#include "hiddenline/intersection/IntersectTriangles.h"

#include <cmath>

namespace Vyx::Graphics::IntersectionEdges
{
namespace
{
inline void Sub(float* r, const float* a, const float* b)
{
    r[0] = a[0] - b[0];
    r[1] = a[1] - b[1];
    r[2] = a[2] - b[2];
}

inline void Cross(float* r, const float* a, const float* b)
{
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void Copy(float* r, const float* a)
{
    r[0] = a[0];
    r[1] = a[1];
    r[2] = a[2];
}

// Signed distances of three points from the plane (n, d), with values this
// close to the plane snapped onto it.
inline void Distances(const float* n, float d, const float* a, const float* b, const float* c, float* dist)
{
    const float* pts[3] = {a, b, c};
    for (int k = 0; k < 3; ++k)
    {
        dist[k] = Dot(n, pts[k]) + d;
        if (std::fabs(static_cast<double>(dist[k])) < 1e-6)
            dist[k] = 0.0f;
    }
}

// The interval on the crossing line of the triangle whose lone vertex (on its
// side of the other plane) is a, and its two end points.
void Interval(const float* a, const float* b, const float* c, float pa, float pb, float pc, float da, float db,
              float dc, float& i0, float& i1, float* e0, float* e1)
{
    float diff[3];
    float t = da / (da - db);
    i0 = pa + (pb - pa) * t;
    Sub(diff, b, a);
    for (int k = 0; k < 3; ++k)
        e0[k] = a[k] + diff[k] * t;
    t = da / (da - dc);
    i1 = pa + (pc - pa) * t;
    Sub(diff, c, a);
    for (int k = 0; k < 3; ++k)
        e1[k] = a[k] + diff[k] * t;
}

// False when the triangle lies in the other's plane.
bool Intervals(const float* v0, const float* v1, const float* v2, float p0, float p1, float p2, const float* d,
               float& i0, float& i1, float* e0, float* e1)
{
    if (d[0] * d[1] > 0.0f)
        Interval(v2, v0, v1, p2, p0, p1, d[2], d[0], d[1], i0, i1, e0, e1);
    else if (d[0] * d[2] > 0.0f)
        Interval(v1, v0, v2, p1, p0, p2, d[1], d[0], d[2], i0, i1, e0, e1);
    else if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
        Interval(v0, v1, v2, p0, p1, p2, d[0], d[1], d[2], i0, i1, e0, e1);
    else if (d[1] != 0.0f)
        Interval(v1, v0, v2, p1, p0, p2, d[1], d[0], d[2], i0, i1, e0, e1);
    else if (d[2] != 0.0f)
        Interval(v2, v0, v1, p2, p0, p1, d[2], d[0], d[1], i0, i1, e0, e1);
    else
        return false;
    return true;
}
} // namespace

bool IntersectTriangles(const float* v0, const float* v1, const float* v2, const float* u0, const float* u1,
                        const float* u2, float* p, float* q)
{
    float e1[3], e2[3], n1[3], n2[3];
    Sub(e1, v1, v0);
    Sub(e2, v2, v0);
    Cross(n1, e1, e2);
    const float d1 = -Dot(n1, v0);
    float du[3];
    Distances(n1, d1, u0, u1, u2, du);
    if (du[0] * du[1] > 0.0f && du[0] * du[2] > 0.0f)
        return false;

    Sub(e1, u1, u0);
    Sub(e2, u2, u0);
    Cross(n2, e1, e2);
    const float d2 = -Dot(n2, u0);
    float dv[3];
    Distances(n2, d2, v0, v1, v2, dv);
    if (dv[0] * dv[1] > 0.0f && dv[0] * dv[2] > 0.0f)
        return false;

    float dir[3];
    Cross(dir, n1, n2);
    int axis = 0;
    float largest = std::fabs(dir[0]);
    if (std::fabs(dir[1]) > largest)
    {
        largest = std::fabs(dir[1]);
        axis = 1;
    }
    if (std::fabs(dir[2]) > largest)
        axis = 2;

    float a[2], b[2], a0[3], a1[3], b0[3], b1[3];
    if (!Intervals(v0, v1, v2, v0[axis], v1[axis], v2[axis], dv, a[0], a[1], a0, a1))
        return false; // coplanar
    if (!Intervals(u0, u1, u2, u0[axis], u1[axis], u2[axis], du, b[0], b[1], b0, b1))
        return false;

    int smallestA = 0, smallestB = 0;
    if (a[0] > a[1])
    {
        float t = a[0];
        a[0] = a[1];
        a[1] = t;
        smallestA = 1;
    }
    if (b[0] > b[1])
    {
        float t = b[0];
        b[0] = b[1];
        b[1] = t;
        smallestB = 1;
    }
    if (a[1] < b[0] || b[1] < a[0])
        return false;

    // The segment runs from the later start to the earlier end; equal starts
    // take the second triangle's, equal ends the end of the triangle whose
    // start was taken.
    if (b[0] < a[0])
    {
        Copy(p, smallestA == 0 ? a0 : a1);
        if (b[1] < a[1])
            Copy(q, smallestB == 0 ? b1 : b0);
        else
            Copy(q, smallestA == 0 ? a1 : a0);
    }
    else
    {
        Copy(p, smallestB == 0 ? b0 : b1);
        if (b[1] > a[1])
            Copy(q, smallestA == 0 ? a1 : a0);
        else
            Copy(q, smallestB == 0 ? b1 : b0);
    }
    return true;
}
} // namespace Vyx::Graphics::IntersectionEdges
