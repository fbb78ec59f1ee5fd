// The ambient-occlusion stages and graphs, and the anti-aliasing stage.

#include <algorithm>
#include <new>
#include <string>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/fragments/AFragmentParameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/textures/Target.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/library/graphs/GraphBuildState.h"
#include "script/library/graphs/GraphStage.h"

namespace Vyx
{
namespace Utilities
{
using Devices::AFragment;
using Devices::AParameter;
using Devices::FragmentGraph;
using Devices::InParameter;
using Devices::OutParameter;

#define NAME(text) VYX_GRAPH_NAME(text)

namespace
{
// Raster usage of a format sampled as a texture.
constexpr int kSampledUsage = 8;

// The larger of two feature levels, compared unsigned.
int HigherLevel(const AFragment* a, const AFragment* b)
{
    // As unsigned, a negative level counts as higher than any positive one: between -1 and 5, -1
    // is returned.
    return int(std::max(unsigned(a->FeatureLevel()), unsigned(b->FeatureLevel())));
}

// A new graph over a fragment's output 0 and its "TileMargin"; null when out
// of memory.
FragmentGraph* GraphWithTileMargin(OutParameter* first, OutParameter* margin)
{
    auto* graph = new (std::nothrow) FragmentGraph();
    if (graph)
    {
        graph->AddGraph(first, false);
        graph->AddGraph(margin, false);
    }
    return graph;
}

// The effective input of that name of a pass, made sharable under the name
// "EnableSSAO"; the pass keeps finding it by its internal name.
void ShareEnable(AParameter* enabled)
{
    // Sharing is the aim here, unlike for the dilation and blur parameters: in a double-sided
    // graph the front and back passes both expose this name, so one switch can serve both.
    enabled->IsNotSharableParam(false);
    // The internal name is pinned to the input's own name before it changes.
    if (auto* fp = static_cast<Devices::AFragmentParameter*>(
            enabled->GetInterface(Devices::AFragmentParameter::InterfaceID())))
        fp->InternalName(fp->InternalName());
    enabled->Name(NAME(u"EnableSSAO"));
}
} // namespace

// Needs a fill to darken, so a material mode of none skips it. One route adds a screen-space
// occlusion pass; other kinds get scalable obscurance, with a separate depth pass where the device
// cannot sample the depth format. If a lookup or the wrapping fails, the given head is returned.
AFragment* ScriptFragmentHelper::AppendSSAOGraph(GraphBuildState* state, AFragment* head)
{
    if (!state || state->fill.materialMode() == eGraphFillNone || state->visualEffects.ssao() == eSSAONone)
        return head;
    GraphStage s(u"AppendSSAOGraph");
    const int kind = state->visualEffects.ssao();
    if (kind == eSSAOFromNormalDepth || kind == eSSAOChained)
    {
        // When fed, the occlusion pass gets normals and depth from the head's extra outputs; the
        // chained kind connects only the head's colour to "final".
        const bool fed = kind == eSSAOFromNormalDepth;
        AFragment* ssao = s.Acquire(fed ? NAME(u"VE_SSAOFragment") : NAME(u"VE_ScreenSpaceAmbientOcclusion"));
        s.Out0(ssao);
        InParameter *depthTarget = nullptr, *normalTarget = nullptr, *final = nullptr, *normal = nullptr,
                    *depth = nullptr;
        OutParameter *out = nullptr, *outNormal = nullptr, *outDepth = nullptr;
        if (head)
        {
            out = s.Out0(head);
            final = s.In(ssao, NAME(u"final"));
            if (fed)
            {
                depthTarget = s.In(head, NAME(u"renderDepthTarget"));
                normalTarget = s.In(head, NAME(u"renderNormalTarget"));
                outNormal = s.Out(head, NAME(u"outnormal"));
                outDepth = s.Out(head, NAME(u"outdepth"));
                normal = s.In(ssao, NAME(u"frontFaceNormal"));
                depth = s.In(ssao, NAME(u"frontFaceDepth"));
            }
        }
        if (!s.Ok())
            return head;
        if (head)
        {
            if (fed)
            {
                // The head has to be told to render depth and normals before its outnormal and
                // outdepth outputs are of use to the occlusion pass.
                depthTarget->AsBool(true);
                normalTarget->AsBool(true);
            }
            FragmentGraph::Connect(out, final);
            if (fed)
            {
                FragmentGraph::Connect(outNormal, normal);
                FragmentGraph::Connect(outDepth, depth);
            }
        }
        AFragment* g = FragmentToFragmentGraph(ssao, NAME(u"VYX_SFH_BeautyAndSSAO"));
        if (!g)
            return head;
        g->AddKeyword(NAME(u"SceneDraw"));
        s.Keep();
        return g;
    }

    // Scalable ambient obscurance, on the head's depth-stencil format.
    Objects::EFormat depthFormat = Objects::EFORMAT_D32_FLOAT;
    // The format stays D32 float if the head has no depth-stencil input or no target is bound to
    // it.
    if (InParameter* depthStencil = InputOf(head, NAME(u"depthstencil")))
        if (Devices::ATarget* target = depthStencil->AsTarget())
            depthFormat = target->Format();
    AFragment* sao = s.Acquire(NAME(u"VE_ScalableAmbientObscurance"));
    OutParameter* saoOut = s.Out0(sao);
    // With no device there is nothing to ask, and the format is treated as one that can be
    // sampled.
    const bool needsDepthPass =
        state->device && !state->device->Caps().SupportsFormat(depthFormat, kSampledUsage);
    AFragment* depthPass = nullptr;
    InParameter *onlyDepth = nullptr, *cameraSpace = nullptr, *depthStencil = nullptr;
    OutParameter *depthOut = nullptr, *margin = nullptr;
    if (needsDepthPass)
    {
        depthPass = s.Acquire(NAME(u"VE_NormalDepth32"));
        onlyDepth = s.In(depthPass, NAME(u"onlyDepth"));
        cameraSpace = s.In(sao, NAME(u"isCameraSpaceDepth"));
        depthOut = s.Out0(depthPass);
        depthStencil = s.In(sao, NAME(u"depthstencil"));
        margin = s.Out(sao, NAME(u"TileMargin"));
    }
    OutParameter* headOut = head ? s.Out0(head) : nullptr;
    InParameter* sceneBuffer = head ? s.In(sao, NAME(u"sceneBuffer")) : nullptr;
    if (!s.Ok())
        return head;
    AFragment* f = sao;
    if (needsDepthPass)
    {
        // The replacement pass is asked for depth alone, and the obscurance pass is told that this
        // depth is in camera space; both flags belong with the connection below.
        onlyDepth->AsBool(true);
        cameraSpace->AsBool(true);
        FragmentGraph::Connect(depthOut, depthStencil);
        // The graph exposes the tile margin beside the image. If it cannot be allocated, f stays
        // the obscurance pass and the build goes on without it.
        if (FragmentGraph* graph = GraphWithTileMargin(saoOut, margin))
            f = graph;
    }
    if (head)
    {
        FragmentGraph::Connect(headOut, sceneBuffer);
        SetFinalToNULL(head);
    }
    AFragment* g = FragmentToFragmentGraph(f, NAME(u"VYX_SFH_BeautyAndSAO"));
    if (!g)
        return head;
    g->AddKeyword(NAME(u"SceneDraw"));
    s.Keep();
    return g;
}

// Returns an empty pointer if the type or method is not handled, the device lacks what the method
// needs, a pass or port is not found, or the result needs a higher feature level than the device
// has.
Objects::ReturnPtr<AFragment> ScriptFragmentHelper::BuildAmbientOcclusionGraph(Devices::AVirtualDevice& device,
                                                                              EAmbientOcclusionType type,
                                                                              ENormalDepthAutoBuildMethod method,
                                                                              Objects::EFormat depthFormat)
{
    const bool sampled = device.Caps().SupportsFormat(depthFormat, kSampledUsage);
    AFragment* g = nullptr;
    if (type == eAmbientOcclusionScalable)
    {
        GraphStage s(u"BuildAmbientOcclusionGraph");
        AFragment* sao = s.Acquire(NAME(u"VE_ScalableAmbientObscurance"));
        AFragment* depthPass = nullptr;
        InParameter *onlyDepth = nullptr, *cameraSpace = nullptr, *depthStencil = nullptr;
        OutParameter *saoOut = nullptr, *depthOut = nullptr, *margin = nullptr;
        if (!sampled)
        {
            depthPass = s.Acquire(NAME(u"VE_NormalDepth32"));
            onlyDepth = s.In(depthPass, NAME(u"onlyDepth"));
            cameraSpace = s.In(sao, NAME(u"isCameraSpaceDepth"));
            depthOut = s.Out0(depthPass);
            depthStencil = s.In(sao, NAME(u"depthstencil"));
            saoOut = s.Out0(sao);
            margin = s.Out(sao, NAME(u"TileMargin"));
        }
        // Unlike AppendSSAOGraph there is no head to fall back on, so an incomplete stage yields
        // no graph at all.
        if (!s.Ok())
            return Objects::ReturnPtr<AFragment>();
        g = sao;
        if (!sampled)
        {
            onlyDepth->AsBool(true);
            cameraSpace->AsBool(true);
            FragmentGraph::Connect(depthOut, depthStencil);
            FragmentGraph* graph = GraphWithTileMargin(saoOut, margin);
            if (!graph)
                return Objects::ReturnPtr<AFragment>();
            // The new graph needs the higher level of its two passes, because the check at the end
            // compares the graph's own level with the device's.
            graph->FeatureLevel(HigherLevel(sao, depthPass));
            g = graph;
        }
        s.Keep();
        g->Name(NAME(u"VE_ScalableAmbientObscurance_DynamicGraph"));
        g->Description(NAME(u"Scalable Ambient Obscurance dynamic graph"));
        g->AddKeyword(NAME(u"SceneDraw"));
    }
    else if (type == eAmbientOcclusionFrontFaces || type == eAmbientOcclusionDoubleSided)
    {
        switch (method)
        {
        case eNormalDepthNone:
        {
            GraphStage s(u"BuildAmbientOcclusionGraph");
            g = s.Acquire(NAME(u"VE_SSAOFragment"));
            s.Keep();
            break;
        }
        case eNormalDepthReconstructed:
            // Normals are rebuilt by reading the depth buffer as a texture, so a format that
            // cannot be sampled leaves g null.
            if (sampled)
            {
                g = BuildSSAODynamicGraph(NAME(u"VE_ReconstructNormalFromDepth"), false);
                GraphStage s(u"BuildAmbientOcclusionGraph");
                // The input is mandatory for this method. A graph without "NDCDepth" is discarded,
                // while a null g passes through both branches untouched.
                if (InParameter* ndc = g ? s.In(g, NAME(u"NDCDepth")) : nullptr)
                    ndc->AsBool(true);
                else if (g)
                {
                    DiscardFragment(g);
                    g = nullptr;
                }
            }
            break;
        case eNormalDepthPass:
            // The pass delivers normals as output 0 and depth as output 1 at once, which takes two
            // render targets.
            if (device.Caps().simultaneousTargets >= 2)
                g = BuildSSAODynamicGraph(NAME(u"VE_NormalDepth32"), type == eAmbientOcclusionDoubleSided);
            break;
        default:
            break;
        }
    }
    // One check for every branch above: a graph beyond the device's level is discarded, and the
    // caller gets an empty pointer.
    if (g && g->FeatureLevel() > device.FeatureLevel())
    {
        DiscardFragment(g);
        g = nullptr;
    }
    return Objects::ReturnPtr<AFragment>(g);
}

// Feeds a normal-depth pass into the occlusion pass and exposes the image and the tile margin as
// the graph's outputs. For double-sided occlusion a second copy of the pass renders back faces, of
// which only the depth is used. Lookups come first, so nothing is set or connected if a required
// port is missing.
AFragment* ScriptFragmentHelper::BuildSSAODynamicGraph(Objects::UString* passName, bool doubleSided)
{
    if (!passName)
        return nullptr;
    GraphStage s(u"BuildSSAODynamicGraph");
    AFragment* pass = s.Acquire(passName);
    if (!pass)
        return nullptr;
    AFragment* ssao = s.Acquire(NAME(u"VE_SSAOFragment"));
    // Looked up directly because ShareEnable needs the effective input. On a miss the name is
    // asked for again through the stage, so that Ok() takes account of it.
    AParameter* enabled = pass->EffectiveInput(NAME(u"Enabled"));
    if (!enabled)
        s.In(pass, NAME(u"Enabled"));
    OutParameter* passNormal = s.Out0(pass);
    // Depth is taken by position, not by name; the name "1" is only used to put a missing second
    // output before the stage.
    OutParameter* passDepth = OutputOf(pass, 1);
    if (!passDepth)
        s.Out(pass, NAME(u"1"));
    InParameter* normal = s.In(ssao, NAME(u"frontFaceNormal"));
    InParameter* depth = s.In(ssao, NAME(u"frontFaceDepth"));
    OutParameter* out = s.Out0(ssao);
    OutParameter* margin = s.Out(ssao, NAME(u"TileMargin"));
    AFragment* back = doubleSided ? s.Acquire(passName) : nullptr;
    AParameter* backEnabled = back ? back->EffectiveInput(NAME(u"Enabled")) : nullptr;
    OutParameter* backDepth = back ? OutputOf(back, 1) : nullptr;
    InParameter* backDepthIn = doubleSided ? s.In(ssao, NAME(u"backFaceDepth")) : nullptr;
    // The back pass is checked the same way, but only if it was acquired.
    if (back && !backEnabled)
        s.In(back, NAME(u"Enabled"));
    if (back && !backDepth)
        s.Out(back, NAME(u"1"));
    if (!s.Ok())
        return nullptr;

    // This input is optional: it is looked up outside the stage, and a pass without it is used as
    // it is. It must not be shared, since the back pass sets it to the opposite value.
    if (InParameter* front = InputOf(pass, NAME(u"FrontFaces")))
    {
        front->AsBool(true);
        front->IsNotSharableParam(true);
    }
    ShareEnable(enabled);
    FragmentGraph::Connect(passNormal, normal);
    FragmentGraph::Connect(passDepth, depth);
    if (back)
    {
        if (InParameter* front = InputOf(back, NAME(u"FrontFaces")))
        {
            front->AsBool(false);
            front->IsNotSharableParam(true);
        }
        // To show back faces the front ones must be culled; this setting, too, belongs to the back
        // pass alone.
        if (InParameter* cull = InputOf(back, NAME(u"cullMode")))
        {
            cull->AsString(u"ECullFront");
            cull->IsNotSharableParam(true);
        }
        ShareEnable(backEnabled);
        FragmentGraph::Connect(backDepth, backDepthIn);
    }

    auto* graph = new (std::nothrow) FragmentGraph();
    if (!graph)
        return nullptr;
    std::u16string name = u"VE_ScreenSpaceAmbientOcclusion_";
    if (doubleSided)
        name += u"Double_";
    // Drops the first three characters of the pass name. "VE_NormalDepth32" built double-sided
    // gives "VE_ScreenSpaceAmbientOcclusion_Double_NormalDepth32"; a name of three characters or
    // fewer adds nothing.
    const std::u16string pass3(passName->Text());
    name += pass3.size() > 3 ? pass3.substr(3) : std::u16string();
    graph->Name(Objects::Intern(name.c_str()));
    // The back pass need not be counted, as it is acquired under the same name as the front one.
    graph->FeatureLevel(HigherLevel(ssao, pass));
    graph->Description(NAME(u"Screen-space ambient occlusion dynamic graph"));
    graph->AddKeyword(NAME(u"SceneDraw"));
    graph->AddGraph(out, false);
    graph->AddGraph(margin, false);
    s.Keep();
    return graph;
}

// Returns null for an algorithm other than FXAA or SMAA, or if a port is missing; the source is
// then not connected. A null source is allowed and leaves the input open. Detaching the old head
// is left to the caller.
AFragment* ScriptFragmentHelper::MakeAntiAliasingGraph(EAntiAliasingAlgorithm algorithm, OutParameter* source)
{
    if (algorithm != eAntiAliasingFXAA && algorithm != eAntiAliasingSMAA)
        return nullptr;
    GraphStage s(u"MakeAntiAliasingGraph");
    const bool fxaa = algorithm == eAntiAliasingFXAA;
    AFragment* f = s.Acquire(fxaa ? NAME(u"NPR_FXAA_Graph") : NAME(u"VE_SubpixelMorphologicalAntialiasing"));
    // The two fragments name their input differently, but both must have "output", the name by
    // which MakeImageLineAndMergeGraph later finds the result.
    InParameter* input = s.In(f, fxaa ? NAME(u"scene") : NAME(u"input"));
    s.Out(f, NAME(u"output"));
    if (!s.Ok())
        return nullptr;
    if (source)
        FragmentGraph::Connect(source, input);
    s.Keep();
    return f;
}

#undef NAME
} // namespace Utilities
} // namespace Vyx
