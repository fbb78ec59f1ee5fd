#pragma once

#include "foundation/Export.h"
#include "hiddenline/raster/HLRGeometry.h"
#include "platform/objects/math/Vector.h"

namespace Vyx
{
namespace Graphics
{
// The small geometric functions of hidden-line removal. Every step is in the
// precision its arguments give; nothing relies on fused or reordered floating
// point.
class VYX_GRAPHICS_API Mathematics
{
public:
    static bool equivalent(float a, float b, float eps) { return (a > b ? a - b : b - a) < eps; }
    static bool equivalent(double a, double b, double eps) { return (a > b ? a - b : b - a) < eps; }
    static double clamp(double value, double low, double high)
    {
        return value < low ? low : (value > high ? high : value);
    }
    // The next representable float after x towards target, by stepping its bits.
    static float nextafterf(float x, float target);
    // Solves p = a + u (c - a) + v (b - a); u and v are written only when the
    // triangle allows solving. True when p lies inside.
    static bool isPointInTriangleDefinitive(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b,
                                            const vec2<float>& c, float& u, float& v);
    static bool isPointLeftOfSegment(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b);
    // The parameter of p's projection onto the line (0 at its start, 1 at its
    // end, unclamped); 0 for a line shorter than 1e-6.
    static double projectParam(const HLR::Point& p, const HLR::ParamLine& line);
};
} // namespace Graphics
} // namespace Vyx
