#pragma once

#include "foundation/Export.h"
#include "platform/objects/geometry/curves/BezierCurve.h"
#include "platform/objects/geometry/curves/LineSegment.h"

namespace Vyx::Text::GlyphIntersections
{

// The intersection of [a0, a1] and [b0, b1]: 0 disjoint; 1 when they meet
// in one value (or overlap by less than 1e-6), in lo; else 2, in lo and hi.
VYX_GRAPHICS_API int IntervalOverlap(float a0, float a1, float b0, float b1, float& lo, float& hi);

// Parameters where the lines p0 + s d0 and p1 + t d1 meet; false when they
// are parallel.
VYX_GRAPHICS_API bool LineLineParameters(const vec3<float>& p0, const vec3<float>& d0, const vec3<float>& p1,
                                         const vec3<float>& d1, float& s, float& t);

// Points two segments share (0, 1 or 2; two when they overlap collinearly).
VYX_GRAPHICS_API int IntersectSegments(const Objects::LineSegment<float>& a, const Objects::LineSegment<float>& b,
                                       vec3<float> points[2]);

// Points a segment shares with a quadratic curve, with their curve
// parameters, in root order.
VYX_GRAPHICS_API int IntersectSegmentQuadratic(const Objects::LineSegment<float>& segment,
                                               const Objects::BezierCurve<float>& curve, vec3<float> points[2],
                                               float parameters[2]);

// Splits a quadratic curve where the line from its control point to its
// chord's midpoint meets it: 0 with the two halves, or -1 for a degenerate
// curve.
VYX_GRAPHICS_API int SplitQuadratic(const Objects::BezierCurve<float>& curve, Objects::BezierCurve<float>& first,
                                    Objects::BezierCurve<float>& second);

} // namespace Vyx::Text::GlyphIntersections
