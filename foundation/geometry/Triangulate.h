#pragma once

#include "foundation/Export.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "platform/objects/geometry/curves/Curve.h"

namespace Vyx::Devices
{
class ADrawContext;
class IRenderGeom;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class TraversalState;
template <class T> class ALineNode;

// Fills one closed, simple planar outline with triangles by ear clipping.
// The outline lies in the x-y plane of its points (z is carried along, never
// tested) and is given without a repeated closing point, in either winding;
// the triangles always come out counter-clockwise (x to the right, y up).
template <class T> class VYX_GRAPHICS_API Triangulate
{
public:
    using Points = Objects::ListOfPoints3D<T>;

    // Signed area of the outline in x-y by the shoelace formula: positive for
    // counter-clockwise order, 0 for an empty outline.
    static T Area(const Points& contour);

    // True when P lies inside the counter-clockwise triangle ABC or on its
    // boundary.
    static bool InsideTriangle(T Ax, T Ay, T Bx, T By, T Cx, T Cy, T Px, T Py);

    // Appends three points per triangle to `result` (a copy of outline points,
    // z included) and answers true when the whole outline was used up: n - 2
    // triangles for n points. Answers false for fewer than three points, for
    // an outline in which no ear can be found (collinear, repeated or
    // self-intersecting points) and when memory runs out; `result` then holds
    // what it held before the call.
    static bool Process(const Points& contour, Points& result);

    // A filled triangle mesh (positions only, relative to `origin`) of a closed
    // curve sampled with 16, 32 or 64 points by the context's level of detail
    // (0 to 4, 5 to 9, finer); split into parts of at most 65536 vertices when
    // it reaches the device's vertex limit. Null when the curve gives no fill;
    // a curve whose outline cannot be filled is reported as a warning and
    // drawn not at all rather than in part. The caller takes the reference.
    static Devices::IRenderGeom* Tessellate(Devices::ADrawContext& dc, Objects::Curve<T>& curve,
                                            const vec3<double>& origin);

    // Fills a curve node's closed curve and stores the mesh as the node's
    // realized item (under "BaseData", "Unstylized") at the state's level of
    // detail, or 15 for a node without levels; the node's earlier base data
    // is dropped first. A curve without a fill leaves the node as it was.
    // Defined with the curve nodes (primitives/triangulation), which it needs.
    static void Tessellate(Devices::ADrawContext& dc, TraversalState& ts, ALineNode<T>& node);

private:
    // Whether the corner at position v of the live index array V, between
    // positions u and w, is an ear that may be cut.
    static bool Snip(const Points& contour, int u, int v, int w, int n, const int* V);
};

extern template class Triangulate<float>;
extern template class Triangulate<double>;

} // namespace Vyx::Graphics
