/*
 * Splits the items of each visited state by transparency and answers whether anything is left for
 * the agents that follow. BeginPass reads the switches and empties the list, so it precedes the
 * visits of a pass. Visit then takes one of two paths: an override effect decides for all items at
 * once, or each item is judged by its own effect. Both paths hand the states they create to Defer.
 */
#include "pipeline/agents/TransparencyAgent.h"

#include <new>

#include "core/states/TraversalState.h"
#include "pipeline/agents/AgentLists.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/schemes/GraphicScheme.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* TransparencyAgent::TransparencyListName()
{
    static Objects::UString* const id = Intern(u"TransparencyList");
    return id;
}

TransparencyAgent::TransparencyAgent() : mList(new (std::nothrow) TraversalStateList())
{
    AgentLists::AddListOutput(*this, TransparencyListName(), mList.Get());
    AgentLists::AddBoolInput(*this, Intern(u"TestTransparencyOfOriginalObject"), false);
    AgentLists::AddBoolInput(*this, Intern(u"DiscardTransparentObjects"), false);
    AgentLists::AddBoolInput(*this, Intern(u"KeepTextObjects"), false);
}

TransparencyAgent::~TransparencyAgent() = default;

bool TransparencyAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    AgentLists::AdoptOutputList(*this, TransparencyListName(), mList);
    mTestTransparencyOfOriginalObject =
        AgentLists::BoolInput(*this, Intern(u"TestTransparencyOfOriginalObject"), false);
    mDiscardTransparentObjects = AgentLists::BoolInput(*this, Intern(u"DiscardTransparentObjects"), false);
    mKeepTextObjects = AgentLists::BoolInput(*this, Intern(u"KeepTextObjects"), false);
    if (mList)
        mList->Clear();
    return false;
}

// Takes over the state: it goes into the list, or is deleted when there is no list, so the caller
// must not use it afterwards.
void TransparencyAgent::Defer(TraversalState* state)
{
    if (mList)
        AgentLists::DeferInto(*mList, state);
    else
        state->Delete();
}

EAgentControl TransparencyAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                       Objects::IWorldIterator**)
{
    Objects::ISpatialNode* node = state->SpatialNode();
    if (!node || node->SpatialCell())
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    const vec4<float>* extra = state->ExtraColorAndAlpha();

    Devices::EffectInstance* override = dc.OverrideEffectInstance();
    // The override effect stands for the effects of all items, so one test settles the whole
    // state. With mTestTransparencyOfOriginalObject set, this path is passed over and the items'
    // own effects count.
    if (!mTestTransparencyOfOriginalObject && override)
    {
        if (!override->IsTransparent(dc, extra))
            return eContinue;
        if (mDiscardTransparentObjects)
            return eSkipAgents;
        const int n = items.Count();
        for (int i = 0; i < n; ++i)
            if (items[i])
                if (TraversalState* single = state->CreateItemState(i))
                    Defer(single);
        // Emptied only after the loop, because CreateItemState is given indexes into these items.
        items.Clear();
        return eSkipAgents;
    }

    static Objects::UString* const textEffect = Intern(u"TextEffectInstance");
    const int n = items.Count();
    // Counts the slots still holding an item. Of four slots with one null, two transparent and one
    // opaque, 4 - 1 - 2 = 1 is left and the state goes on; were the last one transparent too, 0
    // would be left and the state skipped. A state with no items starts at 0 and is skipped as
    // well.
    int remaining = n;
    // Voxel cone tracing in mode 3 voxelizes what the opaque pass collects:
    // items that take part in it are collected too, and still drawn now.
    const Devices::GraphicScheme* scheme = dc.ActiveGraphicScheme();
    const Devices::VoxelConeTracingSetting* vct = scheme ? scheme->VoxelConeTracing() : nullptr;
    const bool collectVoxels = vct && vct->mode == kVoxelCollectionMode;
    TraversalState* transparent = nullptr;
    TraversalState* voxels = nullptr;
    for (int i = 0; i < n; ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
        {
            --remaining;
            continue;
        }
        Devices::EffectInstance* e = item->EffectInst();
        // An item without an effect can't be tested; it stays and counts as remaining.
        if (!e)
            continue;
        if (!e->IsTransparent(dc, extra))
        {
            if (collectVoxels && e->VoxelFlag())
            {
                e->VoxelMarker(1);
                if (!voxels)
                    voxels = AgentLists::NewCollectingState(state);
                // The item keeps its index in the collecting state and isn't taken out of the
                // visited one, so remaining doesn't change.
                if (voxels)
                    AgentLists::PlaceItem(voxels, i, item);
            }
            continue;
        }
        // Discarding only leaves out the collecting; the item is still taken out of the state
        // below.
        if (!mDiscardTransparentObjects)
        {
            if (!transparent)
                transparent = AgentLists::NewCollectingState(state);
            if (transparent)
                AgentLists::PlaceItem(transparent, i, item);
        }
        if (mKeepTextObjects && e->GetInterface(textEffect))
        {
            // An opaque text colour keeps the item in the state: its opacity
            // and the alpha (of the state's extra colour, else the context's)
            // are both at least 1.
            const Devices::AParameter* opacity = e->Parameters().Count() > 1 ? e->Parameters()[1] : nullptr;
            const float alpha = extra ? extra->w : dc.ExtraColorAndAlpha().w;
            // A missing opacity parameter counts as opaque. Opacity 1.0 with alpha 0.5 fails the
            // test, so that text item is removed like other transparent items.
            if ((!opacity || opacity->AsFloat() >= 1.0f) && alpha >= 1.0f)
                continue;
        }
        items.SetAt(i, nullptr);
        --remaining;
    }
    if (transparent)
        Defer(transparent);
    if (voxels)
    {
        Defer(voxels);
        // No need to look at remaining: voxels exists only if an opaque item was met, and that
        // item stayed in the state.
        return eContinue;
    }
    return remaining > 0 ? eContinue : eSkipAgents;
}
} // namespace Graphics
} // namespace Vyx
