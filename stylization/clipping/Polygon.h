#pragma once

#include <cmath>

#include "platform/objects/geometry/ListOfPoints3D.h"

namespace Vyx::Graphics
{

// A planar polygon of float points, with the index and point comparisons the
// section decomposition works with.
class Polygon : public Objects::ListOfPoints3D<float>
{
public:
    // Two points agree when every coordinate differs by at most this.
    static constexpr double kPointTolerance = 1e-6;

    Polygon() = default;

    int LastIndex() const { return Count() - 1; }
    bool IsEmpty() const { return Count() == 0; }
    // i modulo the count, made non-negative (0 for an empty polygon).
    int Wrap(int i) const
    {
        const int n = Count();
        if (n == 0)
            return 0;
        const int r = i % n;
        return r < 0 ? r + n : r;
    }
    const vec3<float>& At(int i) const { return (*this)[Wrap(i)]; }

    // -1 when a comes first (x, then y, then z, compared exactly), 1 when b
    // does, 0 when they are equal.
    static int Compare(const vec3<float>& a, const vec3<float>& b)
    {
        if (a.x != b.x)
            return a.x < b.x ? -1 : 1;
        if (a.y != b.y)
            return a.y < b.y ? -1 : 1;
        if (a.z != b.z)
            return a.z < b.z ? -1 : 1;
        return 0;
    }
    // Whether two floats differ by at most the tolerance (the float
    // difference widened to double).
    static bool Agree(float a, float b, double tolerance = kPointTolerance)
    {
        return std::fabs(double(a - b)) <= tolerance;
    }
    static bool AgreeXY(const vec3<float>& a, const vec3<float>& b) { return Agree(a.x, b.x) && Agree(a.y, b.y); }
    static bool Agree(const vec3<float>& a, const vec3<float>& b) { return AgreeXY(a, b) && Agree(a.z, b.z); }
};

} // namespace Vyx::Graphics
