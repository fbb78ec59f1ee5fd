/*
 * Decides for each visited node whether selection goes on below it. Visit checks flags and the
 * selection record of the traversal state, while the two early hooks hand the question to a linked
 * region culling agent before a state is prepared. That link is set from outside for the length of
 * one run.
 */
#include "picking/software/SelectionFilterAgent.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "picking/software/RegionCullingAgent.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/objects/spatial/IWorld.h"

namespace Vyx
{
namespace Graphics
{
bool SelectionFilterAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool)
{
    static Objects::UString* const consolidated = Objects::Intern(u"LODConsolidatedWorld");
    const bool lodConsolidated = world && world->GetInterface(consolidated);
    dc.SceneFilter(static_cast<Objects::ESceneFilter>(lodConsolidated ? 2 : 0));
    return false;
}

// Stays false while no culling agent is linked. PrunesUnprepared and PrunesMember use mCulling
// unchecked, so they may be asked only after this answers true.
bool SelectionFilterAgent::PrunesEarly() const
{
    return mCulling && mCulling->CanPruneEarly();
}

bool SelectionFilterAgent::PrunesUnprepared(Devices::ADrawContext& dc, TraversalState* parent,
                                            Objects::ISpatialNode* node, ARenderNode* renderNode)
{
    // A node the region test prunes is pruned whatever this agent answers:
    // its attributes, which it realizes for the next agents, are never read.
    return mCulling->PrunesOnKeptBox(dc, parent, node, renderNode);
}

bool SelectionFilterAgent::PrunesMember(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* node,
                                        const CellMember& member)
{
    return mCulling->PrunesOnMemberBox(dc, parent, node, member);
}

EAgentControl SelectionFilterAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                          Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state->SpatialNode();
    ARenderNode* node = state->RenderNode();
    // Cells and states without a render node pass through; the flag tests below need a node.
    if (!spatial || !node || spatial->SpatialCell())
        return eContinue;
    if (node->Test(ItemFlag::Hidden))
        return ePrune;
    Devices::NodeState* record = state->SelectionState();
    if (record && node->Test(ItemFlag::SelectionOff))
        record->Flags(record->Flags() & ~Devices::NodeState::kSelectable);
    // Realized before the record's flags are read again, because the attributes can still change
    // whether the node is selectable.
    if (node->IsOriginal())
        node->RealizeAttributes(dc, *state);
    // Without a selection record nothing can be selected.
    return record && (record->Flags() & Devices::NodeState::kSelectable) ? eContinue : ePrune;
}
} // namespace Graphics
} // namespace Vyx
