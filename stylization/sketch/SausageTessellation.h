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
// (StylizationEngine::TessellateSausage<float>): appends the triangles,
// texture coordinates and line-mapping records of one stroke to the
// builders. That subsystem is not built yet, so the seam appends nothing and
// answers false.
bool TessellateSausage(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                       Devices::IndexBufferBuilder& indices, Devices::LineMappings& mappings,
                       const std::vector<vec3<float>>& points, Objects::SharedMatrix* world, Objects::ALocale* locale,
                       float width, bool screenSpace, int atlasEntry, bool endcaps,
                       const Objects::SegmentIndexDescList& descriptors);
} // namespace Vyx::Graphics
