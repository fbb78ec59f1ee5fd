// The non-photorealistic chain: each fill, line, stroke and image switch on
// the finished graph.

#include <functional>

#include "tests/script/library/GraphTestSupport.h"

namespace ScriptTests
{
namespace
{
class NPRGraphTest : public GraphTest
{
protected:
    // The whole graph of a state whose beauty is the simple render.
    AFragment* Build(GraphBuildState& state)
    {
        state.fill.materialMode(Utilities::EGraphFillMode(2));
        return Keep(Helper::MakeRenderingGraph(&state));
    }
};

// Each fill and image switch adds its passes in the chain's order, each
// reading the one before; the chain always ends in the image graph.
TEST_F(NPRGraphTest, FillAndImageSwitchesAddTheirPassesInOrder)
{
    struct Case
    {
        const char* what;
        std::function<void(GraphBuildState&)> set;
        std::vector<const wchar*> chain; // the passes from the beauty on, in order
        int colorSpace;
    };
    using GS = GraphBuildState;
    const Case cases[] = {
        {"nothing", [](GS&) {}, {}, 0},
        {"bloom", [](GS& s) { s.image.bloom(true); }, {u"VE_Bloom"}, 0},
        {"depth of field", [](GS& s) { s.image.dof(true); }, {u"VE_DOFBlendSimple"}, 0},
        {"mean shift and blur",
         [](GS& s) {
             s.fill.meanShift(true);
             s.fill.blurWidth(2.5f);
         },
         {u"NPR_MeanShiftPass", u"NPR_BlurPostPass"}, 0},
        {"posterize", [](GS& s) { s.fill.posterize(true); },
         {u"NPR_RGBtoHSVPass", u"NPR_PosterizeHSVPostPass", u"NPR_HSVtoRGBPass"}, 0},
        {"ink cel with grayscale",
         [](GS& s) {
             s.fill.posterize(true);
             s.image.grayscale(true);
         },
         {u"NPR_InkCelShadePass"}, 2},
        {"ink cel with grayscale and tint",
         [](GS& s) {
             s.fill.posterize(true);
             s.image.grayscale(true);
             s.image.tint(true);
         },
         {u"NPR_InkCelShadePass", u"NPR_MonochromePostPass"}, 2},
        {"watercolour", [](GS& s) {
             s.fill.edgeDarkening(true);
             s.fill.wash(true);
             s.fill.pigmentation(true);
         },
         {u"NPR_EdgeDarkeningPass", u"NPR_WashPass", u"NPR_PigmentationPass"}, 0},
        {"contrast and monochrome on the fill",
         [](GS& s) {
             s.image.lightDark(Utilities::eGraphEffectOnFill);
             s.image.brightnessContrast(Utilities::eGraphEffectOnFill);
         },
         {u"NPR_ContrastEnhance", u"VYX_SFH_NPR_FillContrast"}, 0},
        {"image blur, contrast, grayscale, saturation, FXAA",
         [](GS& s) {
             s.image.blurWidth(3.0f);
             s.image.lightDark(Utilities::eGraphEffectOnImage);
             s.image.grayscale(true);
             s.image.saturate(true);
             s.image.mlaa(Utilities::eAntiAliasingFXAA);
         },
         {u"VYX_SFH_NPR_Image_Blur", u"NPR_ContrastEnhance", u"NPR_MonochromePostPass", u"NPR_ModifyHSVPass",
          u"NPR_FXAA_Graph"},
         2},
        {"graphite with grayscale", [](GS& s) {
             s.image.pencil(true);
             s.image.grayscale(true);
         },
         {u"NPR_GraphitePass"}, 2},
        {"colour pencil and SMAA", [](GS& s) {
             s.image.pencil(true);
             s.image.mlaa(Utilities::eAntiAliasingSMAA);
         },
         {u"NPR_RGBtoHSVPass", u"NPR_ColorPencilBlendPass", u"VE_SubpixelMorphologicalAntialiasing"}, 0},
        {"tint alone", [](GS& s) { s.image.tint(true); }, {u"NPR_MonochromePostPass"}, 0},
        {"an anti-aliasing value of 7 is none", [](GS& s) { s.image.mlaa(Utilities::EAntiAliasingAlgorithm(7)); },
         {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphBuildState state;
        c.set(state);
        AFragment* g = Build(state);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(state.internalState.colorSpace(), c.colorSpace);
        EXPECT_EQ(g->Name(), U(u"VYX_SFH_BeautyAndNPR"));
        EXPECT_TRUE(g->ContainsKeyword(U(u"SceneDraw")));
        FragmentGraph* image = AsGraph(AsGraph(g)->Fragment(0));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Name(), U(u"VYX_SFH_ImageProcessing"));
        // Walk back from the last pass to the beauty graph through the inputs
        // each pass reads the one before it at.
        AFragment* at = image->Fragment(image->FragmentCount() - 1);
        for (auto it = c.chain.rbegin(); it != c.chain.rend(); ++it)
        {
            ASSERT_NE(at, nullptr);
            EXPECT_EQ(at->Name(), U(*it));
            AFragment* before = nullptr;
            for (const wchar* input : {u"input", u"scene", u"source"})
                if (!before)
                    before = Feeder(at, input);
            // A pass the chain leaves unconnected to the beauty is followed
            // back through the graph it lies in.
            at = before;
        }
        ASSERT_NE(at, nullptr);
        while (at && at->Parent() && at->Parent() != image)
            at = at->Parent();
        EXPECT_EQ(at ? at->Name() : nullptr, U(u"VYX_SFH_Beauty"));
        EXPECT_FALSE(reports.Has("left out")) << reports.Joined();
    }
}

// The values the fill and image passes are given, and the passes they feed.
TEST_F(NPRGraphTest, PassesAreGivenTheirValuesAndSidePorts)
{
    GraphBuildState state;
    state.fill.blurWidth(2.5f);
    state.fill.edgeDarkening(true);
    state.fill.wash(true);
    state.image.dof(true);
    state.image.brightnessContrast(Utilities::eGraphEffectOnImage);
    state.image.blurWidth(4.0f);
    state.image.pencil(true);
    AFragment* g = Build(state);
    ASSERT_NE(g, nullptr);

    AFragment* fillBlur = Find(g, u"NPR_BlurPostPass");
    ASSERT_NE(fillBlur, nullptr);
    EXPECT_EQ(InOf(fillBlur, u"blurWidth")->AsFloat(), 2.5f);
    EXPECT_TRUE(Written(InOf(fillBlur, u"blurWidth")));

    // One normal pass feeds both shaded passes.
    EXPECT_EQ(Count(g, u"NPR_NormalDepthIDPass"), 1);
    AFragment* normals = Find(g, u"NPR_NormalDepthIDPass");
    EXPECT_EQ(Feeder(Find(g, u"NPR_EdgeDarkeningPass"), u"objid"), normals);
    EXPECT_EQ(Feeder(Find(g, u"NPR_WashPass"), u"objid"), normals);

    // Depth of field: down-sample, blur and the circle of confusion into the blend.
    AFragment* blend = Find(g, u"VE_DOFBlendSimple");
    ASSERT_NE(blend, nullptr);
    AFragment* blur = Feeder(blend, u"blurTexture");
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->Name(), U(u"VE_GaussianBlurPass"));
    EXPECT_EQ(Feeder(blur, u"input")->Name(), U(u"VE_DownsamplePass"));
    EXPECT_EQ(Feeder(blend, u"circleOfConfusionTexture")->Name(), U(u"VE_DOFCOC"));
    EXPECT_EQ(Feeder(blend, u"source"), Feeder(Feeder(blur, u"input"), u"Source"));

    // Colour pencil: the HSV pass feeds the three pencil passes, two of which
    // feed the blend's hue and shade.
    AFragment* pencilBlend = Find(g, u"NPR_ColorPencilBlendPass");
    ASSERT_NE(pencilBlend, nullptr);
    AFragment* hsv = Feeder(pencilBlend, u"scene");
    ASSERT_NE(hsv, nullptr);
    EXPECT_EQ(hsv->Name(), U(u"NPR_RGBtoHSVPass"));
    EXPECT_EQ(Feeder(Feeder(pencilBlend, u"hue"), u"scene"), hsv);
    EXPECT_EQ(Feeder(pencilBlend, u"shade")->Name(), U(u"NPR_ColorPencilGrayPass"));
    EXPECT_EQ(state.internalState.colorSpace(), 0) << "the colour pencil leaves the colour space";

    // The image monochrome in contrast mode without gray.
    AFragment* mono = Find(g, u"NPR_MonochromePostPass");
    ASSERT_NE(mono, nullptr);
    EXPECT_FALSE(InOf(mono, u"useGrayscale")->AsBool());
    EXPECT_TRUE(InOf(mono, u"useContrast")->AsBool());
    EXPECT_TRUE(Written(InOf(mono, u"useGrayscale")));

    // The image blur's width is reachable on the finished graph.
    ASSERT_NE(g->Input(U(u"ImageBlurWidth")), nullptr);
    EXPECT_EQ(g->Input(U(u"ImageBlurWidth"))->AsFloat(), 4.0f);
    EXPECT_EQ(g->Input(U(u"ImageBlurWidth")), Find(g, u"VYX_SFH_NPR_Image_Blur")->Input(U(u"ImageBlurWidth")));
    // A pass whose output feeds another's side input has its "final"
    // detached, and the graph exposes it under the pass's name.
    EXPECT_EQ(InOf(blur, u"final"), nullptr);
    ASSERT_NE(InOf(blur, u"VE_GaussianBlurPass_final"), nullptr);
    EXPECT_TRUE(InOf(blur, u"VE_GaussianBlurPass_final")->IsNotSharableParam());
    EXPECT_EQ(InOf(blur, u"VE_GaussianBlurPass_final")->InternalName(), U(u"final"));
}

// Silhouettes and creases with their dilations, the composites and the
// separate anti-aliasing of the lines.
TEST_F(NPRGraphTest, LineWidthsChooseTheLinePassesAndDilations)
{
    struct Case
    {
        float silhouette, edge;
        int edgesAA, imageAA, pastel;
        bool silhouetteDilation; // radius, dark
        float silhouetteRadius;
        bool edgeDilation;
        float edgeRadius;
        bool edgeDark;
        const wchar* result; // the pass the line graph ends in
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0, 0, 0, false, 0, false, 0, false, u"NPR_EdgeComposite"},
        {1.5f, 0.0f, 0, 0, 0, true, 0.25f, false, 0, false, u"NPR_EdgeComposite"},
        {0.0f, 2.0f, 0, 0, 0, false, 0, false, 0, false, u"NPR_EdgeComposite"},
        {0.0f, 1.0f, 0, 0, 0, false, 0, true, 0.5f, false, u"NPR_EdgeComposite"},
        {3.0f, 3.0f, 0, 0, 0, true, 1.0f, true, 0.5f, true, u"NPR_EdgeComposite"},
        {1.0f, 2.0f, 1, 0, 0, false, 0, false, 0, false, u"VYX_SFH_NPR_FillComposite"},
        {1.0f, 2.0f, 2, 0, 2, false, 0, false, 0, false, u"VYX_SFH_NPR_FillComposite"},
        {1.0f, 2.0f, 1, 1, 0, false, 0, false, 0, false, u"NPR_EdgeComposite"},
        {1.0f, 2.0f, 9, 0, 0, false, 0, false, 0, false, u"NPR_EdgeComposite"},
        {1.0f, 0.0f, 0, 0, 1, false, 0, false, 0, false, u"VYX_SFH_NPR_PastelComposite"},
        {-1.0f, 0.0f, 0, 0, 0, false, 0, false, 0, false, u"NPR_EdgeComposite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("silhouette " + std::to_string(c.silhouette) + ", edge " + std::to_string(c.edge) +
                     ", aa " + std::to_string(c.edgesAA) + "/" + std::to_string(c.imageAA) + ", pastel " +
                     std::to_string(c.pastel));
        GraphBuildState state;
        state.edges.silhouetteWidth(c.silhouette);
        state.edges.edgeWidth(c.edge);
        state.edges.mlaa(Utilities::EAntiAliasingAlgorithm(c.edgesAA));
        state.image.mlaa(Utilities::EAntiAliasingAlgorithm(c.imageAA));
        state.image.pastel(Utilities::EGraphPaperMode(c.pastel));
        AFragment* g = Build(state);
        ASSERT_NE(g, nullptr);
        AFragment* edges = Find(g, u"VYX_SFH_Edges");
        ASSERT_NE(AsGraph(edges), nullptr);
        AFragment* result = AsGraph(edges)->Fragment(AsGraph(edges)->FragmentCount() - 1);
        EXPECT_EQ(result->Name(), U(c.result));
        EXPECT_EQ(edges->Output(0), result->Output(0));

        // The fill feeds the result: "fill" of a pencil composite, else "scene".
        const bool pencil = Utf8(result->Name()) != "NPR_EdgeComposite" &&
                            (c.pastel != 0 || Utf8(result->Name()) == "VYX_SFH_NPR_PastelComposite");
        AFragment* fill = Feeder(result, pencil ? u"fill" : u"scene");
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill, Find(g, u"VE_SimpleRender"));

        const int lines = (c.silhouette > 0) + (c.edge > 0);
        EXPECT_EQ(Count(g, u"NPR_SilhouetteOnlyPostPass"), c.silhouette > 0);
        EXPECT_EQ(Count(g, u"NPR_NormalDepthMaxFilterPass"), c.edge > 0);
        EXPECT_EQ(Count(g, u"NPR_NormalDepthIDPass"), lines > 0 ? 1 : 0) << "one shared normal pass";
        EXPECT_EQ(Count(g, u"VYX_SFH_NPR_Dilation_Silhouette"), c.silhouetteDilation);
        EXPECT_EQ(Count(g, u"VYX_SFH_NPR_Dilation_Edge"), c.edgeDilation);
        AParameter* silhouetteRadius = g->Input(U(u"SilhouetteDilateRadius"));
        AParameter* edgeRadius = g->Input(U(u"EdgeDilateRadius"));
        EXPECT_EQ(silhouetteRadius != nullptr, c.silhouetteDilation);
        EXPECT_EQ(edgeRadius != nullptr, c.edgeDilation);
        if (silhouetteRadius)
        {
            EXPECT_EQ(silhouetteRadius->AsFloat(), c.silhouetteRadius);
            AFragment* d = Find(g, u"VYX_SFH_NPR_Dilation_Silhouette");
            EXPECT_TRUE(d->Input(U(u"VYX_SFH_NPR_Dilation_Silhouette_dilateDark"))->AsBool());
        }
        if (edgeRadius)
        {
            EXPECT_EQ(edgeRadius->AsFloat(), c.edgeRadius);
            AFragment* d = Find(g, u"VYX_SFH_NPR_Dilation_Edge");
            EXPECT_EQ(d->Input(U(u"VYX_SFH_NPR_Dilation_Edge_dilateDark"))->AsBool(), c.edgeDark);
        }
        // Lines anti-aliased apart only when the whole image is not.
        const bool separate = (c.edgesAA == 1 || c.edgesAA == 2) && c.imageAA == 0;
        AFragment* lineAA = Feeder(result, u"edge");
        EXPECT_EQ(lineAA && Utf8(lineAA->Name()) != "NPR_EdgeComposite" &&
                      Utf8(lineAA->Name()) != "NPR_NormalDepthMaxFilterPass" &&
                      Utf8(lineAA->Name()).find("Dilation") == std::string::npos,
                  separate);
        if (c.pastel == 2 && pencil)
        {
            EXPECT_EQ(InOf(result, u"sceneAdd")->AsFloat3().y, 0.135f);
            EXPECT_EQ(InOf(result, u"octaveLimit")->AsInt(), 1);
            EXPECT_TRUE(InOf(result, u"blendPaper")->AsBool());
        }
        if (c.pastel != 0)
        {
            AFragment* composite = Find(g, u"NPR_EdgeComposite");
            EXPECT_NE(composite->Input(U(u"NPR_EdgeComposite_edgeCompMapColor")), nullptr);
        }
        EXPECT_FALSE(reports.Has("left out")) << reports.Joined();
    }
}

// Pastel without lines is the bare pencil-wiggle pass; strokes wrap a stroke
// pass; building twice gives two independent graphs.
TEST_F(NPRGraphTest, PastelStrokesAndIndependentBuilds)
{
    for (int pastel : {1, 2})
    {
        GraphBuildState state;
        state.image.pastel(Utilities::EGraphPaperMode(pastel));
        AFragment* g = Build(state);
        AFragment* p = Find(g, u"VYX_SFH_NPR_PastelComposite");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Parent()->Name(), U(u"VYX_SFH_ImageProcessing")) << "not wrapped";
        EXPECT_TRUE(InOf(p, u"ignoreLines")->AsBool());
        EXPECT_EQ(Written(InOf(p, u"frayStrength")), pastel == 2);
        EXPECT_EQ(Feeder(p, u"fill"), Find(g, u"VE_SimpleRender"));
    }

    GraphBuildState state;
    Objects::AutoPtr<AFragment> strokes = new StandIn(u"MyStrokes", {}, {});
    state.edges.strokeGraph(strokes.Get());
    AFragment* g = Build(state);
    AFragment* stroke = Find(g, u"VYX_SFH_Stroke");
    ASSERT_NE(AsGraph(stroke), nullptr);
    AFragment* pass = Find(stroke, u"NPR_StrokePass");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(Feeder(pass, u"input"), Find(g, u"VE_SimpleRender"));
    EXPECT_EQ(Find(g, u"MyStrokes"), nullptr) << "the stroke graph itself is not inserted";

    AFragment* again = Build(state);
    EXPECT_NE(Find(again, u"NPR_StrokePass"), pass);
}

// The chain with no head: stages without a head start it; nothing at all
// gives no graph.
TEST_F(NPRGraphTest, AChainWithoutAHead)
{
    GraphBuildState state;
    AFragment* slot = nullptr;
    EXPECT_EQ(Helper::AppendNPRGraph(&state, nullptr, &slot), nullptr);
    state.image.bloom(true);
    AFragment* g = Keep(Helper::AppendNPRGraph(&state, nullptr, &slot));
    ASSERT_NE(g, nullptr);
    EXPECT_NE(Find(g, u"VE_Bloom"), nullptr);
    // A line graph with no fill has no fill link.
    state.image.bloom(false);
    state.edges.silhouetteWidth(1.0f);
    AFragment* lines = Keep(Helper::MakeImageLineAndMergeGraph(&state, nullptr, &slot));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Name(), U(u"VYX_SFH_Edges"));
    EXPECT_EQ(Feeder(Find(lines, u"NPR_EdgeComposite"), u"scene"), nullptr);
    EXPECT_EQ(Find(lines, u"NPR_NormalDepthIDPass"), slot) << "the pass of the caller's slot";
}

// A missing pass leaves its step out with a warning; the other steps and the
// line stage's fallbacks still hold.
TEST_F(NPRGraphTest, AMissingPassLeavesItsStepOut)
{
    Replace(u"NPR_WashPass", nullptr);
    Replace(u"NPR_Dilation", new StandIn(u"NPR_Dilation", {{u"scene", kTarget}}, {{u"output", kTarget}}));
    Replace(u"NPR_FXAA_Graph", nullptr);
    GraphBuildState state;
    state.fill.edgeDarkening(true);
    state.fill.wash(true);
    state.fill.pigmentation(true);
    state.edges.silhouetteWidth(3.0f);
    state.image.mlaa(Utilities::eAntiAliasingFXAA);
    AFragment* g = Build(state);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(reports.Has("\"NPR_WashPass\" could not be acquired")) << reports.Joined();
    EXPECT_TRUE(reports.Has("\"NPR_Dilation\" has no input \"dilateRadius\"")) << reports.Joined();
    EXPECT_TRUE(reports.Has("\"NPR_FXAA_Graph\" could not be acquired")) << reports.Joined();
    EXPECT_EQ(Feeder(Find(g, u"NPR_PigmentationPass"), u"input"), Find(g, u"NPR_EdgeDarkeningPass"));
    EXPECT_EQ(Find(g, u"VYX_SFH_Edges"), nullptr) << "the line stage is left out whole";
    EXPECT_EQ(Count(g, u"NPR_NormalDepthIDPass"), 1);
    FragmentGraph* image = AsGraph(Find(g, u"VYX_SFH_ImageProcessing"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Fragment(image->FragmentCount() - 1)->Name(), U(u"NPR_PigmentationPass"));
}
} // namespace
} // namespace ScriptTests
