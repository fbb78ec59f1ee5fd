/*
 * Splits a draw-order world's nodes into what is drawn at once and what waits for a blended draw.
 * BeginPass picks the world, and without one Visit leaves every node alone. Visit moves a node's
 * antialiased and transparent items into copies of its traversal state and defers the copies into
 * two lists. DrawDeferred empties the lists: it swaps in new ones, sets the blend and depth
 * states, draws, and restores the states. EndPass runs it for whatever the pass still holds.
 */
#include "pipeline/agents/drawOrder/DrawOrderWorldTransparencyAgent.h"

#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "core/states/TraversalState.h"
#include "pipeline/agents/AgentLists.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/states/StateSetter.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
using Client = DrawOrderWorldTraversalState;

// A null effect, or one that does not offer the SolidEffectInstance interface, counts as not
// antialiased.
bool IsAntialiased(Devices::EffectInstance* effect)
{
    auto* solid = effect ? static_cast<Devices::SolidEffectInstance*>(
                               effect->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                         : nullptr;
    return solid && solid->AntialiasEnabled();
}

float DepthKey(TraversalStateList&, TraversalState* state)
{
    return Client::DepthOf(state);
}

// A copy of the state with its inherited values and client states and the
// items it is given later.
TraversalState* CopyOf(TraversalState* state)
{
    return AgentLists::NewCollectingState(state);
}
} // namespace

Objects::UString* DrawOrderWorldTransparencyAgent::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"DrawOrderWorldTransparencyAgent");
    return id;
}

// The lists may be null when memory runs out. Visit, EndPass and DrawDeferred each test for that,
// so the nodes are then simply drawn in the normal way.
DrawOrderWorldTransparencyAgent::DrawOrderWorldTransparencyAgent()
    : mTransparentList(new (std::nothrow) TraversalStateList()),
      mAntialiasedList(new (std::nothrow) TraversalStateList())
{
}

DrawOrderWorldTransparencyAgent::DrawOrderWorldTransparencyAgent(const DrawOrderWorldTransparencyAgent& other)
    : AAgent(other), mWorld(other.mWorld), mCurrentWorld(other.mCurrentWorld),
      mTransparentList(new (std::nothrow) TraversalStateList()),
      mAntialiasedList(new (std::nothrow) TraversalStateList())
{
}

DrawOrderWorldTransparencyAgent::~DrawOrderWorldTransparencyAgent() = default;

bool DrawOrderWorldTransparencyAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld* world, bool)
{
    // A fixed world takes precedence over the pass's world. A pass world that is no
    // BaseDrawOrderWorld gives null here, which turns Visit into a pass-through.
    mCurrentWorld = mWorld ? mWorld
                           : (world ? static_cast<BaseDrawOrderWorld*>(
                                          world->GetInterface(BaseDrawOrderWorld::InterfaceID()))
                                    : nullptr);
    return false;
}

EAgentControl DrawOrderWorldTransparencyAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                                     Objects::IWorldIterator**)
{
    if (!mCurrentWorld || !state || !mTransparentList || !mAntialiasedList)
        return eContinue;
    auto* client = static_cast<Client*>(state->ClientState(Client::InterfaceID()));
    if (!client || (!client->Parent() && !client->Attachment()))
        return eContinue;
    // A node with an attachment but no parent record gets a root record with no outer one, as
    // DrawOrderWorldZAgent::Visit does too.
    if (!client->Parent())
        if (auto* parent = new (std::nothrow) Client::DrawOrderWorldParent(nullptr, client->Attachment()))
            client->Parent(parent);

    Devices::ListOfRenderables& items = state->RenderItems();
    const vec4<float>* extra = state->ExtraColorAndAlpha();
    // Items drawn normally too while lines have a weight.
    const bool thinLines = dc.LineWeight() == 0.0f;
    if (Devices::EffectInstance* override = dc.OverrideEffectInstance())
    {
        // An override effect stands in for the effects of the items, so the node is judged once
        // and goes as a whole into one list. Antialiased wins when both answers are true.
        const bool antialiased = IsAntialiased(override);
        const bool transparent = override->IsTransparent(dc, extra);
        if (!antialiased && !transparent)
            return eContinue;
        TraversalState* copy = CopyOf(state);
        if (!copy)
            return eContinue;
        for (int i = 0; i < items.Count(); ++i)
            AgentLists::PlaceItem(copy, i, items[i]);
        if (antialiased)
        {
            AgentLists::DeferInto(*mAntialiasedList, copy);
            return thinLines ? eSkipAgents : eContinue;
        }
        AgentLists::DeferInto(*mTransparentList, copy);
        items.Clear();
        return eSkipAgents;
    }

    TraversalState* transparentCopy = nullptr;
    TraversalState* antialiasedCopy = nullptr;
    // Counts the items that stay in normal drawing. Null slots are not counted, but an item whose
    // state copy could not be allocated is. With an opaque, a transparent and a null item it ends
    // at 1, and the node continues; with transparent items only it ends at 0, and the later agents
    // are skipped.
    int remaining = 0;
    const int count = items.Count();
    for (int i = 0; i < count; ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        Devices::EffectInstance* effect = item->EffectInst();
        if (IsAntialiased(effect))
        {
            // The copy is made on the first item that needs it, so a node without such items costs
            // no allocation.
            if (!antialiasedCopy)
                antialiasedCopy = CopyOf(state);
            if (antialiasedCopy)
            {
                AgentLists::PlaceItem(antialiasedCopy, i, item);
                if (thinLines)
                {
                    // The slot is emptied, not removed, so that the indices of the remaining items
                    // still match those used in the copies.
                    items.SetAt(i, nullptr);
                    continue;
                }
            }
        }
        else if (effect && effect->IsTransparent(dc, extra))
        {
            if (!transparentCopy)
                transparentCopy = CopyOf(state);
            if (transparentCopy)
            {
                AgentLists::PlaceItem(transparentCopy, i, item);
                items.SetAt(i, nullptr);
                continue;
            }
        }
        ++remaining;
    }
    // Deferred only after the loop, when the copy holds all of its items.
    if (transparentCopy)
        AgentLists::DeferInto(*mTransparentList, transparentCopy);
    if (antialiasedCopy)
        AgentLists::DeferInto(*mAntialiasedList, antialiasedCopy);
    return remaining > 0 ? eContinue : eSkipAgents;
}

void DrawOrderWorldTransparencyAgent::EndPass(Devices::ADrawContext& dc, Objects::IWorld*,
                                              DrawContextPool& pool)
{
    const bool empty = (!mTransparentList || mTransparentList->Count() == 0) &&
                       (!mAntialiasedList || mAntialiasedList->Count() == 0);
    // Leaves before a StateSetter is made, so a pass that deferred nothing touches no device
    // state.
    if (empty)
        return;
    Devices::StateSetter setter(dc.VirtualDevice());
    DrawDeferred(dc, setter, &pool);
}

void DrawOrderWorldTransparencyAgent::DrawDeferred(Devices::ADrawContext& dc, Devices::StateSetter& setter,
                                                   DrawContextPool* pool)
{
    // What is collected from now on goes to the next batch.
    Objects::AutoPtr<TraversalStateList> transparent(mTransparentList.Get());
    Objects::AutoPtr<TraversalStateList> antialiased(mAntialiasedList.Get());
    // The locals keep the old lists alive while they are drawn. If a new list cannot be allocated
    // its member becomes null, and Visit then lets the nodes draw normally.
    mTransparentList = new (std::nothrow) TraversalStateList();
    mAntialiasedList = new (std::nothrow) TraversalStateList();
    const int transparentCount = transparent ? transparent->Count() : 0;
    const int antialiasedCount = antialiased ? antialiased->Count() : 0;
    // This return has to come before SetDeferredDrawing, which is undone only at the end of the
    // method.
    if (transparentCount == 0 && antialiasedCount == 0)
        return;
    dc.SetDeferredDrawing();
    // Blending gives the right result only over what already lies behind, so the transparent
    // states are ordered by DepthKey. The antialiased list is not sorted.
    if (transparentCount > 1)
        transparent->Sort(&DepthKey); // furthest back first
    if (!setter.CommitIfValid(false))
    {
        // Colour becomes source * alpha + destination * (1 - alpha): black with alpha 0.25 over a
        // white background gives 0 * 0.25 + 1 * 0.75 = 0.75. Depth is still tested, but not
        // written, so that deferred items do not hide one another.
        setter.SourceBlend(0, Devices::eBlendSrcAlpha);
        setter.DestinationBlend(0, Devices::eBlendInvSrcAlpha);
        setter.AlphaDestinationBlend(0, Devices::eBlendInvSrcAlpha);
        setter.AlphaSourceBlend(0, Devices::eBlendOne);
        setter.SetBlendEnable(0, true);
        setter.DepthWriteEnable(false);
        setter.DepthFunction(Devices::eCompareLessEqual);
        setter.CommitNewStates();
    }
    if (antialiasedCount > 0)
    {
        if (pool)
            antialiased->ParallelDraw(*pool);
        else
            antialiased->Draw(dc);
    }
    // Stays on the one context even when there is a pool, because the sorted order must hold while
    // drawing.
    if (transparentCount > 0)
        transparent->Draw(dc);
    setter.RestorePreviousState();
    dc.ClearDeferredDrawing();
}
} // namespace Graphics
} // namespace Vyx
