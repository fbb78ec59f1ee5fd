/*
 * Sorts visited render nodes into those a consolidated world may merge and those it must leave
 * alone. Visit tests each item of the node with CanBeConsolidated, then either reports the whole
 * node as not consolidated or wraps its items as candidates for the world. Both methods depend on
 * mWorld: without it nothing is accepted and Visit leaves the node untouched.
 */
#include "consolidation/agents/ConsolidationAgent.h"

#include "consolidation/world/CandidateItemNode.h"
#include "consolidation/world/ConsolidatedWorld.h"
#include "core/states/TraversalState.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"
#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx
{
namespace Graphics
{
bool ConsolidationAgent::CanBeConsolidated(Devices::IRenderItem* item, Devices::ADrawContext& dc)
{
    Devices::IRenderGeom* geometry = item->RenderGeometry();
    if (!geometry || !mWorld)
        return false;
    // The limit is inclusive: with a maximum of 500, a geometry of 500 primitives passes and one
    // of 501 is refused.
    if (geometry->PrimitiveCount() > mWorld->MaxPrimitiveCount())
        return false;
    if (!geometry->CanConsolidatePrimitiveType())
        return false;
    if (!geometry->GetInterface(Devices::IConsolidateableGeom::InterfaceID()))
        return false;
    Devices::EffectInstance* effect = item->EffectInst();
    if (!effect)
        return false;
    // The effect is asked about transparency only when the world refuses transparent objects.
    if (!mWorld->ConsolidateTransparentObjects() && effect->IsTransparent(dc, nullptr))
        return false;
    return !item->RenderHidden();
}

EAgentControl ConsolidationAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                        Objects::IWorldIterator**)
{
    if (!mWorld)
        return eContinue;
    Objects::ISpatialNode* spatial = state->SpatialNode();
    // Stays null for a cell or a missing spatial node; the world and the candidates then receive a
    // null node.
    ARenderNode* node = spatial && !spatial->IsCell() ? state->RenderNode() : nullptr;
    Devices::ListOfRenderables& items = state->RenderItems();
    // All items are tested before any is added, so one refused item keeps the whole node out and
    // no node is left half merged. Null entries are skipped.
    for (int i = 0; i < items.Count(); ++i)
        if (Devices::IRenderItem* item = items[i])
            if (!CanBeConsolidated(item, dc))
            {
                mWorld->AddNonConsolidated(node);
                return eContinue;
            }
    for (int i = 0; i < items.Count(); ++i)
        if (Devices::IRenderItem* item = items[i])
        {
            Objects::AutoPtr<CandidateItemNode> candidate = new CandidateItemNode(item, node);
            if (candidate.Get())
                mWorld->AddToConsolidation(candidate.Get(), *state, false);
        }
    // Reached only when no item was refused, so the flag never lands on a node reported as not
    // consolidated.
    if (node)
        node->SetFlags(ItemFlag::DrawnByMergedBuffer, true);
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
