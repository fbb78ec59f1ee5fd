/*
 * Splits the item list of a visited node into one-item states and collects them in a list that is
 * also this agent's output. BeginPass has to come first: it takes up the output list, reads the
 * batching switch and empties the list. EndPass does nothing, so the results stay until the next
 * BeginPass.
 */
#include "pipeline/agents/GatherAgent.h"

#include <new>

#include "core/states/TraversalState.h"
#include "pipeline/agents/AgentLists.h"
#include "pipeline/lists/TraversalStateList.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* DrawablesListName()
{
    static Objects::UString* const id = Intern(u"DrawablesList");
    return id;
}
Objects::UString* BatchDrawablesName()
{
    static Objects::UString* const id = Intern(u"BatchDrawables");
    return id;
}
} // namespace

GatherAgent::GatherAgent() : mList(new (std::nothrow) TraversalStateList())
{
    AgentLists::AddBoolInput(*this, BatchDrawablesName(), true);
    AgentLists::AddListOutput(*this, DrawablesListName(), mList.Get());
}

GatherAgent::~GatherAgent() = default;

bool GatherAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    AgentLists::AdoptOutputList(*this, DrawablesListName(), mList);
    mBatchDrawables = AgentLists::BoolInput(*this, BatchDrawablesName(), true);
    if (mList)
        mList->Clear();
    return false;
}

EAgentControl GatherAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    // When any of these fails, the state goes on with its items in place.
    if (!state->RenderNode() || !mBatchDrawables || state->RenderItems().Count() == 0 || !mList)
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    const int n = items.Count();
    for (int i = 0; i < n; ++i)
        if (items[i])
            if (TraversalState* single = state->CreateItemState(i))
                AgentLists::DeferInto(*mList, single);
    // The items now have states of their own, so the source state must not carry them as well.
    items.Clear();
    return eSkipAgents;
}
} // namespace Graphics
} // namespace Vyx
