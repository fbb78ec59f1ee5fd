#pragma once

namespace Vyx::Graphics::IntersectionEdges
{
// Interval-overlap test of two triangles (Moeller) that also answers the
// segment along which they cross. Each triangle is three points of three
// floats; the test runs in double precision. A vertex whose distance from
// the other triangle's plane is below `tolerance` (a length, tied to the
// model's size) counts as lying in that plane, so the answer does not depend
// on the model's scale. The snap never makes triangles cross that do not
// touch: a segment that does not lie on both triangles within the snap is
// dropped for the answer of the test without it. Coplanar and degenerate
// triangles never cross. True when the triangles cross; p and q then receive
// the segment's end points.
bool IntersectTriangles(const float* v0, const float* v1, const float* v2, const float* u0, const float* u1,
                        const float* u2, float tolerance, float* p, float* q);
} // namespace Vyx::Graphics::IntersectionEdges
