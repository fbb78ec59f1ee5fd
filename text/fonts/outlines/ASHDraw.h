#pragma once

#include "foundation/Export.h"

namespace Vyx::Text
{

// Where a shape-font device draws a character's pen strokes: lines, full
// circles and circular arcs, in double precision.
class VYX_GRAPHICS_API ASHDraw
{
public:
    virtual ~ASHDraw() = default;
    virtual void DrawLine(const double start[3], const double end[3]) = 0;
    virtual void DrawCircle(const double center[3], double radius, const double normal[3]) = 0;
    // An arc as the foundation's arc constructor takes it: centre, start
    // point, normal, then the angle (and two further numbers it ignores).
    virtual void DrawArc(const double a[3], const double b[3], const double c[3], double d, double e, double f) = 0;
};

} // namespace Vyx::Text
