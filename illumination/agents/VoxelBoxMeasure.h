#pragma once

#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/schemes/GraphicScheme.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class ConsolidationItem;

// What the voxelization agents measure: the world box of a node as the
// traversal would realize it, and its size as the median of its three
// extents (in single precision).
namespace VoxelBoxMeasure
{
// The median extent of a box (0 for an empty one).
float Measure(const Objects::SBox3& box);
// The world box of `node` realized on a clone of `state` without the
// state's world matrix and locale; a state without a render node answers
// its spatial node's box (empty without any node).
Objects::SBox3 NodeBox(Devices::ADrawContext& dc, TraversalState& state, ARenderNode* node);
// Whether a box passes the scheme's voxelization region: inside (touching)
// the region and at least the smallest object size. Without a setting
// every box passes.
bool InRegion(const Devices::VoxelConeTracingSetting* setting, const Objects::SBox3& box);
// The consolidated item that `item` is, or null.
ConsolidationItem* AsConsolidated(Devices::IRenderItem* item);
} // namespace VoxelBoxMeasure
} // namespace Graphics
} // namespace Vyx
