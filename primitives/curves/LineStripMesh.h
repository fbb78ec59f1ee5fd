#pragma once

#include "foundation/Export.h"
#include "platform/objects/geometry/ListOfPoints3D.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class SimpleMesh;
} // namespace Devices
namespace Graphics
{
// A line strip through the points, positions only, on the draw context's
// device (no index buffer, the box computed by the mesh); null for fewer
// than two points. Each mesh counts in the line-mesh statistics.
template <class T>
VYX_GRAPHICS_API Devices::SimpleMesh* BuildLineStripMesh(Devices::ADrawContext& dc,
                                                         const Objects::ListOfPoints3D<T>& points);
} // namespace Graphics
} // namespace Vyx
