#include "hiddenline/raster/Mathematics.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vyx
{
namespace Graphics
{
float Mathematics::nextafterf(float x, float target)
{
    if (std::isnan(x) || std::isnan(target))
        return x + target;
    if (x == target)
        return x;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    if (x == 0.0f)
        bits = std::signbit(target) ? 0x80000001u : 0x00000001u;
    else if ((x < target) == (x > 0.0f))
        ++bits; // away from zero
    else
        --bits; // towards zero
    float next;
    std::memcpy(&next, &bits, sizeof next);
    if (std::isinf(next))
        return x + x;
    return next;
}

bool Mathematics::isPointInTriangleDefinitive(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b,
                                              const vec2<float>& c, float& u, float& v)
{
    const float eps = 1e-6f;
    const float bax = b.x - a.x, bay = b.y - a.y, cax = c.x - a.x, cay = c.y - a.y;
    const float pax = p.x - a.x, pay = p.y - a.y;
    if (std::fabs(bax) < eps)
    {
        if (std::fabs(cax) < eps || std::fabs(bay) < eps)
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
        if (std::fabs(det) < eps)
            return false;
        const float n1 = bax * pay;
        const float n2 = bay * pax;
        u = (n1 - n2) / det;
        const float uc = u * cax;
        v = (pax - uc) / bax;
    }
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && u + v <= 1.0f;
}

bool Mathematics::isPointLeftOfSegment(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b)
{
    const float l = (p.y - a.y) * (b.x - a.x);
    const float r = (a.y - b.y) * (p.x - a.x);
    return l + r >= 0.0f;
}

double Mathematics::projectParam(const HLR::Point& p, const HLR::ParamLine& line)
{
    const double dx = line.end.x - line.start.x, dy = line.end.y - line.start.y, dz = line.end.z - line.start.z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    const double len = std::sqrt(len2);
    if (len < static_cast<double>(1e-6f))
        return 0.0;
    const double dot = (p.x - line.start.x) * dx + (p.y - line.start.y) * dy + (p.z - line.start.z) * dz;
    return dot / len2;
}
} // namespace Graphics
} // namespace Vyx
