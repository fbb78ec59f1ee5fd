/*
 * Narrows each double-precision stroke to floats and appends it to the list of its kind, until
 * Reset empties the lists for the next character.
 */
#include "text/fonts/outlines/VyxSHDraw.h"

namespace Vyx::Text
{
namespace
{
vec3<float> F(const double p[3]) { return vec3<float>{float(p[0]), float(p[1]), float(p[2])}; }
} // namespace

void VyxSHDraw::DrawLine(const double start[3], const double end[3])
{
    mLines.Add(Objects::LineSegment<float>(F(start), F(end)));
}

void VyxSHDraw::DrawCircle(const double center[3], double radius, const double normal[3])
{
    mCircles.Add(Objects::Circle<float>(F(center), float(radius), F(normal)));
}

void VyxSHDraw::DrawArc(const double a[3], const double b[3], const double c[3], double d, double, double)
{
    // Of the three trailing numbers only d is kept.
    mArcs.Add(Objects::CircleArc<float>(F(a), F(b), F(c), float(d)));
}

void VyxSHDraw::Reset()
{
    mLines.Clear();
    mCircles.Clear();
    mArcs.Clear();
}

} // namespace Vyx::Text
