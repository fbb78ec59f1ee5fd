/*
 * Turns a mouse drag, given as two viewport pixels, into a rotation angle or a translation in
 * world space. Rotation sends a ray through both pixels onto the plane across the axis and
 * measures the angle between the hits. Translation instead projects the anchor point to a pixel,
 * shifts that pixel by the drag and meets the ray through it with a plane or an axis, after which
 * the result is cut so that the point does not pass the clipping plane. The tolerances are shared,
 * changeable statics, so altering one affects later calls from everywhere.
 */
#include "utilities/interaction/InteractionHelper.h"

#include <cmath>

#include "platform/devices/drawing/TransformHelper.h"
#include "platform/objects/math/ADevMatrix.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
float InteractionHelper::EPSILON = 1e-6f;
float InteractionHelper::RADIUS = 1.0f;
// Must stay the square of RADIUS. The Radius setter updates both, whereas a direct write to either
// one leaves them out of step.
float InteractionHelper::SQUARE_RADIUS = 1.0f;
float InteractionHelper::DELTA = 1e-4f;

namespace
{
float Dot(const vec3<float>& a, const vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

vec3<float> Cross(const vec3<float>& a, const vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The row vector p times the full matrix; the first three components.
vec3<float> Transform(const Objects::ADevMatrix& m, const vec4<float>& p)
{
    vec3<float> out;
    // Row 3 holds the translation and counts in proportion to p.w, so a point needs w = 1. There
    // is no division by a resulting w, which suits affine matrices such as an inverted view
    // matrix.
    for (int c = 0; c < 3; ++c)
        out[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + p.w * m(3, c);
    return out;
}

bool IsOrthographic(const Objects::ADevMatrix& p)
{
    // With these three entries zero, the resulting w does not depend on the position, so there is
    // no perspective divide.
    return p.M14() == 0.0f && p.M24() == 0.0f && p.M34() == 0.0f;
}

// Whether s / q lies within [0, 1], tested without dividing.
bool WithinSegment(float s, float q)
{
    // A negative q reverses both comparisons: s = -2 and q = -4 stand for 0.5 and pass. Callers
    // reject a q near zero first, since they divide by it afterwards.
    return q > 0.0f ? (s >= 0.0f && s <= q) : (s <= 0.0f && s >= q);
}

vec3<float> NearNormal(const Devices::ADrawContext& dc)
{
    // Entry 4 serves as the near plane: xyz is its normal, pointing to the side that
    // ClipTranslationByNearPlane treats as in front, and w its offset.
    const vec4<float>& plane = dc.ViewPlanes()[4];
    return {plane.x, plane.y, plane.z};
}

// Where the eye ray through a pixel meets the plane through a point with a
// normal, between the ray's near and far points; false when it does not.
bool RayOnPlane(Devices::ADrawContext& dc, const vec2<float>& pixel, const vec3<float>& planePoint,
                const vec3<float>& normal, vec3<float>& hit)
{
    vec3<float> n0, f0;
    InteractionHelper::GetEyeRay(dc, pixel, n0, f0);
    const vec3<float> e = f0 - n0;
    const float q = Dot(normal, e);
    // Putting n0 + e * t into the plane equation gives t = s / q. A ray almost parallel to the
    // plane has q near zero and is refused before the division; as q grows with the length of the
    // normal, so does the effective tolerance.
    const float s = Dot(normal, planePoint) - Dot(normal, n0);
    if (std::fabs(q) < InteractionHelper::EPSILON || !WithinSegment(s, q))
        return false;
    hit = n0 + e * (s / q);
    return true;
}
} // namespace

void InteractionHelper::GetEyeRay(Devices::ADrawContext& dc, const vec2<float>& pixel, vec3<float>& nearPoint,
                                  vec3<float>& farPoint)
{
    const vec2<int> size = dc.ViewportSize();
    // Without a viewport every pixel is taken as the center.
    const float x = size.x > 0 ? 2.0f * pixel.x / static_cast<float>(size.x) - 1.0f : 0.0f;
    // Pixel y grows downward and clip-space y upward, hence the reversed sign: in a viewport 600
    // high, pixel 150 gives 1 - 300 / 600 = 0.5.
    const float y = size.y > 0 ? 1.0f - 2.0f * pixel.y / static_cast<float>(size.y) : 0.0f;
    const Objects::ADevMatrix& p = dc.Projection();
    // The view-space z at which the projected depth is 0, from z * M33 + M43 = 0.
    const float n = -p.M43() / p.M33();
    vec4<float> nv, fv;
    if (IsOrthographic(p))
    {
        // Depth rises by M33 per unit of z, so its reciprocal is the z distance from depth 0 to
        // depth 1.
        const float k = 1.0f / p.M33();
        nv = {x / p.M11(), y / p.M22(), n, 1.0f};
        fv = {nv.x, nv.y, n + k, 1.0f};
    }
    else
    {
        // The z distance from depth 0 to depth 1 when w equals view-space z. With M33 = 1.25 and n
        // = 1, depth 1 lies at 1.25 / 0.25 = 5, so k is 4.
        const float k = p.M33() * n / (p.M33() - 1.0f) - n;
        nv = {x * n / p.M11(), y * n / p.M22(), n, 1.0f};
        vec3<float> dir{nv.x, nv.y, nv.z};
        const float len = std::sqrt(Dot(dir, dir));
        if (len > 0.0f)
            dir = dir / len;
        fv = {nv.x + dir.x * k, nv.y + dir.y * k, nv.z + dir.z * k, 1.0f};
    }
    Objects::ADevMatrix inverse;
    // Both points were built in view space; the inverted view matrix takes them back to the space
    // of the scene points they are compared with.
    inverse.SetInverse(dc.ViewLocaleMatrix());
    nearPoint = Transform(inverse, nv);
    farPoint = Transform(inverse, fv);
}

EIntersectionState InteractionHelper::IntersectLineAndPlane(const vec3<float>& p0, const vec3<float>& p1,
                                                            const vec3<float>& n, float d, vec3<float>& point,
                                                            float& t)
{
    const vec3<float> e = p1 - p0;
    // s is the plane equation at p0 and q its change from p0 to p1, so it reaches zero at t = -s /
    // q. From z = 2 to z = -2 against the plane z = 0, s = 2 and q = -4 give t = 0.5.
    const float s = Dot(n, p0) + d;
    const float q = Dot(n, e);
    if (std::fabs(q) < EPSILON)
        return std::fabs(s) < EPSILON ? eDegenerate : eParallel;
    if (!WithinSegment(-s, q))
        return eOutsideSegment;
    t = -s / q;
    point = p0 + e * t;
    return eSegmentIntersects;
}

EIntersectionState InteractionHelper::IntersectLineAndPlane(const vec3<float>& p0, const vec3<float>& p1,
                                                            const vec3<float>& n, const vec3<float>& q,
                                                            vec3<float>& point, float& t)
{
    // A plane through q satisfies n · q + d = 0, which fixes d.
    return IntersectLineAndPlane(p0, p1, n, -Dot(n, q), point, t);
}

EIntersectionState InteractionHelper::ComputeLineLineClosestApproach(const vec3<float>& p0,
                                                                     const vec3<float>& d0,
                                                                     const vec3<float>& p1,
                                                                     const vec3<float>& d1, float& s0,
                                                                     float& s1)
{
    const float a = Dot(d0, d0), e = Dot(d1, d1);
    if (a < EPSILON || e < EPSILON)
        return eDegenerateDirection;
    const float b = Dot(d0, d1);
    // Equals a * e times the squared sine of the angle between the directions, so it vanishes for
    // parallel lines. The threshold is absolute: short directions are reported as parallel at
    // wider angles than long ones.
    const float det = a * e - b * b;
    if (det < EPSILON)
        return eParallel;
    const vec3<float> r = p0 - p1;
    const float c = Dot(d0, r), f = Dot(d1, r);
    const float inverse = 1.0f / det;
    // The parameters count in lengths of d0 and d1 and are not limited to [0, 1]. For the x axis
    // and a line through (2, 3, 0) along y, c = -2 and f = -3 give s0 = 2 and s1 = -3, both
    // meaning (2, 0, 0).
    s0 = (b * f - c * e) * inverse;
    s1 = (a * f - b * c) * inverse;
    return eSolved;
}

EIntersectionState InteractionHelper::ComputeLineLineClosestApproach(const vec3<float>& a0,
                                                                     const vec3<float>& a1,
                                                                     const vec3<float>& b0,
                                                                     const vec3<float>& b1, vec3<float>& pa,
                                                                     float& s, vec3<float>& pb, float& u)
{
    const vec3<float> da = a1 - a0, db = b1 - b0;
    // Passing the differences of the end points as directions makes s and u run from 0 at the
    // first point to 1 at the second; values outside that range lie on the extended lines.
    const EIntersectionState state = ComputeLineLineClosestApproach(a0, da, b0, db, s, u);
    if (state == eSolved)
    {
        pa = a0 + da * s;
        pb = b0 + db * u;
    }
    return state;
}

EIntersectionState InteractionHelper::ComputeAngleOnPlane(const vec3<float>& a, const vec3<float>& b,
                                                          const vec3<float>& c, float& angle)
{
    // c is already a direction, whereas a and b are points.
    vec3<float> u = a - b, v = c;
    const float uu = Dot(u, u), vv = Dot(v, v);
    if (uu < EPSILON || vv < EPSILON)
        return eDegenerate;
    u = u / std::sqrt(uu);
    v = v / std::sqrt(vv);
    const float k = Dot(u, v);
    // Rounding can push the cosine of two unit vectors slightly past 1 or -1, where acos would
    // return NaN, so the ends are answered directly.
    angle = k <= -1.0f ? 3.1415927f : (k >= 1.0f ? 0.0f : std::acos(k));
    return eSolved;
}

void InteractionHelper::ComputeLineLocation(const vec3<float>& p0, const vec3<float>& p1, float t,
                                            vec3<float>& point)
{
    // t is not clamped, so values outside [0, 1] extrapolate beyond the two points.
    for (int i = 0; i < 3; ++i)
        point[i] = (1.0f - t) * p0[i] + t * p1[i];
}

float InteractionHelper::ComputeDistance(const vec3<float>& p, const vec3<float>& q)
{
    const vec3<float> d = p - q;
    return std::sqrt(Dot(d, d));
}

bool InteractionHelper::ClipTranslationByNearPlane(Devices::ADrawContext& dc, const vec3<float>& point,
                                                   vec3<float>& translation, float& scale)
{
    const vec3<float> n = NearNormal(dc);
    // A perspective view is clipped at a plane through the eye position, an orthographic one at
    // the stored plane.
    float offset = IsOrthographic(dc.Projection()) ? dc.ViewPlanes()[4].w : -Dot(n, dc.ViewPosition());
    // Lowering the offset moves the plane along its normal, so a clipped point stops DELTA short
    // when the normal has unit length.
    offset -= DELTA;
    const float s = Dot(n, point) + offset;
    const float m = Dot(n, translation);
    if (s < EPSILON)
    {
        // A point already behind may still move forward, even if it does not reach the front. Here
        // and at the last return scale is not written, so callers set it to 1 beforehand.
        if (m >= EPSILON)
            return false;
        scale = 0.0f;
        translation = {0.0f, 0.0f, 0.0f};
        return true;
    }
    if (m < -EPSILON && m < -s)
    {
        // Cuts the movement so that it ends on the plane: s = 2 and m = -8 give 0.25, leaving a
        // movement of -2 along the normal.
        scale = -s / m;
        translation = translation * scale;
        return true;
    }
    return false;
}

bool InteractionHelper::MouseAxisRotation(Devices::ADrawContext& dc, const vec2<float>& from,
                                          const vec2<float>& to, const vec3<float>& center,
                                          const vec3<float>& axis, float& angle)
{
    // The leading ::Vyx is needed because plain Utilities would resolve to the enclosing
    // Graphics::Utilities.
    const vec2<float> c = ::Vyx::Utilities::TransformHelper::WorldToTarget(dc, center);
    // A drag that starts or ends on the projected center has no direction.
    const vec2<float> a = from - c, b = to - c;
    if (a.x * a.x + a.y * a.y < SQUARE_RADIUS || b.x * b.x + b.y * b.y < SQUARE_RADIUS)
        return false;
    vec3<float> p1, p2;
    if (!RayOnPlane(dc, from, center, axis, p1) || !RayOnPlane(dc, to, center, axis, p2))
        return false;
    float turned = 0.0f;
    if (ComputeAngleOnPlane(p2, center, p1 - center, turned) != eSolved)
        return false;
    // ComputeAngleOnPlane gives no sign, so the cross product supplies it: from +x to +y about +z
    // it points along the axis and the angle stays positive. The result lies within half a turn
    // either way, so a longer drag reads as the shorter way round.
    if (Dot(Cross(p1 - center, p2 - center), axis) < 0.0f)
        turned = -turned;
    angle = turned;
    return true;
}

bool InteractionHelper::MousePlaneTranslation(Devices::ADrawContext& dc, const vec2<float>& from,
                                              const vec2<float>& to, const vec3<float>& point,
                                              const vec3<float>& normal, vec3<float>& translation)
{
    // Moving the point's own pixel by the drag keeps the offset at which it was grabbed: a point
    // at (100, 100) dragged from (103, 98) to (113, 98) aims for (110, 100), with no jump at the
    // start.
    const vec2<float> target = ::Vyx::Utilities::TransformHelper::WorldToTarget(dc, point) - from + to;
    vec3<float> hit;
    if (!RayOnPlane(dc, target, point, normal, hit))
        return false;
    translation = hit - point;
    float scale = 1.0f;
    // The cut is applied to translation in place, and a shortened movement still counts as
    // success.
    ClipTranslationByNearPlane(dc, point, translation, scale);
    return true;
}

bool InteractionHelper::MouseAxisTranslation(Devices::ADrawContext& dc, const vec2<float>& from,
                                             const vec2<float>& to, const vec3<float>& point,
                                             const vec3<float>& axis, const vec2<float>& range,
                                             vec3<float>& translation, float& t)
{
    const vec2<float> target = ::Vyx::Utilities::TransformHelper::WorldToTarget(dc, point) - from + to;
    vec3<float> n0, f0;
    GetEyeRay(dc, target, n0, f0);
    float s0 = 0.0f, s1 = 0.0f;
    // The ray is treated as an endless line, as s0 is not checked. An axis pointing almost along
    // the ray gives no stable answer and is refused.
    if (ComputeLineLineClosestApproach(n0, f0 - n0, point, axis, s0, s1) != eSolved)
        return false;
    t = s1;
    if (t < range.x || t > range.y)
        return false;
    translation = axis * t;
    float scale = 1.0f;
    // Scaling t along with the translation keeps translation equal to axis * t after a cut.
    if (ClipTranslationByNearPlane(dc, point, translation, scale))
        t *= scale;
    return true;
}

bool InteractionHelper::MousePanTranslation(Devices::ADrawContext& dc, const vec2<float>& from,
                                            const vec2<float>& to, const vec3<float>& point,
                                            vec3<float>& translation)
{
    return MousePlaneTranslation(dc, from, to, point, NearNormal(dc), translation);
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
