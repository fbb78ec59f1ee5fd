#pragma once

#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"

// A double vector transformed by the foundation's row-vector device matrix:
// the float elements are widened to double and
// result[c] = ((M1c x + M2c y) + M3c z) + M4c w.

namespace Vyx
{

inline vec4<double> transform(const vec4<double>& v, const Objects::ADevMatrix& m)
{
    auto col = [&v](double a, double b, double c, double d)
    { return ((a * v.x + b * v.y) + c * v.z) + d * v.w; };
    return {col(m.M11(), m.M21(), m.M31(), m.M41()), col(m.M12(), m.M22(), m.M32(), m.M42()),
            col(m.M13(), m.M23(), m.M33(), m.M43()), col(m.M14(), m.M24(), m.M34(), m.M44())};
}

// The same, followed by the homogeneous divide: x, y and z are multiplied by
// 1/w (one reciprocal), or left as they are when w is 0; w is kept.
inline vec4<double> transformDivide(const vec4<double>& v, const Objects::ADevMatrix& m)
{
    vec4<double> r = transform(v, m);
    const double f = r.w == 0.0 ? 1.0 : 1.0 / r.w;
    r.x *= f;
    r.y *= f;
    r.z *= f;
    return r;
}

} // namespace Vyx
