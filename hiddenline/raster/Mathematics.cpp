/*
 * Pure geometric helpers that keep no state: a float step on the bit pattern, a side-of-line test
 * and a projection parameter. The step takes the cases the inline nextafterf passes on.
 */
#include "hiddenline/raster/Mathematics.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vyx
{
namespace Graphics
{
float Mathematics::nextafterfSlow(float x, float target)
{
    if (std::isnan(x) || std::isnan(target))
        return x + target;
    if (x == target)
        return x;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Zero has no neighbour by counting bits, so the step goes to the smallest denormal with the
    // target's sign.
    if (x == 0.0f)
        bits = std::signbit(target) ? 0x80000001u : 0x00000001u;
    else if ((x < target) == (x > 0.0f))
        ++bits; // away from zero
    else
        --bits; // towards zero
    float next;
    std::memcpy(&next, &bits, sizeof next);
    // Stepping past the largest float lands on infinity; x + x overflows to the same infinity.
    if (std::isinf(next))
        return x + x;
    return next;
}

bool Mathematics::isPointLeftOfSegment(const vec2<float>& p, const vec2<float>& a, const vec2<float>& b)
{
    // Cross product of b - a and p - a: a = (0, 0), b = (1, 0), p = (0, 1) gives 1 + 0, so left.
    // Points on the line count as left.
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
