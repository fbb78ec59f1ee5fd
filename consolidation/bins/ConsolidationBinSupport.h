#pragma once

// Small helpers that the consolidation bin's two sources share.

#include <cstdint>

#include "consolidation/members/OccurrenceNode.h"
#include "core/CoreTypes.h"
#include "core/ExactClass.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"
#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx
{
namespace Graphics
{
namespace ConsolidationBinSupport
{
// The resource-state bit of a vertex buffer that a bin clears on buffers it
// hands to the device anew.
constexpr int kUploadedState = 0x80;
// Merged meshes up to this many vertices get 16-bit indices.
constexpr int kMax16BitVertices = 65536;

inline Devices::IConsolidateableGeom* Consolidateable(Devices::IRenderGeom* geometry)
{
    return geometry ? static_cast<Devices::IConsolidateableGeom*>(
                          geometry->GetInterface(Devices::IConsolidateableGeom::InterfaceID()))
                    : nullptr;
}

// The box a mesh of the builder's vertices would compute for itself (their
// first position field, when it holds three or four floats; empty
// otherwise), read from the builder before its vertices become a buffer, so
// that the mesh is handed its box instead of reading the buffer again.
inline Objects::Box3 PositionBox(const Devices::VertexBufferBuilder& vb)
{
    Objects::Box3 box;
    const Devices::AVertexFormat* format = vb.VertexFormat();
    const int i = format ? format->PositionElement() : -1;
    if (i < 0)
        return box;
    const Devices::VertexField& field = format->Field(i);
    if (field.type != Devices::eFieldFloat3 && field.type != Devices::eFieldFloat4)
        return box;
    const float* data = vb.Stream(field.stream);
    const size_t stride = static_cast<size_t>(vb.Stride(field.stream));
    if (!data)
        return box;
    const float* p = data + field.offset;
    // Box3::Include's tests for all three coordinates at once, as lane-wise
    // selections (a coordinate that is not a number loses both tests, as it
    // does there); the fourth lane repeats the third.
    typedef float Lanes __attribute__((vector_size(16)));
    Lanes lo = {box.mMin[0], box.mMin[1], box.mMin[2], box.mMin[2]};
    Lanes hi = {box.mMax[0], box.mMax[1], box.mMax[2], box.mMax[2]};
    for (int v = 0, n = vb.VertexCount(); v < n; ++v, p += stride)
    {
        const Lanes x = {p[0], p[1], p[2], p[2]};
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    for (int a = 0; a < 3; ++a)
    {
        box.mMin[a] = lo[a];
        box.mMax[a] = hi[a];
    }
    return box;
}

inline Objects::UString* EdgeContainerID()
{
    static Objects::UString* const id = Objects::Intern(u"EdgeContainer");
    return id;
}

inline OccurrenceNode* AsOccurrence(ARenderNode* node)
{
    // A plain geometry node, as most states' nodes are, is none: its long
    // chain of interfaces is not asked.
    if (!node || IsExactly<GeometryNode>(*node))
        return nullptr;
    return static_cast<OccurrenceNode*>(node->GetInterface(OccurrenceNode::InterfaceID()));
}

// The host's node behind a node a state visits: an occurrence node's source.
inline ARenderNode* SourceOf(ARenderNode* node)
{
    OccurrenceNode* occurrence = AsOccurrence(node);
    return occurrence ? occurrence->RenderNode() : node;
}

// The node's render item as its only realized "BaseData" item, for LOD 15.
inline void RegisterBaseData(GeometryNode& node)
{
    AttributeCache* cache = node.Attributes();
    if (!cache)
        return;
    cache->RemoveDataType(AttributeLODList::BaseDataID(), 1);
    if (Devices::IRenderItem* item = node.RenderItem())
        cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), AsRefCounted(item),
                        15, false, 1);
}

// Edges made from a merged mesh no longer fit once it changed: the node's
// edge container goes, so that its style graph builds them again.
inline void DropEdges(GeometryNode& node)
{
    if (node.Test(ItemFlag::HasStyle))
        (void)node.RemoveAttachment(EdgeContainerID());
}

// The bytes a geometry's buffers hold: on the processor, or (device) only
// those already made into device buffers.
inline uint64_t GeometryMemory(Devices::AVertexBuffer* vertices, Devices::AIndexBuffer* indices, bool device)
{
    uint64_t size = 0;
    if (vertices && (!device || vertices->IsHwBuffer()))
        size += vertices->SizeInMemory();
    if (indices && (!device || indices->Gpu().name))
        size += indices->SizeInMemory();
    return size;
}
} // namespace ConsolidationBinSupport
} // namespace Graphics
} // namespace Vyx
