/*
 * Multiplies row vectors by a device matrix, for points, directions and projected points, in float
 * and in double. Each function writes `out` component by component while still reading `in`, so
 * the same vector passed for both would mix new values into later components.
 */
#include "primitives/nodes/TransformHelpers.h"

namespace Vyx
{
namespace Graphics
{
vec4<float>& TransformPoint4f(const Objects::ADevMatrix& m, vec4<float>& out, const vec4<float>& in)
{
    out.x = ((in.y * m.M21() + in.x * m.M11()) + in.z * m.M31()) + in.w * m.M41();
    out.y = ((in.y * m.M22() + in.x * m.M12()) + in.z * m.M32()) + in.w * m.M42();
    out.z = ((in.y * m.M23() + in.x * m.M13()) + in.z * m.M33()) + in.w * m.M43();
    out.w = ((in.y * m.M24() + in.x * m.M14()) + in.z * m.M34()) + in.w * m.M44();
    return out;
}

// The fourth row is added unscaled, as if w were 1, and the fourth column is ignored, so no
// perspective takes effect.
vec3<float>& TransformPoint3f(const Objects::ADevMatrix& m, vec3<float>& out, const vec3<float>& in)
{
    out.x = ((in.y * m.M21() + in.x * m.M11()) + in.z * m.M31()) + m.M41();
    out.y = ((in.y * m.M22() + in.x * m.M12()) + in.z * m.M32()) + m.M42();
    out.z = ((in.y * m.M23() + in.x * m.M13()) + in.z * m.M33()) + m.M43();
    return out;
}

vec4<float>& TransformProject4f(const Objects::ADevMatrix& m, vec4<float>& out, const vec4<float>& in)
{
    TransformPoint4f(m, out, in);
    // With w' = 2 the scale is 0.5, while out.w itself stays 2 for callers that need the undivided
    // value. A w' of 0 scales by 1, which avoids a division by zero.
    const float s = out.w == 0.0f ? 1.0f : 1.0f / out.w;
    out.x *= s;
    out.y *= s;
    out.z *= s;
    return out;
}

// Leaves out the fourth row, so translation has no effect: under a pure move by 5 in x, the
// direction (1,0,0) stays (1,0,0), while TransformPoint3f gives (6,0,0).
vec3<float>& TransformDirection3f(const Objects::ADevMatrix& m, vec3<float>& out, const vec3<float>& in)
{
    out.x = (in.y * m.M21() + in.x * m.M11()) + in.z * m.M31();
    out.y = (in.y * m.M22() + in.x * m.M12()) + in.z * m.M32();
    out.z = (in.y * m.M23() + in.x * m.M13()) + in.z * m.M33();
    return out;
}

vec3<double>& TransformDirection3d(const Objects::ADevMatrix& m, vec3<double>& out, const vec3<double>& in)
{
    out.x = (in.y * double(m.M21()) + in.x * double(m.M11())) + in.z * double(m.M31());
    out.y = (in.y * double(m.M22()) + in.x * double(m.M12())) + in.z * double(m.M32());
    out.z = (in.y * double(m.M23()) + in.x * double(m.M13())) + in.z * double(m.M33());
    return out;
}

vec3<double>& TransformPoint3d(const Objects::ADevMatrix& m, vec3<double>& out, const vec3<double>& in)
{
    out.x = ((in.y * double(m.M21()) + in.x * double(m.M11())) + in.z * double(m.M31())) + double(m.M41());
    out.y = ((in.y * double(m.M22()) + in.x * double(m.M12())) + in.z * double(m.M32())) + double(m.M42());
    out.z = ((in.y * double(m.M23()) + in.x * double(m.M13())) + in.z * double(m.M33())) + double(m.M43());
    return out;
}
} // namespace Graphics
} // namespace Vyx
