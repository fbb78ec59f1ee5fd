#pragma once

#include "pipeline/agents/AAgent.h"

namespace Vyx
{
namespace Graphics
{
class TraversalStateList;

// Helpers shared by the agents that collect states into lists.
namespace AgentLists
{
// A new output parameter "name" of type counted object holding the list.
void AddListOutput(AAgent& agent, Objects::UString* name, TraversalStateList* list);
// A new boolean input with the flags 0x10000040.
void AddBoolInput(AAgent& agent, Objects::UString* name, bool value);
bool BoolInput(AAgent& agent, Objects::UString* name, bool fallback);
// Takes the list that the output holds when it is another list than `held`.
void AdoptOutputList(AAgent& agent, Objects::UString* name, Objects::AutoPtr<TraversalStateList>& held);
// A pooled state reset from `source` without items.
TraversalState* NewCollectingState(TraversalState* source);
// Appends `item` at position `index`, padding with null entries.
void PlaceItem(TraversalState* collecting, int index, Devices::IRenderItem* item);
// Releases the state's sync object and appends it to the list.
void DeferInto(TraversalStateList& list, TraversalState* state);
} // namespace AgentLists
} // namespace Graphics
} // namespace Vyx
