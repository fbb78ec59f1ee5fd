#pragma once

#include <cstdint>
#include <cstring>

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
    static float nextafterf(float x, float target)
    {
        // The common case inline: finite, non-zero, different from the target.
        if (x != target && x != 0.0f && x - x == 0.0f && target == target)
        {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            bits = ((x < target) == (x > 0.0f)) ? bits + 1 : bits - 1;
            float next;
            std::memcpy(&next, &bits, sizeof next);
            if (next - next == 0.0f)
                return next;
        }
        return nextafterfSlow(x, target);
    }
    // Solves p = a + u (c - a) + v (b - a); u and v are written only when the
    // triangle allows solving. True when p lies inside.
    static bool isPointInTriangleDefinitive(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b,
                                            const vec2<float>& c, float& u, float& v)
    {
        const float eps = 1e-6f;
        const float bax = b.x - a.x, bay = b.y - a.y, cax = c.x - a.x, cay = c.y - a.y;
        const float pax = p.x - a.x, pay = p.y - a.y;
        if ((bax < 0.0f ? -bax : bax) < eps)
        {
            if ((cax < 0.0f ? -cax : cax) < eps || (bay < 0.0f ? -bay : bay) < eps)
                return false;
            u = pax / cax;
            const float uc = u * cay;
            v = (pay - uc) / bay;
        }
        else
        {
            const float l = cay * bax;
            const float r = cax * bay;
            const float det = l - r;
            if ((det < 0.0f ? -det : det) < eps)
                return false;
            const float n1 = bax * pay;
            const float n2 = bay * pax;
            u = (n1 - n2) / det;
            const float uc = u * cax;
            v = (pax - uc) / bax;
        }
        return u >= 0.0f && u <= 1.0f && v >= 0.0f && u + v <= 1.0f;
    }
    static bool isPointLeftOfSegment(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b);
    // The parameter of p's projection onto the line (0 at its start, 1 at its
    // end, unclamped); 0 for a line shorter than 1e-6.
    static double projectParam(const HLR::Point& p, const HLR::ParamLine& line);

private:
    static float nextafterfSlow(float x, float target);
};
} // namespace Graphics
} // namespace Vyx
