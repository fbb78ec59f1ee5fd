/*
 * Maps points of cube faces to directions and derives the view axes of a face from that same
 * mapping, so that the two agree.
 */
#include "platform/devices/textures/RasterKind.h"

namespace Vyx::Devices
{

vec3<float> CubeFaceDirection(int face, float s, float t)
{
    switch (face)
    {
    case eCubeFacePositiveX:
        return {1.0f, -t, -s};
    case eCubeFaceNegativeX:
        return {-1.0f, -t, s};
    case eCubeFacePositiveY:
        return {s, 1.0f, t};
    case eCubeFaceNegativeY:
        return {s, -1.0f, -t};
    case eCubeFacePositiveZ:
        return {s, -t, 1.0f};
    case eCubeFaceNegativeZ:
        return {-s, -t, -1.0f};
    default:
        return {0.0f, 0.0f, 0.0f};
    }
}

void CubeFaceBasis(int face, vec3<float>& forward, vec3<float>& right, vec3<float>& up)
{
    forward = CubeFaceDirection(face, 0.0f, 0.0f);
    // The middle of an edge less the centre leaves one unit axis: for positive X, (1, 0, -1) less
    // (1, 0, 0) gives right as (0, 0, -1).
    const vec3<float> r = CubeFaceDirection(face, 1.0f, 0.0f);
    const vec3<float> u = CubeFaceDirection(face, 0.0f, -1.0f);
    right = {r.x - forward.x, r.y - forward.y, r.z - forward.z};
    up = {u.x - forward.x, u.y - forward.y, u.z - forward.z};
}

} // namespace Vyx::Devices
