// The non-photorealistic chain: fill post-processing, lines, strokes and
// image processing.

#include "platform/devices/fragments/AFragmentParameter.h"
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
using Devices::AParameter;
using Devices::FragmentGraph;
using Devices::InParameter;
using Devices::OutParameter;

#define NAME(text) VYX_GRAPH_NAME(text)

namespace
{
// Anti-aliasing values other than FXAA and SMAA ask for none.
EAntiAliasingAlgorithm AntiAliasing(EAntiAliasingAlgorithm value)
{
    return value == eAntiAliasingFXAA || value == eAntiAliasingSMAA ? value : eAntiAliasingNone;
}

// Appending a pass P at its input I: the head's output (0, or the named one)
// feeds I, the old head's "final" is detached and P becomes the head. The
// ports are looked up when the step is made and used by Apply once the
// stage is known to be complete; with no head P simply becomes the head.
struct Append
{
    // With no head at construction, from and at stay null and only pass is set.
    AFragment* pass = nullptr;
    OutParameter* from = nullptr;
    InParameter* at = nullptr;

    Append() = default;
    Append(GraphStage& s, AFragment* head, AFragment* p, Objects::UString* input, Objects::UString* output = nullptr)
        : pass(p)
    {
        // Without a head there is nothing to connect, so no port is looked up and a first pass
        // cannot fail the stage over an input it will not use.
        if (!head)
            return;
        from = output ? s.Out(head, output) : s.Out0(head);
        at = s.In(p, input);
    }
    // The head passed here must be the one the step was constructed with, or null in both cases,
    // because from and at belong to that fragment. Callers test the stage's Ok() first, since the
    // ports are used here without a check.
    void Apply(AFragment*& head) const
    {
        if (head)
        {
            FragmentGraph::Connect(from, at);
            ScriptFragmentHelper::SetFinalToNULL(head);
        }
        head = pass;
    }
};

// The paper parameter set of a pencil-wiggle pass.
struct PaperSet
{
    // This pointer doubles as the marker of an empty set: it is null after default construction,
    // and Apply tests it alone.
    InParameter* sceneAdd = nullptr;
    InParameter* fillNoiseAmp = nullptr;
    InParameter* noiseScale = nullptr;
    InParameter* frayStrength = nullptr;
    InParameter* octaveLimit = nullptr;
    InParameter* blendPaper = nullptr;

    PaperSet() = default;
    PaperSet(GraphStage& s, AFragment* pencil)
        : sceneAdd(s.In(pencil, NAME(u"sceneAdd"))), fillNoiseAmp(s.In(pencil, NAME(u"fillNoiseAmp"))),
          noiseScale(s.In(pencil, NAME(u"noiseScale"))), frayStrength(s.In(pencil, NAME(u"frayStrength"))),
          octaveLimit(s.In(pencil, NAME(u"octaveLimit"))), blendPaper(s.In(pencil, NAME(u"blendPaper")))
    {
    }
    // Can be called unconditionally: a default-made set does nothing. For a filled set the stage's
    // Ok() must have been tested before, because the other five pointers are used unchecked.
    void Apply() const
    {
        if (!sceneAdd)
            return;
        sceneAdd->AsFloat3(0.135f, 0.135f, 0.135f);
        fillNoiseAmp->AsFloat(0.001f);
        noiseScale->AsFloat(0.2f);
        frayStrength->AsFloat(0.6f);
        octaveLimit->AsInt(1);
        blendPaper->AsBool(true);
    }
};

// Gives an input a name of its own; the pass keeps finding it by its
// internal name.
void RenameInput(AParameter* input, Objects::UString* name)
{
    if (!input)
        return;
    // Writing the internal name back to itself must come before Name() below; it pins the old
    // name, by which the pass goes on finding the input.
    if (auto* fp = static_cast<Devices::AFragmentParameter*>(
            input->GetInterface(Devices::AFragmentParameter::InterfaceID())))
        fp->InternalName(fp->InternalName());
    input->Name(name);
}

// One step of a stage builder that appends a single pass at an input.
AFragment* AppendOne(const wchar* builder, AFragment* head, Objects::UString* passName, Objects::UString* input,
                     Objects::UString* output = nullptr)
{
    GraphStage s(builder);
    AFragment* p = s.Acquire(passName);
    Append step(s, head, p, input, output);
    // On failure the caller gets its own head back with nothing connected. Callers compare the
    // returned head with the old one to learn whether the pass was added.
    if (!s.Ok())
        return head;
    step.Apply(head);
    s.Keep();
    return head;
}
} // namespace

// Each effect runs in a GraphStage of its own, so one that cannot be completed is skipped and the
// next continues from the same head. The order of the blocks is the order of the passes in the
// chain: bloom, depth of field, mean shift, blur, posterize, the object-id passes, then contrast.
AFragment* ScriptFragmentHelper::AppendBeautyPostProcessGraph(GraphBuildState* state, AFragment* head,
                                                              AFragment** normalPass)
{
    if (!state)
        return head;
    const wchar* builder = u"AppendBeautyPostProcessGraph";
    if (state->image.bloom())
        head = AppendOne(builder, head, NAME(u"VE_Bloom"), NAME(u"input"));
    if (state->image.dof())
    {
        // Append handles a single input, but this step has four passes and feeds the head into two
        // of them, so its ports are collected by hand.
        GraphStage s(builder);
        AFragment* down = s.Acquire(NAME(u"VE_DownsamplePass"));
        AFragment* blur = s.Acquire(NAME(u"VE_GaussianBlurPass"));
        AFragment* coc = s.Acquire(NAME(u"VE_DOFCOC"));
        AFragment* blend = s.Acquire(NAME(u"VE_DOFBlendSimple"));
        OutParameter* headOut = head ? s.Out0(head) : nullptr;
        InParameter* downIn = head ? s.In(down, NAME(u"Source")) : nullptr;
        InParameter* blendSource = head ? s.In(blend, NAME(u"source")) : nullptr;
        OutParameter* downOut = s.Out0(down);
        InParameter* blurIn = s.In(blur, NAME(u"input"));
        OutParameter* blurOut = s.Out0(blur);
        InParameter* blurTexture = s.In(blend, NAME(u"blurTexture"));
        OutParameter* cocOut = s.Out0(coc);
        InParameter* cocTexture = s.In(blend, NAME(u"circleOfConfusionTexture"));
        // Nothing is connected until all lookups have succeeded, so a failed stage leaves the
        // head's connections as they were.
        if (s.Ok())
        {
            SetFinalToNULL(blur);
            if (head)
            {
                // The head's output goes two ways: through the downsample and blur passes into
                // blurTexture, and directly into the blend's source as the sharp image. The
                // circle-of-confusion pass supplies the third input, and the blend becomes the new
                // head.
                FragmentGraph::Connect(headOut, downIn);
                FragmentGraph::Connect(headOut, blendSource);
            }
            FragmentGraph::Connect(downOut, blurIn);
            FragmentGraph::Connect(blurOut, blurTexture);
            FragmentGraph::Connect(cocOut, cocTexture);
            SetFinalToNULL(head);
            head = blend;
            s.Keep();
        }
    }
    if (state->fill.meanShift())
        head = AppendOne(builder, head, NAME(u"NPR_MeanShiftPass"), NAME(u"input"));
    // The comparison is strict, so a width of zero adds no pass.
    if (state->fill.blurWidth() > 0.0f)
    {
        GraphStage s(builder);
        AFragment* blur = s.Acquire(NAME(u"NPR_BlurPostPass"));
        InParameter* width = s.In(blur, NAME(u"blurWidth"));
        Append step(s, head, blur, NAME(u"input"));
        if (s.Ok())
        {
            width->AsFloat(state->fill.blurWidth());
            step.Apply(head);
            s.Keep();
        }
    }
    if (state->fill.posterize())
    {
        // With grayscale on, a single ink pass does the posterizing; otherwise the colour goes to
        // HSV, is posterized there and is converted back to RGB.
        if (state->image.grayscale())
        {
            AFragment* before = head;
            head = AppendOne(builder, head, NAME(u"NPR_InkCelShadePass"), NAME(u"scene"), NAME(u"output"));
            // Recorded only when the pass was really added. AppendImageProcessGraph reads the
            // colour space later and then leaves out a second grayscale conversion.
            if (head != before)
                state->internalState.colorSpace(eGraphColorSpaceGray);
        }
        else
        {
            GraphStage s(builder);
            AFragment* toHSV = s.Acquire(NAME(u"NPR_RGBtoHSVPass"));
            AFragment* posterize = s.Acquire(NAME(u"NPR_PosterizeHSVPostPass"));
            AFragment* toRGB = s.Acquire(NAME(u"NPR_HSVtoRGBPass"));
            // All three links are planned before any is made, so the second and third name the
            // pass that will be head by then. Applying them in the same order keeps that true:
            // after first.Apply the head is toHSV, which is the fragment second took its output
            // from.
            const Append first(s, head, toHSV, NAME(u"scene"), NAME(u"output"));
            const Append second(s, toHSV, posterize, NAME(u"scene"), NAME(u"output"));
            const Append third(s, posterize, toRGB, NAME(u"scene"), NAME(u"output"));
            if (s.Ok())
            {
                first.Apply(head);
                second.Apply(head);
                third.Apply(head);
                s.Keep();
            }
        }
    }
    // These passes share one wiring: the image at "input" and the object ids at "objid". The order
    // of the entries is the order in the chain, so wash works on the result of edge darkening.
    const struct
    {
        bool on;
        Objects::UString* name;
    } shaded[] = {
        {state->fill.edgeDarkening(), NAME(u"NPR_EdgeDarkeningPass")},
        {state->fill.wash(), NAME(u"NPR_WashPass")},
        {state->fill.pigmentation(), NAME(u"NPR_PigmentationPass")},
    };
    for (const auto& step : shaded)
    {
        if (!step.on)
            continue;
        GraphStage s(builder);
        // Asked for inside the loop, after the switch is tested, so that the normal pass is
        // requested only when an enabled step needs it.
        AFragment* normals = GetNormalPass(normalPass);
        s.Require(normals, NAME(u"NPR_NormalDepthIDPass"));
        AFragment* p = s.Acquire(step.name);
        OutParameter* ids = s.Out(normals, NAME(u"outid"));
        InParameter* objid = s.In(p, NAME(u"objid"));
        Append append(s, head, p, NAME(u"input"));
        if (s.Ok())
        {
            // The ids are a side input. The normal pass does not become the head, so its "final"
            // is left alone here, while append moves the image chain on.
            FragmentGraph::Connect(ids, objid);
            append.Apply(head);
            s.Keep();
        }
    }
    if (state->image.lightDark() == eGraphEffectOnFill)
        head = AppendOne(builder, head, NAME(u"NPR_ContrastEnhance"), NAME(u"scene"), NAME(u"output"));
    if (state->image.brightnessContrast() == eGraphEffectOnFill)
    {
        GraphStage s(builder);
        AFragment* mono = s.Acquire(NAME(u"NPR_MonochromePostPass"));
        InParameter* gray = s.In(mono, NAME(u"useGrayscale"));
        InParameter* contrast = s.In(mono, NAME(u"useContrast"));
        Append step(s, head, mono, NAME(u"scene"));
        if (s.Ok())
        {
            mono->Name(NAME(u"VYX_SFH_NPR_FillContrast"));
            step.Apply(head);
            // The pass can do both jobs; grayscale is turned off explicitly so that only contrast
            // acts on the fill. AppendImageProcessGraph acquires the same pass for the whole image
            // and sets the two switches from the state.
            gray->AsBool(false);
            contrast->AsBool(true);
            s.Keep();
        }
    }
    return head;
}

// Has three outcomes: with neither lines nor paper the fill comes back unchanged, with paper alone
// a pencil pass is put over the fill, and with lines a composite is built and merged with it. If a
// lookup fails, the fill is returned before any connection is made.
AFragment* ScriptFragmentHelper::MakeImageLineAndMergeGraph(GraphBuildState* state, AFragment* fill,
                                                            AFragment** normalPass)
{
    if (!state)
        return fill;
    const wchar* builder = u"MakeImageLineAndMergeGraph";
    const float silhouetteWidth = state->edges.silhouetteWidth();
    const float edgeWidth = state->edges.edgeWidth();
    const int pastel = state->image.pastel();
    GraphStage s(builder);

    if (silhouetteWidth == 0.0f && edgeWidth == 0.0f)
    {
        if (pastel == eGraphPaperNone)
            return fill;
        AFragment* pencil = s.Acquire(NAME(u"NPR_PencilWigglePostPass"));
        InParameter* ignore = s.In(pencil, NAME(u"ignoreLines"));
        OutParameter* fillOut = fill ? s.Out(fill, NAME(u"output")) : nullptr;
        InParameter* pencilFill = fill ? s.In(pencil, NAME(u"fill")) : nullptr;
        // Only eGraphPaperWithParameters looks up and sets the paper inputs. Other paper modes get
        // an empty set, so the pass keeps the values it came with.
        const PaperSet paper = pastel == eGraphPaperWithParameters ? PaperSet(s, pencil) : PaperSet();
        if (!s.Ok())
            return fill;
        pencil->Name(NAME(u"VYX_SFH_NPR_PastelComposite"));
        if (fill)
            FragmentGraph::Connect(fillOut, pencilFill);
        // Nothing is connected to the pencil pass's line input on this path, so the pass is told
        // to leave lines out.
        ignore->AsBool(true);
        SetFinalToNULL(fill);
        paper.Apply();
        s.Keep();
        return pencil;
    }

    // Every port of the line stage is looked up before anything is connected.
    AFragment* normals = GetNormalPass(normalPass);
    // Both kinds of line are derived from the normal pass: silhouettes from its object ids, edges
    // from its depth and normals. It is therefore required for the whole stage.
    s.Require(normals, NAME(u"NPR_NormalDepthIDPass"));
    AFragment* composite = s.Acquire(NAME(u"NPR_EdgeComposite"));

    AFragment *outline = nullptr, *silhouetteDilation = nullptr;
    OutParameter *ids = nullptr, *silhouettes = nullptr, *silhouetteDilated = nullptr;
    InParameter *objid = nullptr, *silhouetteScene = nullptr, *compositeSilhouette = nullptr;
    InParameter *silhouetteRadius = nullptr, *silhouetteDark = nullptr;
    if (silhouetteWidth > 0.0f)
    {
        outline = s.Acquire(NAME(u"NPR_SilhouetteOnlyPostPass"));
        ids = s.Out(normals, NAME(u"outid"));
        objid = s.In(outline, NAME(u"objid"));
        silhouettes = s.Out(outline, NAME(u"outsiledge"));
        compositeSilhouette = s.In(composite, NAME(u"silhouette"));
        // A silhouette up to 1 wide is used as the outline pass delivers it; only a wider one
        // needs a dilation pass.
        if (silhouetteWidth > 1.0f)
        {
            silhouetteDilation = s.Acquire(NAME(u"NPR_Dilation"));
            silhouetteScene = s.In(silhouetteDilation, NAME(u"scene"));
            silhouetteDilated = s.Out(silhouetteDilation, NAME(u"output"));
            silhouetteRadius = s.In(silhouetteDilation, NAME(u"dilateRadius"));
            silhouetteDark = s.In(silhouetteDilation, NAME(u"dilateDark"));
        }
    }

    AFragment *changes = nullptr, *maxFilter = nullptr, *edgeDilation = nullptr;
    OutParameter *perspDepth = nullptr, *norms = nullptr, *depthOut = nullptr, *normalOut = nullptr;
    OutParameter *creases = nullptr, *edgeDilated = nullptr;
    InParameter *depthIn = nullptr, *normalsIn = nullptr, *depthGradients = nullptr, *normalGradients = nullptr;
    InParameter *compositeEdge = nullptr, *edgeScene = nullptr, *edgeRadius = nullptr, *edgeDark = nullptr;
    if (edgeWidth > 0.0f)
    {
        changes = s.Acquire(NAME(u"NPR_NormalDepthChangesPass"));
        maxFilter = s.Acquire(NAME(u"NPR_NormalDepthMaxFilterPass"));
        perspDepth = s.Out(normals, NAME(u"outperspdepth"));
        norms = s.Out(normals, NAME(u"outnorm"));
        depthIn = s.In(changes, NAME(u"depth"));
        normalsIn = s.In(changes, NAME(u"normals"));
        depthOut = s.Out(changes, NAME(u"depthoutput"));
        normalOut = s.Out(changes, NAME(u"normaloutput"));
        depthGradients = s.In(maxFilter, NAME(u"depthGradients"));
        normalGradients = s.In(maxFilter, NAME(u"normalGradients"));
        creases = s.Out(maxFilter, NAME(u"output"));
        compositeEdge = s.In(composite, NAME(u"edge"));
        // The max filter's lines count as 2 wide. A width of exactly 2 goes straight to the
        // composite, and a smaller or larger one passes through a dilation that thins or widens
        // it.
        if (edgeWidth != 2.0f)
        {
            edgeDilation = s.Acquire(NAME(u"NPR_Dilation"));
            edgeScene = s.In(edgeDilation, NAME(u"scene"));
            edgeDilated = s.Out(edgeDilation, NAME(u"output"));
            edgeRadius = s.In(edgeDilation, NAME(u"dilateRadius"));
            edgeDark = s.In(edgeDilation, NAME(u"dilateDark"));
        }
    }
    InParameter* mapColor = pastel != eGraphPaperNone ? s.In(composite, NAME(u"edgeCompMapColor")) : nullptr;

    // Lines get their own anti-aliasing only if the image as a whole gets none, because
    // AppendImageProcessGraph smooths the merged lines too. With FXAA for edges and none for the
    // image, separateLines is true; with SMAA for the image it is false.
    const EAntiAliasingAlgorithm lineAntiAliasing = AntiAliasing(state->edges.mlaa());
    const bool separateLines =
        lineAntiAliasing != eAntiAliasingNone && AntiAliasing(state->image.mlaa()) == eAntiAliasingNone;
    AFragment* result = composite;
    PaperSet paper;
    OutParameter* compositeOut = nullptr;
    InParameter* resultEdge = nullptr;
    // In these cases the composite draws the lines alone and a second pass merges them with the
    // fill, which leaves room for anti-aliasing between the two. Otherwise result stays the
    // composite itself and takes the fill directly.
    if (separateLines || pastel != eGraphPaperNone)
    {
        result = s.Acquire(pastel != eGraphPaperNone ? NAME(u"NPR_PencilWigglePostPass") : NAME(u"NPR_EdgeComposite"));
        compositeOut = s.Out(composite, NAME(u"output"));
        resultEdge = s.In(result, NAME(u"edge"));
        if (pastel == eGraphPaperWithParameters)
            paper = PaperSet(s, result);
    }
    // The fill goes into result, not into the line composite when the two differ. The pencil pass
    // calls this input "fill", the edge composite "scene".
    OutParameter* fillOut = fill ? s.Out0(fill) : nullptr;
    InParameter* resultFill =
        fill ? s.In(result, pastel != eGraphPaperNone ? NAME(u"fill") : NAME(u"scene")) : nullptr;
    // The returned port is not needed; the lookup is made so that the Ok() test below also covers
    // the output of the result.
    s.Out0(result);
    // This is the last exit that leaves the fill untouched. From here on, the ports of the enabled
    // branches are used without further checks.
    if (!s.Ok())
        return fill;

    if (outline)
    {
        FragmentGraph::Connect(ids, objid);
        if (silhouetteDilation)
        {
            silhouetteDilation->Name(NAME(u"VYX_SFH_NPR_Dilation_Silhouette"));
            FragmentGraph::Connect(silhouettes, silhouetteScene);
            SetFinalToNULL(outline);
            FragmentGraph::Connect(silhouetteDilated, compositeSilhouette);
            SetFinalToNULL(silhouetteDilation);
            // The silhouette and edge dilations are the same kind of pass with the same parameter
            // names but different values, so neither may share these parameters with the other.
            silhouetteRadius->IsNotSharableParam(true);
            silhouetteDark->IsNotSharableParam(true);
            silhouetteDark->AsBool(true);
            // Half of the width beyond 1 goes to each side of the line: a width of 2 gives a
            // radius of 0.5, and 3 gives 1. The branch is entered only above 1, so the radius is
            // always positive.
            silhouetteRadius->AsFloat(silhouetteWidth * 0.5f - 0.5f);
        }
        else
        {
            FragmentGraph::Connect(silhouettes, compositeSilhouette);
            SetFinalToNULL(outline);
        }
    }
    if (changes)
    {
        // Depth and normals are turned into two gradient images by the changes pass, and the max
        // filter combines them into the single line image that goes to the composite.
        FragmentGraph::Connect(perspDepth, depthIn);
        FragmentGraph::Connect(norms, normalsIn);
        FragmentGraph::Connect(depthOut, depthGradients);
        FragmentGraph::Connect(normalOut, normalGradients);
        if (!edgeDilation)
        {
            FragmentGraph::Connect(creases, compositeEdge);
            SetFinalToNULL(maxFilter);
        }
        else
        {
            edgeDilation->Name(NAME(u"VYX_SFH_NPR_Dilation_Edge"));
            FragmentGraph::Connect(creases, edgeScene);
            SetFinalToNULL(maxFilter);
            FragmentGraph::Connect(edgeDilated, compositeEdge);
            SetFinalToNULL(edgeDilation);
            edgeRadius->IsNotSharableParam(true);
            edgeDark->IsNotSharableParam(true);
            // The direction is held in this flag because the radius below loses its sign: true
            // widens lines beyond 2, false thins them.
            edgeDark->AsBool(edgeWidth > 2.0f);
            // Measured from the natural width of 2. A width of 4 gives radius 1 with the dark flag
            // set; a width of 1 gives -0.5, stored as 0.5 with the flag clear.
            const float radius = edgeWidth * 0.5f - 1.0f;
            edgeRadius->AsFloat(radius < 0.0f ? -radius : radius);
        }
    }
    if (mapColor)
        mapColor->IsNotSharableParam(true);

    if (result != composite)
    {
        AFragment* antiAliased = nullptr;
        if (separateLines)
        {
            result->Name(NAME(u"VYX_SFH_NPR_FillComposite"));
            // Lines that cannot be anti-aliased (reported) join the composite as they are.
            antiAliased = MakeAntiAliasingGraph(lineAntiAliasing, compositeOut);
        }
        else
            result->Name(NAME(u"VYX_SFH_NPR_PastelComposite"));
        SetFinalToNULL(composite);
        // MakeAntiAliasingGraph has already connected compositeOut to its own input, so on success
        // only its output is left to connect. On null the composite feeds the merge directly, and
        // the lines are kept.
        if (antiAliased)
        {
            FragmentGraph::Connect(OutputOf(antiAliased, NAME(u"output")), resultEdge);
            SetFinalToNULL(antiAliased);
        }
        else
            FragmentGraph::Connect(compositeOut, resultEdge);
        paper.Apply();
    }
    if (fill)
    {
        // The fill joins after the line chain, so anti-aliasing of separate lines does not touch
        // it.
        FragmentGraph::Connect(fillOut, resultFill);
        SetFinalToNULL(fill);
    }
    s.Keep();

    AFragment* g = FragmentToFragmentGraph(result, NAME(u"VYX_SFH_Edges"));
    // The lookup name is the name given to the dilation above, an underscore and the parameter's
    // name. Change the two strings together; RenameInput ignores a null input, so a mismatch would
    // just leave the parameter unrenamed.
    if (silhouetteDilation)
        RenameInput(InputOf(silhouetteDilation, NAME(u"VYX_SFH_NPR_Dilation_Silhouette_dilateRadius")),
                    NAME(u"SilhouetteDilateRadius"));
    if (edgeDilation)
        RenameInput(InputOf(edgeDilation, NAME(u"VYX_SFH_NPR_Dilation_Edge_dilateRadius")),
                    NAME(u"EdgeDilateRadius"));
    // If grouping fails, the connected but ungrouped result is returned, because the fill has
    // already been wired into it.
    return g ? g : result;
}

// Does nothing unless the edge state asks for strokes. The stroke pass reads the head's port named
// "output", not simply its output 0, so a head without that port leaves the stage incomplete and
// is returned as it is.
AFragment* ScriptFragmentHelper::AppendStrokeGraph(GraphBuildState* state, AFragment* head)
{
    if (!state || !state->edges.strokeGraph())
        return head;
    GraphStage s(u"AppendStrokeGraph");
    AFragment* stroke = s.Acquire(NAME(u"NPR_StrokePass"));
    OutParameter* from = head ? s.Out(head, NAME(u"output")) : nullptr;
    InParameter* at = head ? s.In(stroke, NAME(u"input")) : nullptr;
    s.Out0(stroke);
    if (!s.Ok())
        return head;
    if (head)
        FragmentGraph::Connect(from, at);
    AFragment* g = FragmentToFragmentGraph(stroke, NAME(u"VYX_SFH_Stroke"));
    if (!g)
        return head;
    s.Keep();
    return g;
}

AFragment* ScriptFragmentHelper::AppendImageProcessGraph(GraphBuildState* state, AFragment* head)
{
    // Even without a state the head is wrapped under the usual graph name, so callers get the same
    // kind of result.
    if (!state)
        return FragmentToFragmentGraph(head, NAME(u"VYX_SFH_ImageProcessing"));
    const wchar* builder = u"AppendImageProcessGraph";
    // Kept for the end of the function, where the width is renamed and set; it stays null if no
    // blur was added.
    AFragment* blur = nullptr;
    if (state->image.blurWidth() > 0.0f)
    {
        GraphStage s(builder);
        AFragment* b = s.Acquire(NAME(u"NPR_BlurPostPass"));
        InParameter* width = s.In(b, NAME(u"blurWidth"));
        Append step(s, head, b, NAME(u"input"));
        if (s.Ok())
        {
            b->Name(NAME(u"VYX_SFH_NPR_Image_Blur"));
            // The fill stage may have added the same blur pass with a width of its own, so this
            // width must not be shared with it.
            width->IsNotSharableParam(true);
            step.Apply(head);
            s.Keep();
            blur = b;
        }
    }
    if (state->image.lightDark() == eGraphEffectOnImage)
        head = AppendOne(builder, head, NAME(u"NPR_ContrastEnhance"), NAME(u"scene"), NAME(u"output"));
    if (state->image.pencil())
    {
        if (state->image.grayscale())
        {
            AFragment* before = head;
            head = AppendOne(builder, head, NAME(u"NPR_GraphitePass"), NAME(u"scene"), NAME(u"output"));
            // Graphite output is already gray. Recording that here keeps the monochrome step below
            // from converting it again.
            if (head != before)
                state->internalState.colorSpace(eGraphColorSpaceGray);
        }
        else
        {
            GraphStage s(builder);
            AFragment* toHSV = s.Acquire(NAME(u"NPR_RGBtoHSVPass"));
            AFragment* pencil = s.Acquire(NAME(u"NPR_ColorPencilPass"));
            AFragment* gray = s.Acquire(NAME(u"NPR_ColorPencilGrayPass"));
            AFragment* blend = s.Acquire(NAME(u"NPR_ColorPencilBlendPass"));
            const Append first(s, head, toHSV, NAME(u"scene"));
            // One HSV output feeds three passes: the pencil pass, whose result becomes the blend's
            // hue, the gray pencil pass, whose result becomes its shade, and the blend itself.
            OutParameter* hsv = s.Out0(toHSV);
            InParameter* pencilScene = s.In(pencil, NAME(u"scene"));
            InParameter* grayScene = s.In(gray, NAME(u"scene"));
            InParameter* blendScene = s.In(blend, NAME(u"scene"));
            OutParameter* pencilOut = s.Out0(pencil);
            InParameter* hue = s.In(blend, NAME(u"hue"));
            OutParameter* grayOut = s.Out0(gray);
            InParameter* shade = s.In(blend, NAME(u"shade"));
            if (s.Ok())
            {
                // Makes toHSV the head for the moment; once its three readers are connected it is
                // detached, and the blend takes over as head.
                first.Apply(head);
                FragmentGraph::Connect(hsv, pencilScene);
                FragmentGraph::Connect(hsv, grayScene);
                FragmentGraph::Connect(hsv, blendScene);
                SetFinalToNULL(toHSV);
                FragmentGraph::Connect(pencilOut, hue);
                SetFinalToNULL(pencil);
                FragmentGraph::Connect(grayOut, shade);
                SetFinalToNULL(gray);
                head = blend;
                s.Keep();
            }
        }
    }
    // True only if gray is wanted and no earlier step produced it. With pencil and grayscale on, a
    // successful graphite pass makes this false, and the monochrome pass is then added only for
    // contrast or tint.
    const bool gray = state->image.grayscale() && state->internalState.colorSpace() != eGraphColorSpaceGray;
    const bool contrast = state->image.brightnessContrast() == eGraphEffectOnImage;
    if (contrast || gray || state->image.tint())
    {
        GraphStage s(builder);
        AFragment* mono = s.Acquire(NAME(u"NPR_MonochromePostPass"));
        InParameter* useGray = s.In(mono, NAME(u"useGrayscale"));
        InParameter* useContrast = s.In(mono, NAME(u"useContrast"));
        Append step(s, head, mono, NAME(u"scene"));
        if (s.Ok())
        {
            step.Apply(head);
            useGray->AsBool(gray);
            // Set inside the Ok() branch, so the state says gray only when the converting pass is
            // in the chain.
            if (gray)
                state->internalState.colorSpace(eGraphColorSpaceGray);
            useContrast->AsBool(contrast);
            s.Keep();
        }
    }
    if (state->image.saturate())
        head = AppendOne(builder, head, NAME(u"NPR_ModifyHSVPass"), NAME(u"scene"));
    // The condition relies on eAntiAliasingNone being zero. Anti-aliasing comes last so that it
    // smooths the finished image, lines included.
    if (const EAntiAliasingAlgorithm aa = AntiAliasing(state->image.mlaa()))
    {
        GraphStage s(builder);
        OutParameter* from = head ? s.Out(head, NAME(u"output")) : nullptr;
        if (s.Ok())
            if (AFragment* antiAliased = MakeAntiAliasingGraph(aa, from))
            {
                // The old head is detached only once a replacement exists; if anti-aliasing cannot
                // be built, the head remains the end of the chain.
                SetFinalToNULL(head);
                head = antiAliased;
            }
    }
    AFragment* g = FragmentToFragmentGraph(head, NAME(u"VYX_SFH_ImageProcessing"));
    if (blur)
    {
        // Done after wrapping, in this order: find the width under its prefixed name, rename it,
        // then look it up under the new name to set the value. The prefix is the name given to the
        // blur pass above, so the two must match.
        RenameInput(InputOf(blur, NAME(u"VYX_SFH_NPR_Image_Blur_blurWidth")), NAME(u"ImageBlurWidth"));
        if (InParameter* width = InputOf(blur, NAME(u"ImageBlurWidth")))
            width->AsFloat(state->image.blurWidth());
    }
    return g;
}

// Runs the stages in a fixed order, each taking the head the previous one returned. Fill effects
// come before the merge and so leave lines alone, while image effects act on both. The last stage
// also reads the colour space that the first may have set, so the two cannot be swapped.
AFragment* ScriptFragmentHelper::AppendNPRGraph(GraphBuildState* state, AFragment* beauty, AFragment** normalPass)
{
    AFragment* h = AppendBeautyPostProcessGraph(state, beauty, normalPass);
    h = MakeImageLineAndMergeGraph(state, h, normalPass);
    h = AppendStrokeGraph(state, h);
    h = AppendImageProcessGraph(state, h);
    AFragment* g = FragmentToFragmentGraph(h, NAME(u"VYX_SFH_BeautyAndNPR"));
    // The result is null if the final graph cannot be made, so the keyword is added only to an
    // existing one.
    if (g)
        g->AddKeyword(NAME(u"SceneDraw"));
    return g;
}

#undef NAME
} // namespace Utilities
} // namespace Vyx
