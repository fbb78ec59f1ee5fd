// The background and beauty stages and the assembly of a whole rendering graph.

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/library/graphs/GraphBuildState.h"
#include "script/library/graphs/GraphStage.h"

namespace Vyx
{
namespace Utilities
{
using Devices::AFragment;
using Devices::FragmentGraph;
using Devices::InParameter;
using Devices::OutParameter;

#define NAME(text) VYX_GRAPH_NAME(text)

namespace
{
// The mask keeps bits 2 to 4, so a kind is a multiple of 4 from 0 to 28. The values 20, 24 and 28
// pass the mask but match none of the kinds below, and so add no background fragment.
constexpr int kBackgroundKindMask = 0x1C;
constexpr int kBackgroundWhite = 4;
constexpr int kBackgroundGradient = 8;
constexpr int kBackgroundImage = 12;
constexpr int kBackgroundSky = 16;
constexpr int kClearFlagsMask = 3;

// White has no entry because the clear fragment alone paints it. A null result makes
// CreateBackgroundGraph skip its second stage.
Objects::UString* BackgroundFragmentName(int kind)
{
    switch (kind)
    {
    case kBackgroundGradient:
        return NAME(u"VE_BackgroundGradientGraph");
    case kBackgroundImage:
        return NAME(u"VE_BackgroundImageGraph");
    case kBackgroundSky:
        return NAME(u"VE_PhysicalSkyGraph");
    default:
        return nullptr;
    }
}

// Null for 0 and for modes outside 1 to 7, which makes AppendBeautyGraph hand back the graph it
// was given.
Objects::UString* BeautyFragmentName(int mode)
{
    switch (mode)
    {
    case 1:
        return NAME(u"VE_Draw3DFragment");
    case 2:
        return NAME(u"VE_SimpleRender");
    case 3:
        return NAME(u"VE_BiasAndZBufferOnlyRender");
    case 4:
        return NAME(u"VE_DepthPeelingFragment");
    case 5:
        return NAME(u"VE_WeightedAverageFragment");
    case 6:
        return NAME(u"VE_WeightedProductFragment");
    case 7:
        return NAME(u"VE_LinkedListOITFragment");
    default:
        return nullptr;
    }
}
} // namespace

// Builds up to two fragments, a clear and a background, and returns the end of the chain. Each has
// a GraphStage of its own, so when one cannot be built the other is still returned; the result is
// null when neither was asked for or both failed.
AFragment* ScriptFragmentHelper::CreateBackgroundGraph(GraphBuildState* state)
{
    if (!state)
        return nullptr;
    const int b = state->visualEffects.background();
    const int kind = b & kBackgroundKindMask;

    AFragment* clear = nullptr;
    if ((b & kClearFlagsMask) != 0 || kind == kBackgroundWhite)
    {
        GraphStage s(u"CreateBackgroundGraph");
        AFragment* c = s.Acquire(NAME(u"VE_ClearFragment"));
        // The colour is looked up for white only; with another kind the clear runs with whatever
        // colour the fragment already has.
        InParameter* colour = kind == kBackgroundWhite ? s.In(c, NAME(u"clearColor")) : nullptr;
        InParameter* flag = s.In(c, NAME(u"clearFlag"));
        if (s.Ok())
        {
            if (colour)
                colour->AsFloat4(1.0f, 1.0f, 1.0f, 1.0f);
            // The two clear flags move up one bit to make room for the white flag in bit 0. The
            // default background 7 has flags 3 and kind 4, giving 6 | 1 = 7; a background of 9 has
            // flags 1 and kind 8, giving 2.
            flag->AsInt(((b & kClearFlagsMask) << 1) | (kind == kBackgroundWhite ? 1 : 0));
            s.Keep();
            clear = c;
        }
    }

    AFragment* background = nullptr;
    if (Objects::UString* name = BackgroundFragmentName(kind))
    {
        GraphStage s(u"CreateBackgroundGraph");
        AFragment* g = s.Acquire(name);
        struct Value
        {
            InParameter* input;
            float x, y, z, w;
            bool four;
        };
        // Zeroed, so for the image and the sky, which set no values here, each input is null and
        // the loop below passes over it.
        Value values[6] = {};
        if (kind == kBackgroundGradient)
        {
            values[0] = {s.In(g, NAME(u"gradientColorTop")), 1.0f, 1.0f, 1.0f, 1.0f, true};
            values[1] = {s.In(g, NAME(u"gradientColorMiddle")), 0.772f, 0.863f, 0.941f, 1.0f, true};
            values[2] = {s.In(g, NAME(u"gradientColorBottom")), 0.5f, 0.5f, 0.5f, 1.0f, true};
            values[3] = {s.In(g, NAME(u"gradientMiddleTopPosition")), 1.0f, 0, 0, 0, false};
            values[4] = {s.In(g, NAME(u"gradientMiddlePosition")), 0.3f, 0, 0, 0, false};
            values[5] = {s.In(g, NAME(u"gradientMiddleBottomPosition")), 0.0f, 0, 0, 0, false};
        }
        // The two ends of the connection are looked up before Ok is asked, so that nothing is set
        // or connected unless the whole stage can be completed.
        OutParameter* out = clear ? s.Out0(g) : nullptr;
        InParameter* final = clear ? s.In(clear, NAME(u"final")) : nullptr;
        if (s.Ok())
        {
            for (const Value& v : values)
                if (v.input && v.four)
                    v.input->AsFloat4(v.x, v.y, v.z, v.w);
                else if (v.input)
                    v.input->AsFloat(v.x);
            if (clear)
                FragmentGraph::Connect(out, final);
            s.Keep();
            background = g;
        }
    }
    // With both present the background feeds the clear's "final" input, which makes the clear the
    // end of the chain and the one to return.
    return clear ? clear : background;
}

// Puts the beauty fragment after head by feeding head's first output into its "final" input, and
// returns it as the new end. Without a head it starts the graph. On an unnamed mode or a failed
// stage head comes back unchanged, so a caller can assign the result over its own pointer without
// losing the graph.
AFragment* ScriptFragmentHelper::AppendBeautyGraph(GraphBuildState* state, AFragment* head)
{
    Objects::UString* name = state ? BeautyFragmentName(state->fill.materialMode()) : nullptr;
    if (!name)
        return head;
    GraphStage s(u"AppendBeautyGraph");
    AFragment* beauty = s.Acquire(name);
    OutParameter* out = head ? s.Out0(head) : nullptr;
    InParameter* final = head ? s.In(beauty, NAME(u"final")) : nullptr;
    if (!s.Ok())
        return head;
    if (head)
        FragmentGraph::Connect(out, final);
    s.Keep();
    return beauty;
}

// Runs the stages in drawing order, background, beauty, ambient occlusion, then style, each taking
// the previous result as its head.
AFragment* ScriptFragmentHelper::MakeRenderingGraph(GraphBuildState* state)
{
    if (!state)
        return nullptr;
    // Overwrites the colour space held in the caller's state, before the first stage runs, and
    // does not put it back.
    state->internalState.colorSpace(eGraphColorSpaceColour);
    AFragment* g = CreateBackgroundGraph(state);
    if (state->fill.materialMode() != eGraphFillNone)
        g = AppendBeautyGraph(state, g);
    if (g)
    {
        // Done before the effects are appended, so the named graph covers the background and
        // beauty only. If it cannot be made, the plain fragment goes on in its place.
        AFragment* beauty = FragmentToFragmentGraph(g, NAME(u"VYX_SFH_Beauty"));
        if (beauty)
            g = beauty;
    }
    // The head is still null here when neither background nor beauty was made; the effect stages
    // are called all the same.
    g = AppendSSAOGraph(state, g);
    AFragment* normalPass = nullptr;
    AFragment* result = AppendNPRGraph(state, g, &normalPass);
    // A normal pass made for a stage that was then left out belongs to nothing.
    DiscardFragment(normalPass);
    return result;
}

// Adds only the effects, to a graph the caller already has. Unlike MakeRenderingGraph it does not
// discard the normal pass but hands it out through normalPass, so dealing with it falls to the
// caller.
AFragment* ScriptFragmentHelper::AppendEffectsGraph(GraphBuildState* state, AFragment* head,
                                                    AFragment** normalPass)
{
    return AppendNPRGraph(state, AppendSSAOGraph(state, head), normalPass);
}

#undef NAME
} // namespace Utilities
} // namespace Vyx
