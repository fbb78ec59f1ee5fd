/*
 * Decides for each visited node whether the hardware pick traversal goes on or prunes. BeginPass
 * fetches the selection context from the input parameter that the constructor adds, and Visit
 * consults it for unselectable nodes, so BeginPass has to run before the visits of a pass.
 */
#include "picking/hardware/HWSelectionFilterAgent.h"

#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionContext.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* SelectionContextName()
{
    static Objects::UString* const name = Objects::Intern(u"Selection Context");
    return name;
}
} // namespace

HWSelectionFilterAgent::HWSelectionFilterAgent()
{
    // A parameter that the input set does not accept is still owned here and has to be deleted.
    if (auto* p = new (std::nothrow)
            Devices::AParameter(SelectionContextName(), Devices::AParameter::ePointer, 0, 0))
        if (!Inputs().Add(p))
            p->Delete();
}

Objects::UString* HWSelectionFilterAgent::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"HWSelectionFilterAgent");
    return id;
}

Objects::UString* HWSelectionFilterAgent::BaseInterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"SelectionFilterAgent");
    return id;
}

void* HWSelectionFilterAgent::GetInterface(Objects::UString* id)
{
    if (id && (id == InterfaceID() || id == BaseInterfaceID()))
        return this;
    return SelectionFilterAgent::GetInterface(id);
}

bool HWSelectionFilterAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    Devices::AParameter* p = Inputs()[SelectionContextName()];
    mContext = p ? static_cast<Devices::SelectionContext*>(p->AsPointer()) : nullptr;
    return true;
}

EAgentControl HWSelectionFilterAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                            Objects::IWorldIterator**)
{
    ARenderNode* node = state ? state->RenderNode() : nullptr;
    if (!node || node->SpatialCell())
        return eContinue;
    if (node->Test(ItemFlag::Hidden))
        return ePrune;
    Devices::NodeState* record = state->SelectionState();
    // The flag is cleared before the test below, so a selection-off node is treated like any other
    // unselectable one and can still be drawn as an occluder.
    if (record && node->Test(ItemFlag::SelectionOff))
        record->Flags(record->Flags() & ~Devices::NodeState::kSelectable);
    if (node->IsOriginal())
        node->RealizeAttributes(dc, *state);
    // A node without a selection record counts as selectable.
    if (!record || (record->Flags() & Devices::NodeState::kSelectable))
        return eContinue;
    // Without a context, unselectable nodes are pruned.
    return mContext && mContext->drawUnselectable ? eContinue : ePrune;
}
} // namespace Graphics
} // namespace Vyx
