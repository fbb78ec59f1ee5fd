/*
 * Ties picking into the subsystem start-up: a table maps class names to functions that make a
 * prototype, and a start and stop pair sets and clears the entity agent's mask reader. The reader
 * is one static setting, so it holds between Start and Stop.
 */
#include "picking/PickingRegistration.h"

#include "picking/SelectionState.h"
#include "picking/hardware/HWLineStyleAgent.h"
#include "picking/hardware/HWPickAgent.h"
#include "picking/hardware/HWSelectionFilterAgent.h"
#include "picking/software/EntityAgent.h"
#include "picking/software/RegionCullingAgent.h"
#include "picking/software/SWPickAgent.h"
#include "picking/software/SelectionFilterAgent.h"
#include "picking/software/SelectionLODAgent.h"
#include "symbolization/nodes/SymbolNode.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// No count goes with the table, so the null pair must stay last to mark its end.
const PrototypeEntry kPrototypes[] = {
    {u"SelectionFilterAgent", &MakePrototype<SelectionFilterAgent>},
    {u"RegionCullingAgent", &MakePrototype<RegionCullingAgent>},
    {u"EntityAgent", &MakePrototype<EntityAgent>},
    {u"SelectionLODAgent", &MakePrototype<SelectionLODAgent>},
    {u"SWPickAgent", &MakePrototype<SWPickAgent>},
    {u"Vyx::Graphics::SelectionState", &MakePrototype<SelectionState>},
    {u"HWSelectionFilterAgent", &MakePrototype<HWSelectionFilterAgent>},
    {u"HWPickAgent", &MakePrototype<HWPickAgent>},
    {u"HWLineStyleAgent", &MakePrototype<HWLineStyleAgent>},
    {nullptr, nullptr},
};

// The entity agent tests symbol nodes only in the viewports they show in.
bool SymbolNodeMask(ARenderNode* node, unsigned& mask)
{
    auto* symbol = node ? static_cast<SymbolNode*>(node->GetInterface(SymbolNode::InterfaceID())) : nullptr;
    // False leaves `mask` as the caller set it; a null node and a node that is no symbol both end
    // here.
    if (!symbol)
        return false;
    mask = symbol->VisibilityMask();
    return true;
}

void Start()
{
    EntityAgent::SymbolViewportMaskReader(&SymbolNodeMask);
}

void Stop()
{
    // After this the entity agent no longer holds a pointer into this subsystem.
    EntityAgent::SymbolViewportMaskReader(nullptr);
}
} // namespace

const SubsystemRegistration& PickingRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, &Start, &Stop};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
