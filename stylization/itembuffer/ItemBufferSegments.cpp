/*
 * Decides which nodes, meshes and vertex pairs count as line segments, and in what order. The
 * functions keep no state and are used in sequence: node, then the item's mesh, then its drawing
 * positions and segment count. A changed filter here changes the segment numbers of every agent
 * that relies on it.
 */
#include "stylization/itembuffer/ItemBufferSegments.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/Formats.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics::ItemBufferSegments
{

ARenderNode* VisitedNode(TraversalState* state)
{
    if (!state || (state->CullingState() & CullState::Occluded))
        return nullptr;
    ARenderNode* node = state->RenderNode();
    return node && !node->SpatialCell() ? node : nullptr;
}

// A simple mesh is taken directly; only without one is the geometry asked for a LOD mesh, whose
// level for the state's LOD must itself yield a simple mesh.
Devices::SimpleMesh* LineMeshOf(Devices::IRenderItem* item, TraversalState& state)
{
    Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
    if (!geometry)
        return nullptr;
    auto* mesh = static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()));
    if (!mesh)
        if (auto* lod = static_cast<Devices::LODMesh*>(geometry->GetInterface(Devices::LODMesh::InterfaceID())))
            if (Devices::IRenderGeom* level = lod->MeshByLOD(float(state.LOD())))
                mesh = static_cast<Devices::SimpleMesh*>(level->GetInterface(Devices::SimpleMesh::InterfaceID()));
    if (!mesh || !mesh->VertexBuffer())
        return nullptr;
    // The mask drops other bits stored with the primitive type before the comparison.
    const int type = int(mesh->PrimitiveType()) & Objects::kPrimitiveTypeMask;
    return type == Objects::EPRIMITIVE_LINELIST ? mesh : nullptr;
}

std::vector<uint32_t> DrawOrder(const Devices::SimpleMesh& mesh)
{
    return mesh.DrawIndices();
}

// An odd last position forms no segment: 5 positions give 2.
int SegmentCount(int positions)
{
    return positions > 0 ? positions / 2 : 0;
}

LineConnectivity* InputConnectivity(ARenderNode& node, Devices::IRenderItem* item)
{
    auto* container = static_cast<LineConnectivityContainer*>(
        node.GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()));
    return container ? container->GetConnectivity(item) : nullptr;
}

} // namespace Vyx::Graphics::ItemBufferSegments
