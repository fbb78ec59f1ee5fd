#pragma once

#include <cmath>

#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Objects::CurveMath
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

template <class T> inline T Length(const vec3<T>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// The unit vector of v, or v itself when its length is 0.
template <class T> inline vec3<T> Unit(const vec3<T>& v)
{
    T len = Length(v);
    return len > T(0) ? vec3<T>{v.x / len, v.y / len, v.z / len} : v;
}
template <class T> inline T Dot(const vec3<T>& a, const vec3<T>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <class T> inline vec3<T> Cross(const vec3<T>& a, const vec3<T>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <class T> inline vec3<T> Add(const vec3<T>& a, const vec3<T>& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <class T> inline vec3<T> Sub(const vec3<T>& a, const vec3<T>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <class T> inline vec3<T> Scale(const vec3<T>& a, T s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// Two unit axes u, v of the plane of a normal, with u x v along the normal.
// The normal (0, 0, 1) gives the x and y axes. A zero normal counts as z.
template <class T> inline void PlaneAxes(const vec3<T>& normal, vec3<T>& u, vec3<T>& v)
{
    vec3<T> n = Unit(normal);
    if (Length(n) == T(0))
        n = {T(0), T(0), T(1)};
    vec3<T> a = std::fabs(n.x) < T(0.9) ? vec3<T>{T(1), T(0), T(0)} : vec3<T>{T(0), T(1), T(0)};
    u = Unit(Sub(a, Scale(n, Dot(a, n))));
    v = Cross(n, u);
}

// Writes the rows of a model matrix: the unit x, y and z axes go to x, y and
// z, and the origin stays (samples are relative to the geometry offset).
template <class T> inline void SetAxes(SharedMatrix& m, const vec3<T>& x, const vec3<T>& y, const vec3<T>& z)
{
    ADevMatrix& d = m.Matrix();
    const vec3<T>* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
    {
        d(r, 0) = float(rows[r]->x);
        d(r, 1) = float(rows[r]->y);
        d(r, 2) = float(rows[r]->z);
        d(r, 3) = 0.0f;
    }
    d(3, 0) = d(3, 1) = d(3, 2) = 0.0f;
    d(3, 3) = 1.0f;
}

} // namespace Vyx::Objects::CurveMath
