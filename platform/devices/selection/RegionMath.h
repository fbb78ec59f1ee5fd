#pragma once

#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"

// Points through a device matrix (row vectors), as the regions' tests use
// them.
namespace Vyx::Devices::RegionMath
{
// p (x, y, z, 1) times the matrix, x, y and z divided by w (left as they are
// when w is 0).
inline vec4<float> Project(const Vyx::Objects::ADevMatrix& m, const vec3<float>& p)
{
    vec4<float> r;
    r.x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
    r.y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
    r.z = p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2);
    r.w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
    if (r.w != 0.0f)
    {
        r.x /= r.w;
        r.y /= r.w;
        r.z /= r.w;
    }
    return r;
}

// p times the matrix's upper 4 x 3 part (no divide).
inline vec3<float> Affine(const Vyx::Objects::ADevMatrix& m, const vec3<float>& p)
{
    return {p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0),
            p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
            p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)};
}
} // namespace Vyx::Devices::RegionMath
