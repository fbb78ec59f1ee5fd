#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
// Helpers over line geometry.
class VYX_DEVICES_API LineSupplement
{
public:
    // Joins the segments of a line list (vertexCount points of x, y, z, two per
    // segment) into polylines. Two segments join where their ends coincide in
    // the x-y projection and the direction turns there by at most breakAngle
    // degrees (in x-y); at a point where several could follow, the straightest
    // one does. The polylines' points are the segments' end points (the first
    // segment's z at a joint). False, with polylines empty, when memory is
    // short or vertexCount is negative.
    static bool JoinLineListInXYProj(const float* xyz, int vertexCount, std::vector<std::vector<vec3<float>>>& polylines,
                                     float breakAngle);
};
} // namespace Vyx::Devices
