#pragma once

#include <cstdint>
#include <vector>

namespace Vyx::Devices
{
class IRenderItem;
class SimpleMesh;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class ARenderNode;
class LineConnectivity;
class TraversalState;

// The one rule by which the line-buffer and item-buffer agents meet
// segments, so that both number them alike (and as the line-id agent that
// colours the id image does): the simple line-list mesh of an item (a LOD
// mesh's level for the state's LOD), its segment k joining the drawing
// positions 2k and 2k + 1, through the index buffer. Line strips are not
// numbered by either.
namespace ItemBufferSegments
{
// The visited node, or null for an occluded state, a state without a node
// or a spatial cell.
ARenderNode* VisitedNode(TraversalState* state);
// The line-list simple mesh of an item, or null.
Devices::SimpleMesh* LineMeshOf(Devices::IRenderItem* item, TraversalState& state);
// The vertex of every drawing position (the indices, or 0 .. n - 1). A
// position naming no vertex keeps its place, so that numbering stays
// aligned; its point is read as the origin.
std::vector<uint32_t> DrawOrder(const Devices::SimpleMesh& mesh);
// The number of segments of a line list with `positions` drawing positions.
int SegmentCount(int positions);
// The connectivity the node's container keeps for the item, or null.
LineConnectivity* InputConnectivity(ARenderNode& node, Devices::IRenderItem* item);
} // namespace ItemBufferSegments

} // namespace Vyx::Graphics
