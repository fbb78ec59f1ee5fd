// The background, beauty and assembly stages of the rendering graph, on the
// graph itself.

#include "tests/script/library/GraphTestSupport.h"

namespace ScriptTests
{
namespace
{
class RenderingGraphTest : public GraphTest
{
};

// The default state: the nested graphs, the clear fragment's values and the
// beauty chained behind it.
TEST_F(RenderingGraphTest, TheDefaultStateGivesTheNestedBeautyGraph)
{
    GraphBuildState state;
    state.internalState.colorSpace(Utilities::eGraphColorSpaceGray);
    AFragment* g = Keep(Helper::MakeRenderingGraph(&state));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(state.internalState.colorSpace(), Utilities::eGraphColorSpaceColour) << "reset before building";
    EXPECT_EQ(g->Name(), U(u"VYX_SFH_BeautyAndNPR"));
    EXPECT_TRUE(g->ContainsKeyword(U(u"SceneDraw")));
    FragmentGraph* npr = AsGraph(g);
    ASSERT_NE(npr, nullptr);
    ASSERT_EQ(npr->FragmentCount(), 1);
    FragmentGraph* image = AsGraph(npr->Fragment(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Name(), U(u"VYX_SFH_ImageProcessing"));
    EXPECT_FALSE(image->ContainsKeyword(U(u"SceneDraw")));
    ASSERT_EQ(image->FragmentCount(), 1);
    FragmentGraph* beauty = AsGraph(image->Fragment(0));
    ASSERT_NE(beauty, nullptr);
    EXPECT_EQ(beauty->Name(), U(u"VYX_SFH_Beauty"));
    ASSERT_EQ(beauty->FragmentCount(), 2);
    AFragment* clear = beauty->Fragment(0);
    AFragment* draw = beauty->Fragment(1);
    EXPECT_EQ(clear->Name(), U(u"VE_ClearFragment"));
    EXPECT_EQ(draw->Name(), U(u"VE_Draw3DFragment"));
    EXPECT_EQ(Feeder(draw, u"final"), clear);
    const vec4<float> colour = InOf(clear, u"clearColor")->AsFloat4();
    EXPECT_EQ(colour.x + colour.y + colour.z + colour.w, 4.0f);
    EXPECT_TRUE(Written(InOf(clear, u"clearColor")));
    EXPECT_EQ(InOf(clear, u"clearFlag")->AsInt(), 7);
    EXPECT_TRUE(Written(InOf(clear, u"clearFlag")));
    // Output 0 of every level is the beauty's; the host reaches the clear
    // fragment's "final" and the draw's "world" and "camera" on the top graph.
    EXPECT_EQ(g->Output(0), draw->Output(0));
    for (const wchar* input : {u"final", u"world", u"camera"})
        EXPECT_NE(g->Input(U(input)), nullptr) << Utf8(input);
    EXPECT_EQ(g->Input(U(u"final")), clear->Input(U(u"final")));
    EXPECT_FALSE(reports.Has("left out")) << reports.Joined();
}

// The background bit field and the beauty modes.
TEST_F(RenderingGraphTest, TheBackgroundBitsAndBeautyModesChooseTheStages)
{
    struct Case
    {
        int background;
        int mode;
        int clearFlag;             // -1: no clear fragment
        bool white;                // "clearColor" set
        const wchar* backgroundFragment; // feeding the clear fragment, or alone
        const wchar* beautyFragment;     // null: none
    };
    const Case cases[] = {
        {7, 1, 7, true, nullptr, u"VE_Draw3DFragment"},
        {3, 2, 6, false, nullptr, u"VE_SimpleRender"},
        {8, 3, -1, false, u"VE_BackgroundGradientGraph", u"VE_BiasAndZBufferOnlyRender"},
        {9, 4, 2, false, u"VE_BackgroundGradientGraph", u"VE_DepthPeelingFragment"},
        {12, 5, -1, false, u"VE_BackgroundImageGraph", u"VE_WeightedAverageFragment"},
        {17, 6, 2, false, u"VE_PhysicalSkyGraph", u"VE_WeightedProductFragment"},
        {4, 7, 1, true, nullptr, u"VE_LinkedListOITFragment"},
        {6, 8, 5, true, nullptr, nullptr},
        {20, 0, -1, false, nullptr, nullptr},
        {23, 0, 6, false, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("background " + std::to_string(c.background) + ", mode " + std::to_string(c.mode));
        GraphBuildState state;
        state.visualEffects.background(c.background);
        state.fill.materialMode(Utilities::EGraphFillMode(c.mode));
        AFragment* background = Keep(Helper::CreateBackgroundGraph(&state));
        AFragment* clear = background && background->Name() == U(u"VE_ClearFragment") ? background : nullptr;
        EXPECT_EQ(clear != nullptr, c.clearFlag >= 0);
        if (clear)
        {
            EXPECT_EQ(InOf(clear, u"clearFlag")->AsInt(), c.clearFlag);
            EXPECT_EQ(Written(InOf(clear, u"clearColor")), c.white);
        }
        AFragment* fed = clear ? Feeder(clear, u"final") : background;
        if (clear && fed)
            Keep(fed); // a chain not wrapped into a graph is held link by link
        if (c.backgroundFragment)
        {
            ASSERT_NE(fed, nullptr);
            EXPECT_EQ(fed->Name(), U(c.backgroundFragment));
        }
        else
            EXPECT_EQ(fed, nullptr);
        if (fed && fed->Name() == U(u"VE_BackgroundGradientGraph"))
        {
            const vec4<float> middle = InOf(fed, u"gradientColorMiddle")->AsFloat4();
            EXPECT_EQ(middle.x, 0.772f);
            EXPECT_EQ(middle.y, 0.863f);
            EXPECT_EQ(middle.z, 0.941f);
            EXPECT_EQ(InOf(fed, u"gradientColorBottom")->AsFloat4().x, 0.5f);
            EXPECT_EQ(InOf(fed, u"gradientColorTop")->AsFloat4().w, 1.0f);
            EXPECT_EQ(InOf(fed, u"gradientMiddleTopPosition")->AsFloat(), 1.0f);
            EXPECT_EQ(InOf(fed, u"gradientMiddlePosition")->AsFloat(), 0.3f);
            EXPECT_TRUE(Written(InOf(fed, u"gradientMiddleBottomPosition")));
        }

        AFragment* head = Helper::AppendBeautyGraph(&state, background);
        if (c.beautyFragment)
        {
            ASSERT_NE(head, background);
            Keep(head);
            EXPECT_EQ(head->Name(), U(c.beautyFragment));
            EXPECT_EQ(Feeder(head, u"final"), background);
        }
        else
            EXPECT_EQ(head, background);

        // Wrapped, the chain keeps its normal and depth outputs reachable.
        AFragment* whole = Keep(Helper::MakeRenderingGraph(&state));
        if (c.clearFlag < 0 && !c.backgroundFragment && !c.beautyFragment)
        {
            EXPECT_EQ(whole, nullptr) << "nothing to draw gives no graph";
            continue;
        }
        ASSERT_NE(whole, nullptr);
        AFragment* beauty = Find(whole, u"VYX_SFH_Beauty");
        ASSERT_NE(beauty, nullptr);
        if (c.mode >= 2 && c.mode <= 7)
        {
            EXPECT_EQ(beauty->Output(1)->Name(), U(u"outnormal"));
            EXPECT_EQ(beauty->Output(2)->Name(), U(u"outdepth"));
        }
    }
}

// Wrapping: output 0 first, then the normal, depth and id outputs the
// fragment has, in that order; no fragment gives no graph.
TEST_F(RenderingGraphTest, FragmentToFragmentGraphExposesTheNormalDepthAndIdOutputs)
{
    auto* f = new StandIn(u"Wrapped", {}, {{u"output", kTarget}, {u"outid", kTarget}, {u"outdepth", kTarget}});
    AFragment* g = Keep(Helper::FragmentToFragmentGraph(f, U(u"VYX_SFH_Test")));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Name(), U(u"VYX_SFH_Test"));
    EXPECT_EQ(g->KeywordCount(), 0);
    ASSERT_EQ(g->OutputCount(), 3);
    EXPECT_EQ(g->Output(0), f->Output(0));
    EXPECT_EQ(g->Output(1)->Name(), U(u"outdepth"));
    EXPECT_EQ(g->Output(2)->Name(), U(u"outid"));
    EXPECT_EQ(Helper::FragmentToFragmentGraph(nullptr, U(u"VYX_SFH_Test")), nullptr);
}

// SetFinalToNULL detaches and marks "final"; SetInParameter finds inputs by name.
TEST_F(RenderingGraphTest, SmallOperationsOnInputs)
{
    Objects::AutoPtr<AFragment> f = Helper::AcquireFragment(U(u"VE_Bloom"));
    ASSERT_NE(f, nullptr);
    Helper::SetFinalToNULL(f.Get());
    EXPECT_EQ(InOf(f.Get(), u"final")->AsTarget(), nullptr);
    EXPECT_TRUE(InOf(f.Get(), u"final")->IsNotSharableParam());
    EXPECT_FALSE(InOf(f.Get(), u"input")->IsNotSharableParam());
    EXPECT_EQ(Helper::SetInParameter(f.Get(), U(u"input"), true), f->Input(U(u"input")));
    EXPECT_EQ(Helper::SetInParameter(f.Get(), u"absent", true), nullptr);
    Objects::AutoPtr<AFragment> normals = Helper::AcquireFragment(U(u"NPR_NormalDepthIDPass"));
    Helper::SetFinalToNULL(normals.Get()); // no "final": nothing happens
}

// A state with no background and no beauty hands the chain no head: the
// result is null rather than a graph over nothing.
TEST_F(RenderingGraphTest, NoBackgroundAndNoBeautyGiveNoGraph)
{
    GraphBuildState state;
    state.visualEffects.background(0);
    state.fill.materialMode(Utilities::eGraphFillNone);
    EXPECT_EQ(Helper::MakeRenderingGraph(&state), nullptr);
    EXPECT_EQ(Helper::MakeRenderingGraph(nullptr), nullptr);
    // Material 8 still wraps the background chain.
    state.visualEffects.background(7);
    state.fill.materialMode(Utilities::EGraphFillMode(8));
    AFragment* g = Keep(Helper::MakeRenderingGraph(&state));
    ASSERT_NE(g, nullptr);
    AFragment* beauty = Find(g, u"VYX_SFH_Beauty");
    ASSERT_NE(AsGraph(beauty), nullptr);
    EXPECT_EQ(AsGraph(beauty)->FragmentCount(), 1);
    EXPECT_EQ(Count(g, u"VE_ClearFragment"), 1);
}

// A fragment that cannot be acquired, or lacks a port a builder uses, leaves
// its stage out with a warning naming it; the host still gets a graph.
TEST_F(RenderingGraphTest, AMissingFragmentOrPortLeavesItsStageOut)
{
    Replace(u"VE_BackgroundGradientGraph", nullptr);
    Replace(u"VE_SimpleRender", new StandIn(u"VE_SimpleRender", {}, {{u"output", kTarget}}));
    GraphBuildState state;
    state.visualEffects.background(9);
    state.fill.materialMode(Utilities::EGraphFillMode(2));
    AFragment* g = Keep(Helper::MakeRenderingGraph(&state));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(reports.Has("VE_BackgroundGradientGraph")) << reports.Joined();
    EXPECT_TRUE(reports.Has("\"VE_SimpleRender\" has no input \"final\"")) << reports.Joined();
    AFragment* clear = Find(g, u"VE_ClearFragment");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(Feeder(clear, u"final"), nullptr);
    EXPECT_EQ(Count(g, u"VE_SimpleRender"), 0);
    EXPECT_NE(Find(g, u"VYX_SFH_Beauty"), nullptr);

    // With the clear fragment unavailable and no beauty, nothing is drawn: null.
    Replace(u"VE_ClearFragment", nullptr);
    state.visualEffects.background(7);
    state.fill.materialMode(Utilities::eGraphFillNone);
    EXPECT_EQ(Helper::MakeRenderingGraph(&state), nullptr);
    EXPECT_TRUE(reports.Has("\"VE_ClearFragment\" could not be acquired")) << reports.Joined();
}
} // namespace
} // namespace ScriptTests
