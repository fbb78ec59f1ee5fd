/*
 * Files the render items of the visited state into the bins of a merge node. The source node's
 * mapping for this world leads to that merge node, whose bins are then searched item by item.
 * Afterwards the mapping records the bins and the finished LODs, which is what
 * PreConsolidationAgent checks in later runs.
 */
#include "consolidation/agents/LODConsolidationAgent.h"

#include "consolidation/agents/ConsolidationTraversalState.h"
#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
EAgentControl LODConsolidationAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                           Objects::IWorldIterator**)
{
    if (!state)
        return ePrune;
    Objects::ISpatialNode* spatial = state->SpatialNode();
    ARenderNode* node =
        spatial && !spatial->IsCell() && !spatial->SpatialCell() ? state->RenderNode() : nullptr;
    Devices::ListOfRenderables& items = state->RenderItems();
    if (items.Count() == 0)
        return ePrune;
    // Client data wins over the visited node, so geometry nested under an occurrence is filed
    // through the occurrence's mapping. If the data holds no source, the visit prunes and does not
    // fall back on the node.
    ConsolidationTraversalState* client = ConsolidationTraversalState::Of(state);
    ARenderNode* source = client ? client->SourceNode() : node;
    if (!source)
        return ePrune;
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(source, ConsolidationMapping::IdOf(mWorld));
    LODConsolidationNode* holder = mapping ? mapping->ConsolidationNode() : nullptr;
    if (!holder)
        return ePrune;
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        AOccurrenceItemBin* bin = holder->FindBin(mLOD, state, node, item);
        if (!bin)
            continue;
        TraversalState* copy = state->CreateItemState(i);
        if (copy)
        {
            // One accepted item is enough to mark the whole member as consolidated.
            if (bin->Add(dc, copy, mapping))
            {
                mapping->IsConsolidated(true);
                if (client)
                    copy->SpatialNode(source);
            }
        }
        mapping->AddBin(bin);
    }
    mapping->IsResolved(true);
    // A node with LODs is finished for this level only: a run at LOD 1 leaves LOD 0 and 2 open. In
    // the other case one run settles all levels.
    if (node && node->HasLODs())
        mapping->SetConsolidatedLOD(mLOD);
    else
        mapping->SetConsolidatedLODsAll();
    // Items that found no bin are dropped from the state here as well.
    items.Clear();
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
