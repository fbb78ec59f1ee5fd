#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/objects/math/Vector.h"

namespace Vyx
{
namespace Devices
{
class ISelectionRegion;
}
namespace Graphics
{
class ARenderNode;
class TraversalState;

// The steps the selection tests of primitive nodes share.
namespace SelectionSupport
{
// The draw context's region when its kind (the low 28 bits of its type) is
// `kind`, seen as that kind's interface `id`; `invalid` is set (with the
// report "Invalid selection region.") when the kind matches but the region
// does not answer to the interface.
VYX_GRAPHICS_API void* RegionOfKind(Devices::ADrawContext& dc, int kind, Objects::UString* id, bool& invalid);
// The low 28 bits of the draw context's region type, or 0 without a region.
VYX_GRAPHICS_API int RegionKind(Devices::ADrawContext& dc);
// The depth limit of a pick: 1.001, or the list's minimum distance when the
// context asks for the closest hit only and the list holds one.
VYX_GRAPHICS_API float DepthLimit(const Devices::SelectionContext& sc, Devices::ADrawContext& dc,
                                  Devices::IIntersectionList* hits);
// Makes an item record for the node (node, the state's path and world
// matrix, and the distance when `withDistance`), adds it (only the nearest
// kept when `closestOnly`), fires the context's hit callback and answers 1.
VYX_GRAPHICS_API Devices::ENodeSelectionResult AddItemHit(ARenderNode* node, Devices::ADrawContext& dc,
                                                          const Devices::SelectionContext& sc,
                                                          TraversalState& ts,
                                                          Devices::IIntersectionList* hits, bool withDistance,
                                                          float distance, bool closestOnly);
} // namespace SelectionSupport
} // namespace Graphics
} // namespace Vyx
