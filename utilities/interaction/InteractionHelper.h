#pragma once

#include "foundation/Export.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/Vector.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The result of the interaction queries.
enum EIntersectionState : int
{
    eSolved = 1,              // the angle or the parameters of closest approach were written
    eParallel = 2,            // parallel to the plane without lying in it, or two parallel lines
    eDegenerate = 3,          // the line lies in the plane, or a vector of the angle is (near) zero
    eSegmentIntersects = 4,   // the segment meets the plane between its ends: point and t written
    eOutsideSegment = 5,      // the line meets the plane outside the segment; nothing written
    eDegenerateDirection = 6, // a direction of the line pair is (near) zero
};

// Mouse movement over a view turned into manipulator motion: rotation about
// an axis, translation in a plane, along an axis or parallel to the screen,
// kept in front of the near plane; and the small queries they are built
// from. Mouse positions are pixels of the draw context's viewport (x right,
// y down); points are world-space; single precision throughout. Static
// functions only; the queries leave their outputs untouched unless they
// answer eSolved or eSegmentIntersects.
class VYX_GRAPHICS_API InteractionHelper
{
public:
    InteractionHelper() = delete;

    // Below it a length, squared length, denominator or distance is zero (1e-6).
    static float EPSILON;
    // Kept by Radius; nothing reads it.
    static float RADIUS;
    // RADIUS squared: a rotation drag that starts or ends closer than RADIUS
    // pixels to the projected center is refused (1.0).
    static float SQUARE_RADIUS;
    // How far the clipping plane of ClipTranslationByNearPlane lies in front
    // of the near plane's own, away from the eye (1e-4).
    static float DELTA;

    static void Epsilon(float epsilon) { EPSILON = epsilon; }
    static void Radius(float r)
    {
        RADIUS = r;
        SQUARE_RADIUS = r * r;
    }

    // The eye ray through a pixel: its point on the near plane and one
    // beyond, on the far plane for a perspective projection.
    static void GetEyeRay(Devices::ADrawContext& dc, const vec2<float>& pixel, vec3<float>& nearPoint,
                          vec3<float>& farPoint);
    // The segment p0-p1 against the plane n · x + d = 0.
    static EIntersectionState IntersectLineAndPlane(const vec3<float>& p0, const vec3<float>& p1,
                                                    const vec3<float>& n, float d, vec3<float>& point,
                                                    float& t);
    // The same against the plane through q with normal n.
    static EIntersectionState IntersectLineAndPlane(const vec3<float>& p0, const vec3<float>& p1,
                                                    const vec3<float>& n, const vec3<float>& q,
                                                    vec3<float>& point, float& t);
    // Lines p0 + s0 d0 and p1 + s1 d1: the parameters of their closest points.
    static EIntersectionState ComputeLineLineClosestApproach(const vec3<float>& p0, const vec3<float>& d0,
                                                             const vec3<float>& p1, const vec3<float>& d1,
                                                             float& s0, float& s1);
    // Lines through a0, a1 and b0, b1: the closest points and their parameters.
    static EIntersectionState ComputeLineLineClosestApproach(const vec3<float>& a0, const vec3<float>& a1,
                                                             const vec3<float>& b0, const vec3<float>& b1,
                                                             vec3<float>& pa, float& s, vec3<float>& pb,
                                                             float& u);
    // The unsigned angle between a - b and c.
    static EIntersectionState ComputeAngleOnPlane(const vec3<float>& a, const vec3<float>& b,
                                                  const vec3<float>& c, float& angle);
    static void ComputeLineLocation(const vec3<float>& p0, const vec3<float>& p1, float t,
                                    vec3<float>& point);
    static float ComputeDistance(const vec3<float>& p, const vec3<float>& q);

    // Shortens a translation of a point so that the point stays in front of
    // the clipping plane; true when the translation was cut (a point already
    // behind it that would not move forward gets (0, 0, 0) and scale 0).
    static bool ClipTranslationByNearPlane(Devices::ADrawContext& dc, const vec3<float>& point,
                                           vec3<float>& translation, float& scale);
    // The angle that a drag from one pixel to another turns about the axis
    // through the center (positive counterclockwise by the right-hand rule).
    static bool MouseAxisRotation(Devices::ADrawContext& dc, const vec2<float>& from, const vec2<float>& to,
                                  const vec3<float>& center, const vec3<float>& axis, float& angle);
    // The translation that keeps the point under the mouse in the plane
    // through it with the given normal.
    static bool MousePlaneTranslation(Devices::ADrawContext& dc, const vec2<float>& from,
                                      const vec2<float>& to, const vec3<float>& point,
                                      const vec3<float>& normal, vec3<float>& translation);
    // The translation t × axis closest to the mouse ray, t within the range
    // (t is written before the range is checked).
    static bool MouseAxisTranslation(Devices::ADrawContext& dc, const vec2<float>& from,
                                     const vec2<float>& to, const vec3<float>& point, const vec3<float>& axis,
                                     const vec2<float>& range, vec3<float>& translation, float& t);
    // Plane translation parallel to the screen (the near plane's normal).
    static bool MousePanTranslation(Devices::ADrawContext& dc, const vec2<float>& from, const vec2<float>& to,
                                    const vec3<float>& point, vec3<float>& translation);
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
