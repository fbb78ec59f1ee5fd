#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Devices
{
class AVertexBuffer;
class VertexBufferBuilder;
} // namespace Devices
namespace Graphics
{
class ARenderNode;

// The draw-order channel of vertices (semantic 5): merged and instanced
// geometry carries its node's draw-order depth there, as the offset
// depth - 1 that effects add to the draw context's depth.
namespace DrawOrderDepthChannel
{
// Adds depth - 1 to the channel of `count` vertices of the builder from
// `first` (nothing for depth 1). False, with nothing changed, when the
// builder's format has no channel or the range lies outside its vertices.
VYX_GRAPHICS_API bool AddDepthOffset(Devices::VertexBufferBuilder& vb, int first, int count, float depth);
// The depth a merged source's vertices stand for: 1 - d, d the channel's
// value at the source's first vertex, read under the buffer's lock; 1 when
// the source has no vertex or the buffer no channel.
VYX_GRAPHICS_API float SourceDepth(const Devices::AVertexBuffer* vb, int firstVertex, int vertexCount);
// The depth a consolidation stored on a node it merged, as the node's
// attachment "Vyx::Graphics::DrawOrderConsolidation.AttachedDZ" (plain data
// holding the float's bits): replaced when present, else added.
VYX_GRAPHICS_API void AttachDepth(ARenderNode& node, float depth);
// True with the stored depth when the node carries one.
VYX_GRAPHICS_API bool AttachedDepth(const ARenderNode& node, float& depth);
} // namespace DrawOrderDepthChannel
} // namespace Graphics
} // namespace Vyx
