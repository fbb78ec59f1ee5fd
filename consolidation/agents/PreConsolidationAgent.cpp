/*
 * Sorts out the members of a merge run before LODConsolidationAgent files their items. An
 * unmergeable member goes whole into a bin and is pruned, and a mergeable one is pruned if this
 * run excludes it or its mapping already records the LOD. An occurrence node that passes leaves
 * itself in the ConsolidationTraversalState, where the filing agent picks it up as the source for
 * what lies below.
 */
#include "consolidation/agents/PreConsolidationAgent.h"

#include "consolidation/agents/ConsolidationTraversalState.h"
#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/OccurrenceNode.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Judges a node by its own flags and style alone. Null counts as mergeable, so a caller can pass
// an occurrence's source unchecked.
bool UnmergeableItself(ARenderNode* node)
{
    if (!node)
        return false;
    if (node->Test(ItemFlag::NotDrawn | ItemFlag::AlreadyConsolidated))
        return true;
    // The style is the cheaper question (a flag, mostly).
    return node->Style() != nullptr && LODConsolidationCell::IsTextNode(node);
}
} // namespace

// An occurrence is judged twice, as a node and through its source: one whose own flags are 0 is
// still unmergeable if its source is NotDrawn.
bool PreConsolidationAgent::IsUnmergeable(ARenderNode* node)
{
    if (UnmergeableItself(node))
        return true;
    OccurrenceNode* occurrence = ConsolidationBinSupport::AsOccurrence(node);
    return occurrence && UnmergeableItself(occurrence->RenderNode());
}

EAgentControl PreConsolidationAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                           Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state ? state->SpatialNode() : nullptr;
    if (!spatial || spatial->IsCell() || spatial->SpatialCell())
        return ePrune;
    ARenderNode* node = state->RenderNode();
    if (!node)
        return ePrune;
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(node, ConsolidationMapping::IdOf(mWorld));
    if (IsUnmergeable(node))
    {
        // The processed flag is not kept per LOD: a member handed over in the run for LOD 0 is
        // skipped in the run for LOD 1. Without a mapping there is no way to a bin.
        if (!mapping || (mapping->Flags() & ConsolidationMapping::eProcessed))
            return ePrune;
        // The node is drawn as it is: its vertices go to the device anew.
        if (auto* geometry = static_cast<GeometryNode*>(node->GetInterface(GeometryNode::InterfaceID())))
            if (Devices::IRenderItem* item = geometry->RenderItem())
                if (Devices::IConsolidateableGeom* c =
                        ConsolidationBinSupport::Consolidateable(item->RenderGeometry()))
                    if (Devices::AVertexBuffer* vertices = c->SafeVertexBuffer())
                        vertices->State(vertices->State() & ~ConsolidationBinSupport::kUploadedState);
        LODConsolidationNode* holder = mapping->ConsolidationNode();
        // No render item is passed, because the member is filed as a whole node.
        AOccurrenceItemBin* bin = holder ? holder->FindBin(mLOD, state, node, nullptr) : nullptr;
        // The processed flag is still unset at this point, so a later run tries this member again.
        if (!bin)
            return ePrune;
        bin->AddUnconsolidatedItem(node);
        mapping->AddBin(bin);
        mapping->Flags(ConsolidationMapping::eProcessed);
        return ePrune;
    }
    if (!mConsolidateNodesWithLODs && node->HasLODs())
        return ePrune;
    // LODConsolidationAgent marks members without LODs as done for all levels, so after one filing
    // they stop here whatever mLOD is.
    if (mapping && mapping->ConsolidatedLOD(mLOD))
        return ePrune;
    if (OccurrenceNode* occurrence = ConsolidationBinSupport::AsOccurrence(node))
    {
        // Data already on the state is reused and only its source is replaced, so the nearest
        // occurrence counts.
        ConsolidationTraversalState* client = ConsolidationTraversalState::Of(state);
        if (!client)
        {
            // The prototype lives on the stack only for the call; the object that Attach returns
            // is the one to write to.
            ConsolidationTraversalState prototype;
            client = static_cast<ConsolidationTraversalState*>(state->Attach(&prototype));
        }
        // If attaching failed, the filing agent finds no client data and uses the visited node as
        // its own source.
        if (client)
            client->SourceNode(occurrence);
    }
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
