#include "picking/software/SelectionFilterAgent.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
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

EAgentControl SelectionFilterAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                          Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state->SpatialNode();
    ARenderNode* node = state->RenderNode();
    if (!spatial || !node || spatial->SpatialCell())
        return eContinue;
    if (node->Test(ItemFlag::Hidden))
        return ePrune;
    Devices::NodeState* record = state->SelectionState();
    if (record && node->Test(ItemFlag::SelectionOff))
        record->Flags(record->Flags() & ~Devices::NodeState::kSelectable);
    if (node->IsOriginal())
        node->RealizeAttributes(dc, *state);
    // Without a selection record nothing can be selected.
    return record && (record->Flags() & Devices::NodeState::kSelectable) ? eContinue : ePrune;
}
} // namespace Graphics
} // namespace Vyx
