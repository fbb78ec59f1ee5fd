#pragma once

#include <vector>

#include "platform/objects/containers/Lists.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Objects
{
class ALocale;
class SharedMatrix;
} // namespace Vyx::Objects
namespace Vyx::Devices
{
class ADrawContext;
class IndexBufferBuilder;
class LineMappings;
class VertexBufferBuilder;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
// The one seam to the symbolization subsystem's thick-stroke tessellation
// (the system's style engine, Sys::StyleEngine, through IStyleEngine):
// appends the triangles, texture coordinates (through the atlas entry's
// transform) and line-mapping records of one stroke to the builders. False,
// appending nothing, when no engine is started or the entry is unknown.
bool TessellateSausage(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                       Devices::IndexBufferBuilder& indices, Devices::LineMappings& mappings,
                       const std::vector<vec3<float>>& points, Objects::SharedMatrix* world, Objects::ALocale* locale,
                       float width, bool screenSpace, int atlasEntry, bool endcaps,
                       const Objects::SegmentIndexDescList& descriptors);
} // namespace Vyx::Graphics
