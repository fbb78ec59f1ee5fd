#pragma once

#include <vector>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/geometry/points/PointArray.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"

namespace Vyx
{
namespace Devices
{
class AIndexBuffer;
class AVertexBuffer;
class ISelectionRegion;
class ISelectionRegion2D;
class ListOfRenderables;
} // namespace Devices
namespace Graphics
{
class APrimitiveNode;
class ARenderNode;
class PointStyle;
class TraversalState;

// What the point node and the point-array node share: the style
// attachment, the marker builder, local positions and hit points.
namespace PointSupport
{
// The node's "Vyx.Graphics.PointStyle" attachment, or null.
VYX_GRAPHICS_API PointStyle* StyleOf(const ARenderNode& node);
// Replaces, adds or (with null) removes the attachment; nothing when the
// style is the one held. No node flag changes.
VYX_GRAPHICS_API void SetStyle(ARenderNode& node, PointStyle* style);

// The points less the origin, per coordinate in double, rounded to float:
// three floats per point, in array order.
template <class T>
std::vector<float> LocalPositions(const Objects::PointArray<T>& points, const vec3<double>& origin);

// Appends the render items of the style's markers at the points (relative
// to the origin), made on the draw context's device: style 0 one point
// list; style 1 a line list of one circle per point, then a point list of
// the centres; any other style nothing.
template <class T>
void BuildMarkers(Devices::ADrawContext& dc, const PointStyle& style, const Objects::PointArray<T>& points,
                  Devices::ListOfRenderables& items, const vec3<double>& origin);

// Appends a new item drawing a SimpleMesh of the buffers (nothing without
// a vertex buffer).
VYX_GRAPHICS_API void AddMeshItem(Devices::ListOfRenderables& items, Objects::EPrimitiveType type,
                                  Devices::AVertexBuffer* vb, Devices::AIndexBuffer* ib);

// Gives each item the effect and the matrix and stores it at level 15
// under ("BaseData", "Unstylized").
VYX_GRAPHICS_API void StoreItems(APrimitiveNode& node, Devices::ListOfRenderables& items,
                                 Devices::EffectInstance* effect, Objects::SharedMatrix* matrix);

// The hit point the selection context asks for: q carried into the region's
// frame when the context's hit-point mode is above 1 (projected when its
// projective bit is set), else q unchanged.
VYX_GRAPHICS_API vec3<float> CarryHitPoint(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                           TraversalState& ts, const vec3<float>& q);
// q carried by a matrix, projected when the context's projective bit is set.
VYX_GRAPHICS_API vec3<float> CarryByMatrix(const Devices::SelectionContext& sc,
                                           const Objects::SharedMatrix& m, const vec3<float>& q);
// The context's hit-point mode (the low 4 bits of its hit-point word).
inline int HitPointMode(const Devices::SelectionContext& sc)
{
    return sc.intersectionPoint & 0xF;
}

// The region as a screen region, or null (also for no region).
VYX_GRAPHICS_API Devices::ISelectionRegion2D* ScreenRegion(Devices::ISelectionRegion* region);
// The traversal state's world matrix (the identity without one).
VYX_GRAPHICS_API Objects::ADevMatrix WorldDeviceMatrix(const TraversalState& ts);

// The report of an unknown selection level or mode.
VYX_GRAPHICS_API void ReportInvalidSelectionType();
} // namespace PointSupport
} // namespace Graphics
} // namespace Vyx
