#pragma once

#include "serialization/core/SerializerCache.h"

namespace Vyx
{
namespace Serialization
{

// Registers the 78 prototypes of the geometry serializers with the factory:
// the node serializers under their nodes' class ids, then the math
// serializers under their math types' ids, float before double each time.
VYX_GRAPHICS_API void RegisterGeometrySerializers(SerializerFactory& factory);

} // namespace Serialization
} // namespace Vyx
