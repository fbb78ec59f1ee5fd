/*
 * Lets agents publish state lists and boolean settings through their parameter sets, and fill
 * those lists with states. A list goes out through AddListOutput, and AdoptOutputList later picks
 * up a different list if one was put into that output.
 */
#include "pipeline/agents/AgentLists.h"

#include <new>

#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateList.h"

namespace Vyx
{
namespace Graphics
{
namespace AgentLists
{
void AddListOutput(AAgent& agent, Objects::UString* name, TraversalStateList* list)
{
    auto* p = new (std::nothrow) Devices::AParameter(name, Devices::AParameter::eCountedObject, 0, 0);
    if (!p)
        return;
    p->AsCountedObject(list);
    p->Flags(0);
    // A parameter that the set refuses still belongs to this function, so it is deleted here.
    if (!agent.Outputs().Add(p))
        p->Delete();
}

void AddBoolInput(AAgent& agent, Objects::UString* name, bool value)
{
    auto* p = new (std::nothrow) Devices::AParameter(name, Devices::AParameter::eBool, 0, 0);
    if (!p)
        return;
    p->AsBool(value);
    p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
    if (!agent.Inputs().Add(p))
        p->Delete();
}

bool BoolInput(AAgent& agent, Objects::UString* name, bool fallback)
{
    Devices::AParameter* p = agent.Inputs()[name];
    return p ? p->AsBool() : fallback;
}

void AdoptOutputList(AAgent& agent, Objects::UString* name, Objects::AutoPtr<TraversalStateList>& held)
{
    Devices::AParameter* p = agent.Outputs()[name];
    Objects::ARefCounted* object = p ? p->AsCountedObject() : nullptr;
    auto* list =
        object ? static_cast<TraversalStateList*>(object->GetInterface(TraversalStateList::InterfaceID()))
               : nullptr;
    // A missing output, an empty one or an object without the list interface leaves `held` as it
    // was.
    if (list && list != held.Get())
        held = list;
}

TraversalState* NewCollectingState(TraversalState* source)
{
    TraversalState* state = TraversalState::NewTraversalState(source);
    return state;
}

void PlaceItem(TraversalState* collecting, int index, Devices::IRenderItem* item)
{
    Devices::ListOfRenderables& items = collecting->RenderItems();
    // With 2 items and index 5, three nulls are added and the item lands at 5. A list already
    // longer than `index` takes the item at its end, so items must be placed in rising order.
    while (items.Count() < index)
        items.Add(nullptr);
    items.Add(item);
}

void DeferInto(TraversalStateList& list, TraversalState* state)
{
    state->SyncObject(nullptr);
    list.Add(state);
}
} // namespace AgentLists
} // namespace Graphics
} // namespace Vyx
