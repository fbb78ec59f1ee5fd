/*
 * Holds two agents that work on a node's render items: one hands each item to a texture step, the
 * other gathers text items into a list of deferred states. For the text agent, BeginPass reads the
 * switches and empties the list, and Visit then fills it. The interned names are the keys under
 * which the list and the switches are kept in the agent's parameter sets.
 */
#include "pipeline/TextAgent.h"

#include <new>

#include "pipeline/TransparencyAgent.h"
#include "pipeline/TraversalState.h"
#include "pipeline/TraversalStateList.h"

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

Objects::IClone* TextureAgent::Clone()
{
    return new (std::nothrow) TextureAgent();
}

EAgentControl TextureAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    if (!state->RenderNode())
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    const int n = items.Count();
    for (int i = 0; i < n; ++i)
        if (Devices::IRenderItem* item = items[i])
            RealizeTextures(dc, state, *item);
    return eContinue;
}

void TextureAgent::RealizeTextures(Devices::ADrawContext&, TraversalState*, Devices::IRenderItem& item)
{
    // Effect instances of the device layer carry no texture instances yet, so
    // there is no level of detail texture to load, build or stamp.
    (void)item.EffectInst();
}

TextAgent::TextAgent() : mList(new (std::nothrow) TraversalStateList())
{
    // The list is published as an output here, while both switches start as false, so a new agent
    // collects nothing until its enabling input is set.
    AgentLists::AddListOutput(*this, TextListName(), mList.Get());
    AgentLists::AddBoolInput(*this, EnableName(), false);
    AgentLists::AddBoolInput(*this, CollectName(), false);
}

TextAgent::~TextAgent() = default;

Objects::IClone* TextAgent::Clone()
{
    return new (std::nothrow) TextAgent();
}

bool TextAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    AgentLists::AdoptOutputList(*this, TextListName(), mList);
    // The switches are read once a pass, so a change to an input takes effect at the next
    // BeginPass.
    mEnable = AgentLists::BoolInput(*this, EnableName(), false);
    mCollectAndSkip = AgentLists::BoolInput(*this, CollectName(), false);
    if (mList)
        mList->Clear();
    return false;
}

EAgentControl TextAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    Devices::ListOfRenderables& items = state->RenderItems();
    if (!mEnable || items.Count() == 0 || !mList)
        return eContinue;
    // The first item decides for the whole node: if it is null or has no text effect, later items
    // are not looked at.
    static Objects::UString* const textEffect = Intern(u"TextEffectInstance");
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
            // Empty slots count as removed so that the final test can succeed: with three slots,
            // one null and two taken out, removed is 3 and equals n.
            ++removed;
            continue;
        }
        if (!collecting)
            collecting = AgentLists::NewCollectingState(state);
        // The item keeps its index i in the collecting state, so gaps stay where they were.
        if (collecting)
            AgentLists::PlaceItem(collecting, i, item);
        if (mCollectAndSkip)
        {
            // The slot is set to null, not erased, so n and the indices still to come stay valid.
            items.SetAt(i, nullptr);
            ++removed;
        }
    }
    if (collecting)
        AgentLists::DeferInto(*mList, collecting);
    // Later agents are skipped only when no item is left for them.
    return removed == n ? eSkipAgents : eContinue;
}
} // namespace Graphics
} // namespace Vyx
