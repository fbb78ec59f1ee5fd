/*
 * Writes draw-order depths into what a LOD-consolidated world produces. The base world does the
 * merging; the overrides here then attach a depth to a resolved node or add a depth offset to the
 * vertices or records just written. With a traversal state the depth comes from DepthOf, which may
 * search the records of the draw-order world, so that world has to be set before consolidation for
 * the search to take place. Without a state it is read back from the source geometry by
 * SourceDepth.
 */
#include "consolidation/draworder/DrawOrderLODConsolidation.h"

#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/occurrences/AOccurrenceNode.h"
#include "consolidation/world/ConsolidationSource.h"
#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderDepthChannel.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"

namespace Vyx
{
namespace Graphics
{
// The base receives a key made by NewKey, so the caller keeps its own; a null key is passed on as
// null.
DrawOrderLODConsolidation::DrawOrderLODConsolidation(BaseBucketKey* key)
    : LODConsolidatedWorld(key ? key->NewKey() : nullptr)
{
}

Objects::UString* DrawOrderLODConsolidation::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx::Graphics::DrawOrderLODConsolidation");
    return id;
}

void* DrawOrderLODConsolidation::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return LODConsolidatedWorld::GetInterface(id);
}

Objects::UString* DrawOrderLODConsolidation::ClassName()
{
    return InterfaceID();
}

// The first hit wins, from the most specific source to the most general: the active draw-order
// state, the node's own record, the occurrence's source node and path, the state's path, and last
// the general answer of the traversal state.
float DrawOrderLODConsolidation::DepthOf(TraversalState* state) const
{
    if (!state)
        return 1.0f;
    auto* client = static_cast<DrawOrderWorldTraversalState*>(
        state->ClientState(DrawOrderWorldTraversalState::InterfaceID()));
    // An inactive state, or one flagged as having no own depth, is passed over, and the lookup
    // goes on through the world's records.
    if (client && client->IsActive() && !(client->Flags() & DrawOrderTraversalFlag::NoOwnDepth))
        return client->Z();
    ARenderNode* node = state->RenderNode();
    if (mDrawOrderWorld && node)
    {
        if (NodeAttachment* record = mDrawOrderWorld->Record(node))
            return record->Z();
        // An occurrence stands at the depth of the nearest node on its path
        // that the draw-order world holds.
        if (auto* occurrence = static_cast<Occurrences::AOccurrenceNode*>(
                node->GetInterface(Occurrences::AOccurrenceNode::InterfaceID())))
        {
            // The occurrence's source node is tried before its path, which is walked from the
            // innermost level outwards. With records on both the parent and the grandparent level,
            // the parent's depth is returned.
            if (ARenderNode* source = occurrence->RenderNode())
                if (NodeAttachment* record = mDrawOrderWorld->Record(source))
                    return record->Z();
            for (Occurrence* level = occurrence->Path(); level; level = level->Parent())
                if (ARenderNode* above = level->RenderNode())
                    if (NodeAttachment* record = mDrawOrderWorld->Record(above))
                        return record->Z();
        }
        // Also reached by an occurrence whose source node and own path have no record; the state's
        // path is the last place searched for one.
        for (Occurrence* level = state->Path(); level; level = level->Parent())
            if (ARenderNode* above = level->RenderNode())
                if (NodeAttachment* record = mDrawOrderWorld->Record(above))
                    return record->Z();
    }
    return DrawOrderWorldTraversalState::DepthOf(state);
}

bool DrawOrderLODConsolidation::UpdateResolvedNode(GeometryNode* node, TraversalState* state, BaseBucketKey*,
                                                   Devices::IRenderItem*)
{
    if (node)
        DrawOrderDepthChannel::AttachDepth(*node, DepthOf(state));
    return true;
}

void DrawOrderLODConsolidation::UpdateInstancingMesh(TraversalState* state, Devices::EffectInstance*,
                                                     Devices::VertexBufferBuilder& builder, int first,
                                                     int count)
{
    DrawOrderDepthChannel::AddDepthOffset(builder, first, count, DepthOf(state));
}

bool DrawOrderLODConsolidation::AddToConsolidationMesh(Devices::IConsolidateableGeom* geometry,
                                                       TraversalState* state, Objects::ADevMatrix* matrix,
                                                       Devices::IndexBufferBuilder& ib,
                                                       Devices::VertexBufferBuilder& vb, bool page)
{
    // The base reports success but not how many vertices it appended, so the range is measured
    // around the call. With 100 vertices before and 124 after, the offset goes to 24 vertices
    // starting at 100, and earlier geometry in the buffer keeps its depth.
    const int before = vb.VertexCount();
    const bool added = LODConsolidatedWorld::AddToConsolidationMesh(geometry, state, matrix, ib, vb, page);
    const int count = vb.VertexCount() - before;
    // A null state is how the source overload below calls in. It applies its own offset
    // afterwards, so none may be added here.
    if (state && count > 0)
        DrawOrderDepthChannel::AddDepthOffset(vb, before, count, DepthOf(state));
    return added;
}

bool DrawOrderLODConsolidation::AddToConsolidationMesh(ConsolidationSource& source,
                                                       Devices::IConsolidateableGeom* geometry,
                                                       Objects::ADevMatrix* matrix,
                                                       Devices::IndexBufferBuilder& ib,
                                                       Devices::VertexBufferBuilder& vb, bool page)
{
    const int before = vb.VertexCount();
    // The null state keeps the state overload from adding a depth; the source's depth is added
    // once, below, to the vertices this call appended.
    const bool added = AddToConsolidationMesh(geometry, nullptr, matrix, ib, vb, page);
    const int count = vb.VertexCount() - before;
    if (count > 0)
        DrawOrderDepthChannel::AddDepthOffset(vb, before, count, SourceDepth(source, geometry));
    return added;
}

float DrawOrderLODConsolidation::SourceDepth(ConsolidationSource& source,
                                             Devices::IConsolidateableGeom* geometry)
{
    Devices::AVertexBuffer* vertices = geometry ? geometry->SafeVertexBuffer() : nullptr;
    // A source with no recorded vertex data, or geometry that yields no vertex buffer, counts as
    // depth 1, the same value DepthOf gives for a null state.
    if (!vertices || source.vertexDataLength <= 0)
        return 1.0f;
    return DrawOrderDepthChannel::SourceDepth(vertices, 0, vertices->VertexCount());
}
} // namespace Graphics
} // namespace Vyx
