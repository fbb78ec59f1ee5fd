/*
 * Separates translucent render items from the states a traversal visits. BeginPass settles which
 * output list is in use and empties it; Visit then moves matching items into a second state and
 * defers that state into the list.
 */
#include "illumination/agents/TranslucencyAgent.h"

#include <new>

#include "core/states/TraversalState.h"
#include "pipeline/agents/AgentLists.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/effects/EffectInstance.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* ListName()
{
    static Objects::UString* const id = Objects::Intern(u"TranslucencyList");
    return id;
}
} // namespace

TranslucencyAgent::TranslucencyAgent() : mList(new (std::nothrow) TraversalStateList())
{
    AgentLists::AddListOutput(*this, ListName(), mList.Get());
}

TranslucencyAgent::~TranslucencyAgent() = default;

bool TranslucencyAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    // Adopting comes before clearing, so the list emptied here is the one Visit will fill.
    AgentLists::AdoptOutputList(*this, ListName(), mList);
    if (mList)
        mList->Clear();
    return false;
}

EAgentControl TranslucencyAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    Objects::ISpatialNode* node = state ? state->SpatialNode() : nullptr;
    if (!node || node->IsCell())
        return eSkipAgents;
    Devices::ListOfRenderables& items = state->RenderItems();
    TraversalState* collecting = nullptr;
    int left = 0;
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        Devices::EffectInstance* effect = item->EffectInst();
        // Without a list there is nowhere to move an item, so it stays in its state and counts as
        // left.
        if (!effect || !effect->IsTranslucent(dc) || !mList)
        {
            ++left;
            continue;
        }
        if (!collecting)
            collecting = AgentLists::NewCollectingState(state);
        if (!collecting)
        {
            ++left;
            continue;
        }
        AgentLists::PlaceItem(collecting, i, item);
        // The slot is nulled, not removed, so the index i still fits the remaining items.
        items.SetAt(i, nullptr);
    }
    if (collecting)
        AgentLists::DeferInto(*mList, collecting);
    // With three items of which one moves, left is 2 and the agents go on; if all three move, left
    // is 0 and they are skipped.
    return left == 0 ? eSkipAgents : eContinue;
}
} // namespace Graphics
} // namespace Vyx
