#pragma once

namespace Vyx::Graphics::IntersectionEdges
{
// Interval-overlap test of two triangles (Moeller) that also answers the
// segment along which they cross. Each triangle is three points of three
// floats. Coplanar triangles never cross. True when the triangles cross; p
// and q then receive the segment's end points.
bool IntersectTriangles(const float* v0, const float* v1, const float* v2, const float* u0, const float* u1,
                        const float* u2, float* p, float* q);
} // namespace Vyx::Graphics::IntersectionEdges
