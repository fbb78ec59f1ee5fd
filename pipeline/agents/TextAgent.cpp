/*
 * Copies the render items of a state whose first item has a text effect into a new collecting
 * state and appends that to the output list. BeginPass comes before the visits of a pass: it reads
 * the two switches that VisitState tests and empties the list. With the second switch set, the
 * items also leave the visited state, and the remaining agents are skipped once none is left.
 */
#include "pipeline/agents/TextAgent.h"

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
Objects::UString* TextListName()
{
    static Objects::UString* const id = Intern(u"TextList");
    return id;
}
Objects::UString* EnableName()
{
    static Objects::UString* const id = Intern(u"EnableTextAgent");
    return id;
}
Objects::UString* CollectName()
{
    static Objects::UString* const id = Intern(u"CollectAndSkipTextObject");
    return id;
}
} // namespace

TextAgent::TextAgent() : mList(new (std::nothrow) TraversalStateList())
{
    AgentLists::AddListOutput(*this, TextListName(), mList.Get());
    AgentLists::AddBoolInput(*this, EnableName(), false);
    AgentLists::AddBoolInput(*this, CollectName(), false);
}

TextAgent::~TextAgent() = default;

bool TextAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    AgentLists::AdoptOutputList(*this, TextListName(), mList);
    mEnable = AgentLists::BoolInput(*this, EnableName(), false);
    mCollectAndSkip = AgentLists::BoolInput(*this, CollectName(), false);
    if (mList)
        mList->Clear();
    return false;
}

[[gnu::always_inline]] inline EAgentControl
TextAgent::VisitState(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    Devices::ListOfRenderables& items = state->RenderItems();
    if (!mEnable || items.Count() == 0 || !mList)
        return eContinue;
    static Objects::UString* const textEffect = Intern(u"TextEffectInstance");
    // The first item decides for the whole state: if it is null or has no text effect, nothing is
    // collected, whatever follows it.
    Devices::IRenderItem* first = items[0];
    Devices::EffectInstance* e = first ? first->EffectInst() : nullptr;
    if (!e || !e->GetInterface(textEffect))
        return eContinue;
    const int n = items.Count();
    int removed = 0;
    TraversalState* collecting = nullptr;
    for (int i = 0; i < n; ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
        {
            // An empty slot counts as removed, so that removed can reach n. With three slots, one
            // of them null, collecting and skipping gives 1 + 2 = 3 and the state is skipped;
            // without skipping it stays at 1 and the state goes on.
            ++removed;
            continue;
        }
        if (!collecting)
            collecting = AgentLists::NewCollectingState(state);
        if (collecting)
            AgentLists::PlaceItem(collecting, i, item);
        if (mCollectAndSkip)
        {
            // The slot is nulled, not erased, so n and the later indexes stay valid during the
            // loop.
            items.SetAt(i, nullptr);
            ++removed;
        }
    }
    if (collecting)
        AgentLists::DeferInto(*mList, collecting);
    return removed == n ? eSkipAgents : eContinue;
}

VYX_AGENT_RUN_VISITS(TextAgent)
} // namespace Graphics
} // namespace Vyx
