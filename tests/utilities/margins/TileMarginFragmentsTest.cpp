/*
 * Runs margin fragments, made by class name, through small fragment graphs and compares their
 * float2 TileMargin output with hand-computed values. Each table row goes from Check to Evaluate,
 * which makes the margin, connects one Feeder output per fed input, writes the row's own values
 * straight into inputs, interprets the graph and reads the output back. Every evaluation makes its
 * own margin and feeder, so rows share no parameter values. The fixture initializes the toolkit
 * before the first test and shuts it down after the last. A final test covers class ids,
 * initialization checks and clones without using the tables.
 */
#include "library/GFXToolkit.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "utilities/margins/npr/NPR_FinalFragmentMarginFragment.h"
#include "utilities/margins/npr/NPR_MonochromePostPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_ColorPencilBlendPassMarginFragment.h"
#include "utilities/margins/passthrough/NPR_DilationMarginFragment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AFragment;
using Devices::AParameter;
using Devices::FragmentGraph;
using Devices::InParameter;
using Devices::OutParameter;
using Objects::AutoPtr;
using Objects::Intern;

namespace
{
// Ordered comparisons with NaN are false, so in a maximum the order of the operands decides
// whether a NaN gets through. The rows that feed this value, as a margin or as a width, pin down
// that it does not.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A fragment with one float2 output per margin it feeds.
class Feeder : public Devices::AProcFragment
{
public:
    Feeder() { Name(Intern(u"Feeder")); }
    // The copy is a new object that the caller has to take over.
    Objects::IClone* Clone() override { return new Feeder(*this); }
    OutParameter* Add(float x, float y)
    {
        // The name comes from the number of outputs so far, so it must be built before the new
        // output is added: the first call gives "outa", the second "outb". Names stay distinct
        // within one feeder.
        const std::u16string name = u"out" + std::u16string(1, static_cast<char16_t>(u'a' + OutputCount()));
        // The local pointer holds the parameter while it is added and given its value.
        AutoPtr<OutParameter> out = new OutParameter(this, Intern(name.c_str()), AParameter::eFloat2);
        Outputs().Add(out.Get());
        out->AsFloat2(x, y);
        // The caller gets a plain pointer, while the local AutoPtr ends here. From then on the
        // parameter depends on the feeder's output list, so the feeder must outlive every use of
        // it.
        return out.Get();
    }
};

// One connected source: Evaluate adds a feeder output with the value (x, y) and connects it to the
// named input. An input with no Feed stays unconnected, which is how the unfed rows are written.
struct Feed
{
    const char16_t* input;
    float x, y;
};
// An input's own value: 'i' int, 'f' float, 'b' bool.
struct Own
{
    const char16_t* input;
    char kind;
    // One float carries all three kinds. Evaluate casts it to int for 'i', which drops a fraction,
    // and for a bool takes every nonzero value as true.
    float value;
};
// One table row: the class to make, what goes into it and the expected output.
struct Case
{
    const char16_t* name;
    // Each entry gets a feeder output of its own, so several inputs can be fed different margins
    // in one row.
    std::vector<Feed> feeds;
    std::vector<Own> own;
    // The expected margin, compared component by component in Check.
    float x, y;
};

// Failure messages go to narrow streams, so the UTF-16 names are converted first.
std::string Text(const char16_t* s)
{
    return OS::Utf16ToUtf8(s);
}

AutoPtr<AFragment> Make(const char16_t* name)
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Intern(name));
    // The cast gives null both when the factory returned null and when the object is not a
    // fragment, so callers have a single null check for either case.
    return AutoPtr<AFragment>(dynamic_cast<AFragment*>(made));
}

// Finds an input by its interned name and asks it for its InParameter interface, the type that
// Connect takes. The result is null when there is no input of that name, which Evaluate reports as
// a failure.
InParameter* In(AFragment& f, const char16_t* name)
{
    AParameter* p = f.Input(Intern(name));
    return p ? static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID())) : nullptr;
}

class TileMarginFragments : public ::testing::Test
{
protected:
    // Runs once for the whole suite, before any fragment is made through the factory.
    static void SetUpTestSuite() { ASSERT_TRUE(GFXToolkit::Initialize()); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }

    // The margin's output after its graph (feeders and margin) is interpreted.
    static vec2<float> Evaluate(const Case& c)
    {
        // A new margin for each row keeps connections and own values of earlier rows out of this
        // one.
        AutoPtr<AFragment> margin = Make(c.name);
        if (!margin)
        {
            ADD_FAILURE() << Text(c.name) << " is not made by name";
            // ADD_FAILURE only records the failure and does not leave the function, so a value
            // must be returned. The pair (-1, -1) is no error code: one halo row expects exactly
            // that margin. The recorded failure is what marks the row as failed.
            return {-1.0f, -1.0f};
        }
        // One feeder serves all feeds of the row and stays alive until the graph has been
        // interpreted and the output read.
        AutoPtr<Feeder> feeder = new Feeder();
        for (const Feed& feed : c.feeds)
        {
            InParameter* in = In(*margin, feed.input);
            if (!in)
            {
                ADD_FAILURE() << Text(c.name) << " has no input " << Text(feed.input);
                // A misspelt input name fails the test but leaves the other feeds in place, so the
                // row is still evaluated and its mismatch is reported too.
                continue;
            }
            // Add makes a new output each time, so no two inputs of a row share a source.
            EXPECT_TRUE(FragmentGraph::Connect(feeder->Add(feed.x, feed.y), in));
        }
        // Own values are written directly into the input, without a connection. Inputs that the
        // row does not name keep the defaults set by the margin's class, and several rows rely on
        // those defaults.
        for (const Own& own : c.own)
        {
            AParameter* p = margin->Input(Intern(own.input));
            if (!p)
            {
                ADD_FAILURE() << Text(c.name) << " has no input " << Text(own.input);
                continue;
            }
            // Any kind other than 'i' and 'f' is treated as a bool, so a mistyped letter in a
            // table would not be noticed here.
            if (own.kind == 'i')
                p->AsInt(static_cast<int>(own.value));
            else if (own.kind == 'f')
                p->AsFloat(own.value);
            else
                p->AsBool(own.value != 0.0f);
        }
        AParameter* output = margin->Output(Intern(u"TileMargin"));
        if (!output)
        {
            ADD_FAILURE() << Text(c.name) << " has no output TileMargin";
            return {-1.0f, -1.0f};
        }
        // The graph is built from the margin's output and must be filled by AddGraph before
        // Interpret can compute that output.
        AutoPtr<FragmentGraph> graph = new FragmentGraph();
        EXPECT_TRUE(graph->AddGraph(
            static_cast<OutParameter*>(output->GetInterface(OutParameter::InterfaceID())), false));
        // A failed interpretation is recorded but does not stop the row; the output is still read
        // and compared.
        EXPECT_TRUE(graph->Interpret(output, nullptr)) << Text(c.name);
        // Interpretation leaves its result in the output parameter, so the value has to be read
        // while the margin is still held.
        return output->AsFloat2();
    }

    // Evaluates the rows one after another. A mismatch does not end the loop, so one run shows
    // every failing row.
    static void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            const vec2<float> m = Evaluate(c);
            // The comparison allows a few units in the last place, and a NaN result fails it
            // because NaN equals nothing. Many rows have the same class name, so the number of
            // feeds helps to tell them apart.
            EXPECT_FLOAT_EQ(m.x, c.x) << Text(c.name) << " x, case of " << c.feeds.size() << " feeds";
            EXPECT_FLOAT_EQ(m.y, c.y) << Text(c.name) << " y, case of " << c.feeds.size() << " feeds";
        }
    }
};
} // namespace

// Every zero-margin class answers (0, 0) and has no inputs.
TEST_F(TileMarginFragments, ZeroMarginsAreZeroAndHaveNoInputs)
{
    for (const char16_t* name : {u"NPR_FaceMaskPass_TileMargin",
                                 u"NPR_LineMaskPass_TileMargin",
                                 u"VE_Gradient_TileMargin",
                                 u"VE_SRGBGammaCorrection_TileMargin",
                                 u"VE_NormalDepth32_TileMargin",
                                 u"VE_ReconstructNormalFromDepth_TileMargin",
                                 u"VE_SkyBox_TileMargin",
                                 u"VE_ClearFragment_TileMargin",
                                 u"VE_DepthStencil_TileMargin",
                                 u"VE_PointLighting_TileMargin",
                                 u"VE_Draw3DFragment_TileMargin",
                                 u"VE_DrawByMaterialFragment_TileMargin",
                                 u"VE_WeightedAverageFragment_TileMargin",
                                 u"VE_WeightedProductFragment_TileMargin",
                                 u"VE_DepthPeelingFragment_TileMargin",
                                 u"VE_SimpleRender_TileMargin",
                                 u"VE_PhysicalSkyEffect_TileMargin",
                                 u"VE_PhysicalSky_TileMargin",
                                 u"VE_DOFCOC_TileMargin",
                                 u"VE_LinkedListOITFragment_TileMargin"})
    {
        AutoPtr<AFragment> f = Make(name);
        // Must be fatal, since the next line dereferences the fragment.
        ASSERT_TRUE(f) << Text(name);
        EXPECT_EQ(f->InputCount(), 0) << Text(name);
        // With no inputs there is nothing to feed, so a single row with empty lists covers the
        // whole behaviour of the class.
        Check({{name, {}, {}, 0, 0}});
    }
}

// The pass-through family: the largest source margin, never below 0, with
// fixed widenings; each input counts, x and y apart; negative and NaN
// components never raise the result.
TEST_F(TileMarginFragments, PassThroughMarginsTakeTheLargestSourcePerComponent)
{
    // Describes a class by its inputs, in index order, and by the amount added to both components
    // once the maximum with 0 has been taken.
    struct Widened
    {
        const char16_t* name;
        std::vector<const char16_t*> inputs;
        float add;
    };
    // A new class of this family needs only a row here; the checks below derive its cases from the
    // inputs and the widening. Every row needs at least one input, because the cases index
    // inputs[0].
    const std::vector<Widened> family = {
        {u"NPR_ScharrEdgePostPass_TileMargin", {u"normals_TileMargin", u"depth_TileMargin"}, 1},
        {u"NPR_DownSampleToBlackWhitePass_TileMargin", {u"input_TileMargin"}, 1},
        {u"NPR_DepthIdPass_TileMargin", {u"idtarget_TileMargin", u"perspdepthtarget_TileMargin"}, 0},
        {u"NPR_RGBtoHSVPass_TileMargin", {u"scene_TileMargin"}, 0},
        {u"NPR_HSVtoRGBPass_TileMargin", {u"scene_TileMargin"}, 0},
        {u"NPR_PosterizeHSVPostPass_TileMargin", {u"scene_TileMargin"}, 0},
        {u"NPR_ContrastEnhance_TileMargin", {u"scene_TileMargin"}, 0},
        {u"NPR_InkCelShadePass_TileMargin", {u"scene_TileMargin"}, 0},
        {u"NPR_GraphitePass_TileMargin", {u"scene_TileMargin"}, 0},
        {u"NPR_ColorPencilPass_TileMargin", {u"scene_TileMargin"}, 0},
        {u"NPR_ColorPencilGrayPass_TileMargin", {u"scene_TileMargin"}, 0},
        {u"NPR_ColorPencilBlendPass_TileMargin",
         {u"scene_TileMargin", u"hue_TileMargin", u"shade_TileMargin"},
         0},
        {u"NPR_DilationIdPass_TileMargin",
         {u"lines_TileMargin", u"dilatedLines_TileMargin", u"idMap_TileMargin", u"depthMap_TileMargin"},
         0},
        {u"VE_ItemBufferGeomRender_TileMargin",
         {u"ItemBuffer_TileMargin", u"vbufstart_TileMargin", u"vbufend_TileMargin"},
         0},
        {u"NPR_StrokePass_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_DownsamplePass_TileMargin", {u"Source_TileMargin"}, 1},
        {u"VE_BrightPass_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_LogToneMapping_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_PhotographicToneMapping_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_PhotographicInverse_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_AutomaticPhotographicToneMapping_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_CanonToneMapping_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_CanonInverse_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_Defly_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_UnassociateAlpha_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_VisualizeAlpha_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_CopyOpaquePixels_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_SharpShadowMap_TileMargin", {u"previousScript_TileMargin"}, 0},
        {u"VE_CascadedSoftShadowMap_TileMargin", {u"previousScript_TileMargin"}, 0},
        {u"VE_DOFDownsampleScene_TileMargin",
         {u"source_TileMargin", u"circleOfConfusionTexture_TileMargin"},
         0},
        {u"VE_DOFMediumBlur_TileMargin", {u"source_TileMargin"}, 1},
        {u"VE_DOFMaxBlur_TileMargin", {u"input_TileMargin"}, 2},
        {u"VE_DOFDepthBlur_TileMargin", {u"input_TileMargin"}, 3},
        {u"VE_DOFBlendSimple_TileMargin",
         {u"source_TileMargin", u"blurTexture_TileMargin", u"circleOfConfusionTexture_TileMargin"},
         1},
        {u"VE_DOFBlendComplex_TileMargin",
         {u"source_TileMargin", u"depthCOC_TileMargin", u"maxBlur_TileMargin", u"depthCOCBlur_TileMargin"},
         2},
        {u"VE_DOFDownsampleDepthCOC_TileMargin", {u"source_TileMargin"}, 0},
        {u"NPR_MeanShiftPass_TileMargin", {u"input_TileMargin"}, 0},
        {u"NPR_WashPass_TileMargin", {u"input_TileMargin"}, 0},
        {u"NPR_EdgeDarkeningPass_TileMargin", {u"input_TileMargin"}, 0},
        {u"NPR_PigmentationPass_TileMargin", {u"input_TileMargin"}, 0},
        {u"VE_LogYUVToRGBBlend_TileMargin", {u"input_TileMargin"}, 0},
    };
    for (const Widened& w : family)
    {
        // This instance serves only to check the list of inputs. The rows below are evaluated on
        // instances of their own.
        AutoPtr<AFragment> f = Make(w.name);
        ASSERT_TRUE(f) << Text(w.name);
        // Fatal because the loop reads inputs by index. Together with the names it fixes the order
        // of the inputs and shows that there are no others.
        ASSERT_EQ(f->InputCount(), static_cast<int>(w.inputs.size())) << Text(w.name);
        for (size_t i = 0; i < w.inputs.size(); ++i)
            EXPECT_EQ(f->Input(static_cast<int>(i))->Name(), Intern(w.inputs[i])) << Text(w.name);
        // For VE_DOFDepthBlur_TileMargin, which adds 3, the four rows expect (3, 3) unfed, (3, 3)
        // for (-5, -2), (3, 6) for (NaN, 3) and (9.5, 4.25) for (6.5, 1.25). The widening is added
        // after the floor at 0: adding it first would turn -2 into 1.
        std::vector<Case> cases = {
            {w.name, {}, {}, w.add, w.add},                           // unfed
            {w.name, {{w.inputs[0], -5, -2}}, {}, w.add, w.add},      // negative
            {w.name, {{w.inputs[0], kNaN, 3}}, {}, w.add, 3 + w.add}, // NaN in x only
            {w.name, {{w.inputs[0], 6.5f, 1.25f}}, {}, 6.5f + w.add, 1.25f + w.add},
        };
        // Each later input counts, in x and y apart.
        for (size_t i = 1; i < w.inputs.size(); ++i)
            cases.push_back({w.name, {{w.inputs[0], 4, 1}, {w.inputs[i], 2, 9}}, {}, 4 + w.add, 9 + w.add});
        // In the rows for later inputs, x comes from the first source and y from the later one.
        // With (4, 1) and (2, 9), VE_DOFBlendSimple_TileMargin gives (4 + 1, 9 + 1) = (5, 10). A
        // class that skipped an input, or took one source as a whole, would fail.
        Check(cases);
    }
    // Three sources: (4, 1), (2, 6), (-3, 0) give (4, 6).
    Check({{u"NPR_ColorPencilBlendPass_TileMargin",
            {{u"scene_TileMargin", 4, 1}, {u"hue_TileMargin", 2, 6}, {u"shade_TileMargin", -3, 0}},
            {},
            4,
            6}});
}

// The two pass-through classes with a width of their own, read from the
// input's own value; a NaN width leaves the sources' margin.
TEST_F(TileMarginFragments, DilationsTakeAtLeastTheirWidth)
{
    // Each component is the largest of 0, the source and the width. A source of (4, 1) with width
    // 2.5 gives (4, 2.5), and (-4, -1) with width -2 gives (0, 0). The default width shows in the
    // unfed rows as 1. The bicolor class takes an int width: (1.5, 5) with 3 gives (3, 5).
    Check({
        {u"NPR_Dilation_TileMargin", {}, {}, 1, 1},
        {u"NPR_Dilation_TileMargin", {{u"scene_TileMargin", 4, 1}}, {{u"dilateRadius", 'f', 2.5f}}, 4, 2.5f},
        {u"NPR_Dilation_TileMargin", {{u"scene_TileMargin", 4, 1}}, {{u"dilateRadius", 'f', kNaN}}, 4, 1},
        {u"NPR_Dilation_TileMargin", {{u"scene_TileMargin", -4, -1}}, {{u"dilateRadius", 'f', -2}}, 0, 0},
        {u"NPR_BicolorDilationPass_TileMargin", {}, {}, 1, 1},
        {u"NPR_BicolorDilationPass_TileMargin",
         {{u"scene_TileMargin", 1.5f, 5}},
         {{u"linesWidth", 'i', 3}},
         3,
         5},
    });
    AutoPtr<AFragment> f = Make(u"NPR_Dilation_TileMargin");
    // Fatal because the checks below read input 1, the width that follows the source margin.
    ASSERT_EQ(f->InputCount(), 2);
    EXPECT_EQ(f->Input(1)->Name(), Intern(u"dilateRadius"));
    // Masking and comparing with the same constant requires all of its bits to be set, where a
    // plain nonzero test would accept some of them.
    EXPECT_EQ(f->Input(1)->Flags() & AParameter::kFlagSetAndChanged, AParameter::kFlagSetAndChanged);
}

// The non-photorealistic passes: maxima from the first input on (a negative
// margin comes through), widths, fixed reaches and the pencil floor.
TEST_F(TileMarginFragments, NonPhotorealisticMarginsFollowTheirFormulas)
{
    // Most rows take a maximum per component and then add a width or a fixed reach: the horizon
    // halo has maxima (3, 5) and default width 2, giving (5, 7). A halo width of -1 gives (-1,
    // -1), so there is no floor at 0. The z halo adds 2.5 for width 4.
    // NPR_SilhouettePostPass_TileMargin adds its sources instead: 3 + 4 + 1 = 8 and 3 + 2 + 1 = 6,
    // where maxima would give (5, 4). The pencil pass uses 20 as a floor, not as an addition: (25,
    // 20).
    Check({
        {u"NPR_SelectionCompositePass_TileMargin", {}, {}, 0, 0},
        {u"NPR_SelectionCompositePass_TileMargin",
         {{u"mask_TileMargin", 1, 0},
          {u"halo_TileMargin", 0, 2},
          {u"lines_TileMargin", 3, 0},
          {u"glow_TileMargin", 0, 4},
          {u"vertices_TileMargin", 5, 1}},
         {},
         5,
         4},
        {u"NPR_NormalDepthIDPass_TileMargin",
         {{u"idtarget_TileMargin", 1, 7},
          {u"normtarget_TileMargin", 2, 0},
          {u"perspdepthtarget_TileMargin", 3, 1}},
         {},
         3,
         7},
        {u"NPR_EdgeComposite_TileMargin",
         {{u"edge_TileMargin", 1, 0},
          {u"silhouette_TileMargin", 0, 2},
          {u"zhalo_TileMargin", 3, 0},
          {u"scene_TileMargin", 0, 4}},
         {},
         3,
         4},
        // Halo widths, int with default 2.
        {u"NPR_VerticalHaloPass_TileMargin", {}, {}, 2, 2},
        {u"NPR_VerticalHaloPass_TileMargin", {{u"mask_TileMargin", 0, 9}}, {}, 2, 11},
        {u"NPR_VerticalHaloPass_TileMargin", {}, {{u"haloWidth", 'i', -1}}, -1, -1},
        {u"NPR_HorizonHaloPass_TileMargin",
         {{u"mask_TileMargin", 1, 5}, {u"lines_TileMargin", 3, 2}},
         {},
         5,
         7},
        {u"NPR_GeometryMaskHaloPass_TileMargin",
         {{u"mask_TileMargin", 1, 0}, {u"lines_TileMargin", 0, 1}, {u"blur_TileMargin", 2, 0}},
         {{u"haloWidth", 'i', 3}},
         5,
         4},
        // Float widths.
        {u"NPR_ObjectHaloPass_TileMargin",
         {{u"objid_TileMargin", 1, 4}, {u"depth_TileMargin", 2, 3}},
         {{u"haloWidth", 'f', 2.5f}},
         4.5f,
         6.5f},
        {u"NPR_ZHaloPostPass_TileMargin", {}, {}, 0.5f, 0.5f},
        {u"NPR_ZHaloPostPass_TileMargin",
         {{u"objid_TileMargin", 2, 6}, {u"depth_TileMargin", 3, 1}, {u"silID_TileMargin", 0, 0}},
         {{u"haloWidth", 'f', 4}},
         5.5f,
         8.5f},
        {u"NPR_BlurPostPass_TileMargin", {}, {}, 0, 0},
        {u"NPR_BlurPostPass_TileMargin",
         {{u"input_TileMargin", 1, 2}},
         {{u"blurWidth", 'f', 1.5f}},
         2.5f,
         3.5f},
        // Passed on unchanged, negative included.
        {u"NPR_ModifyHSVPass_TileMargin", {{u"scene_TileMargin", -2, 3}}, {}, -2, 3},
        {u"NPR_MonochromePostPass_TileMargin", {{u"scene_TileMargin", 1, 2}}, {}, 1, 2},
        {u"NPR_FinalFragment_TileMargin", {{u"scene_TileMargin", 4, 0.5f}}, {}, 4, 0.5f},
        {u"NPR_PosterizePostPass_TileMargin", {{u"input_TileMargin", 7, 1}}, {}, 7, 1},
        // Fixed reaches and floor.
        {u"NPR_NormalDepthMaxFilterPass_TileMargin", {}, {}, 1, 1},
        {u"NPR_NormalDepthMaxFilterPass_TileMargin", {{u"depthGradients_TileMargin", 2, 0}}, {}, 3, 1},
        {u"NPR_NormalDepthChangesPass_TileMargin", {{u"depth_TileMargin", 0, 4}}, {}, 1, 5},
        {u"NPR_SilhouetteOnlyPostPass_TileMargin", {{u"objid_TileMargin", 3, 0}}, {}, 4, 1},
        {u"NPR_SilhouettePostPass_TileMargin", {}, {}, 1, 1},
        {u"NPR_SilhouettePostPass_TileMargin",
         {{u"objid_TileMargin", 3, 3}, {u"depth_TileMargin", 4, 2}},
         {},
         8,
         6},
        {u"NPR_FastBlurPostProcessPass_TileMargin", {}, {}, 7, 7},
        {u"NPR_FastBlurPostProcessPass_TileMargin",
         {{u"offScreenBufferA_TileMargin", 1, 1},
          {u"offScreenBufferB_TileMargin", 0, 0},
          {u"previousLayer_TileMargin", 2, 0},
          {u"input_TileMargin", 5, 3}},
         {},
         12,
         10},
        {u"NPR_PencilWigglePostPass_TileMargin", {}, {}, 20, 20},
        {u"NPR_PencilWigglePostPass_TileMargin",
         {{u"fill_TileMargin", 25, 3}, {u"edge_TileMargin", 1, 20}},
         {},
         25,
         20},
    });
}

// The visual-effect passes: blur terms, radius maxima and floors.
TEST_F(TileMarginFragments, VisualEffectMarginsFollowTheirFormulas)
{
    // Floors and additions are told apart by uneven sources. VE_SAOFragment_TileMargin keeps at
    // least 8, so (5, 9) gives (8, 9), while VE_Blur_TileMargin with Size 5 adds 3, so (2, 0)
    // gives (5, 3). BlurAmount 6 lifts the SSAO floor to 7, and level4Bloom lifts the bloom floor
    // from 48 to 96. Softness counts only while SoftenFlag is true.
    // VE_SoftShadows_Render_TileMargin adds its two sources and 1: 2 + 4 + 1 = 7 and 3 + 0 + 1 =
    // 4.
    Check({
        {u"VE_Blur_TileMargin", {{u"Source_TileMargin", 2, 0}}, {{u"Size", 'f', 5}}, 5, 3},
        {u"VE_SSAOFragment_TileMargin", {}, {}, 4, 4},
        {u"VE_SSAOFragment_TileMargin", {{u"sceneBuffer_TileMargin", 5, 1}}, {}, 5, 4},
        {u"VE_SSAOFragment_TileMargin", {{u"sceneBuffer_TileMargin", 5, 1}}, {{u"BlurAmount", 'i', 6}}, 7, 7},
        {u"VE_SAOFragment_TileMargin", {}, {}, 8, 8},
        {u"VE_SAOFragment_TileMargin", {{u"sceneBuffer_TileMargin", 5, 9}}, {}, 8, 9},
        {u"VE_SMAAMainPass_TileMargin", {}, {}, 2, 2},
        {u"VE_SMAAMainPass_TileMargin", {{u"input_TileMargin", 5, 1}}, {}, 5, 2},
        {u"VE_Bloom_TileMargin", {}, {}, 48, 48},
        {u"VE_Bloom_TileMargin", {}, {{u"level4Bloom", 'b', 1}}, 96, 96},
        {u"VE_Bloom_TileMargin", {{u"input_TileMargin", 100, 10}}, {}, 100, 48},
        {u"VE_GaussianBlurPass_TileMargin",
         {{u"input_TileMargin", 2, 9}},
         {{u"gaussBlurRadius", 'i', 6}},
         6,
         9},
        {u"VE_SoftShadows_Map_TileMargin",
         {{u"previousScript_TileMargin", 1, 2}},
         {{u"SoftenFlag", 'b', 0}, {u"Softness", 'i', 9}},
         1,
         2},
        {u"VE_SoftShadows_Map_TileMargin",
         {{u"previousScript_TileMargin", 1, 1}},
         {{u"SoftenFlag", 'b', 1}, {u"Softness", 'i', 4}},
         5,
         5},
        {u"VE_SoftShadows_Texture_TileMargin",
         {{u"previousScript_TileMargin", 1, 3}},
         {{u"SoftenFlag", 'b', 1}, {u"Softness", 'i', 4}},
         5,
         7},
        {u"VE_SoftShadows_Render_TileMargin", {}, {}, 1, 1},
        {u"VE_SoftShadows_Render_TileMargin",
         {{u"previousScript_TileMargin", 2, 3}, {u"ShadowMap_TileMargin", 4, 0}},
         {},
         7,
         4},
        {u"VE_Exposure_TileMargin", {{u"input_TileMargin", 3.5f, 2.25f}}, {}, 3.5f, 2.25f},
        {u"VE_ItemBufferRender_TileMargin", {{u"ItemBuffer_TileMargin", 3.5f, 2.25f}}, {}, 4.5f, 3.25f},
    });
}

// Identity: class ids (with their exceptions), the blur classes' checks of
// their own parameters, and clones that keep working alone.
TEST_F(TileMarginFragments, IdentityAndClonesStandOnTheirOwn)
{
    AutoPtr<AFragment> product = Make(u"VE_WeightedProductFragment_TileMargin");
    // The class name has no VE_ prefix although the name it is made by does, and the prefixed form
    // is not accepted as an interface id either.
    EXPECT_EQ(product->ClassName(), Intern(u"WeightedProductFragmentMarginFragment"));
    EXPECT_EQ(product->GetInterface(Intern(u"VE_WeightedProductFragmentMarginFragment")), nullptr);
    AutoPtr<AFragment> smaa = Make(u"VE_SMAAMainPass_TileMargin");
    // Besides accepting the id, the fragment must return the very address of its AFragment
    // pointer. The shorter id below, without "Main", is refused.
    EXPECT_EQ(smaa->GetInterface(Intern(u"VE_SMAAMainMarginFragment")), static_cast<void*>(smaa.Get()));
    EXPECT_EQ(smaa->GetInterface(Intern(u"VE_SMAAMarginFragment")), nullptr);

    AutoPtr<AFragment> final = Make(u"NPR_FinalFragment_TileMargin");
    // The name it is made by and its internal name differ: the internal name is that of the
    // monochrome class. Even so, it does not answer to that class's interface id.
    EXPECT_EQ(final->InternalName(), Intern(u"NPR_MonochromePostPass_TileMargin"));
    EXPECT_EQ(final->GetInterface(Utilities::NPR_MonochromePostPassMarginFragment::InterfaceID()), nullptr);
    AutoPtr<AFragment> defly = Make(u"VE_Defly_TileMargin");
    // Defly refuses the id of BaseByPassMarginFragment but still answers to AProcFragment.
    EXPECT_EQ(defly->GetInterface(Intern(u"BaseByPassMarginFragment")), nullptr);
    EXPECT_NE(defly->GetInterface(Devices::AProcFragment::InterfaceID()), nullptr);

    for (const char16_t* name : {u"VE_Blur_TileMargin", u"VE_GaussianBlurPass_TileMargin"})
    {
        AutoPtr<AFragment> f = Make(name);
        // Has to be checked before the outputs are cleared, to show that the missing output alone
        // turns the answer to false.
        EXPECT_TRUE(f->IsInitialized()) << Text(name);
        f->Outputs().Clear();
        EXPECT_FALSE(f->IsInitialized()) << Text(name);
    }

    // A clone of a pass-through fragment keeps its inputs when its source goes.
    auto* blend = new Utilities::NPR_ColorPencilBlendPassMarginFragment();
    // Takes over the new object, while the plain pointer keeps its concrete type for the Clone
    // call. That pointer must not be used once source has been reset.
    AutoPtr<AFragment> source = blend;
    AutoPtr<AFragment> clone(dynamic_cast<AFragment*>(blend->Clone()));
    // The clone is made before this release and examined only after it, so inputs or outputs that
    // depended on the source would show up below.
    source = nullptr;
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->Name(), Intern(u"NPR_ColorPencilBlendPass_TileMargin"));
    EXPECT_EQ(clone->InputCount(), 3);
    // Sets the third input directly and runs the fragment without a graph. The other two inputs
    // are left alone, so the expected y of 8 can come only from this one.
    clone->Input(2)->AsFloat2(3, 8);
    ASSERT_TRUE(clone->Run(nullptr));
    EXPECT_FLOAT_EQ(clone->Output(0)->AsFloat2().y, 8.0f);
}
