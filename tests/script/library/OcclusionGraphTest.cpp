// The ambient-occlusion stages behind a beauty graph and the standalone
// occlusion graphs against device capabilities.

#include "platform/devices/recording/RecordingDevice.h"
#include "tests/script/library/GraphTestSupport.h"

namespace ScriptTests
{
namespace
{
// Builds ambient-occlusion graphs through two routes and checks them by pass names, ports and
// which pass feeds which. AppendSSAOGraph takes its choices from a GraphBuildState and either
// wraps a finished beauty graph or hands that same graph back; BuildAmbientOcclusionGraph takes a
// device, a type and a method and gives a graph or null. Beauty must run on the same state before
// the append, since it also sets the fill mode the append looks at. Replace has to come before the
// build that should meet the replaced pass.
class OcclusionGraphTest : public GraphTest
{
protected:
    // The "VYX_SFH_Beauty" graph of the simple render behind a clear.
    AFragment* Beauty(GraphBuildState& state)
    {
        state.fill.materialMode(Utilities::EGraphFillMode(2));
        // The clear is the head of the chain, so it ends up inside the beauty graph, where the
        // obscurance check later looks for "VE_ClearFragment".
        AFragment* chain = Helper::AppendBeautyGraph(&state, Helper::CreateBackgroundGraph(&state));
        // The result is not passed to Keep here: a caller either keeps it directly or wraps it and
        // keeps the outer graph.
        return Helper::FragmentToFragmentGraph(chain, U(u"VYX_SFH_Beauty"));
    }
};

// The three occlusion kinds behind a beauty head.
TEST_F(OcclusionGraphTest, EachKindWrapsItsPassBehindTheBeauty)
{
    struct Case
    {
        // A plain int, so that a row can hold a value outside the enumeration: -5 is expected to
        // give the same graph as 3.
        int ssao;
        const wchar* pass;
        const wchar* graph;
        const wchar* headInput; // the pass input the beauty's output 0 feeds
    };
    const Case cases[] = {
        {1, u"VE_ScreenSpaceAmbientOcclusion", u"VYX_SFH_BeautyAndSSAO", u"final"},
        {2, u"VE_SSAOFragment", u"VYX_SFH_BeautyAndSSAO", u"final"},
        {3, u"VE_ScalableAmbientObscurance", u"VYX_SFH_BeautyAndSAO", u"sceneBuffer"},
        {-5, u"VE_ScalableAmbientObscurance", u"VYX_SFH_BeautyAndSAO", u"sceneBuffer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ssao);
        GraphBuildState state;
        AFragment* beauty = Beauty(state);
        ASSERT_NE(beauty, nullptr);
        // Set only after the beauty is built, so any depth or normal target found switched on
        // below was switched on by the append, not by the beauty's own build.
        state.visualEffects.ssao(Utilities::ESSAOAlgorithm(c.ssao));
        AFragment* g = Keep(Helper::AppendSSAOGraph(&state, beauty));
        ASSERT_NE(g, beauty);
        EXPECT_EQ(g->Name(), U(c.graph));
        EXPECT_TRUE(g->ContainsKeyword(U(u"SceneDraw")));
        AFragment* pass = Find(g, c.pass);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(g->Output(0), pass->Output(0));
        EXPECT_EQ(AsGraph(g)->Fragment(0), beauty) << "the beauty graph nests inside";
        EXPECT_EQ(Feeder(pass, c.headInput), Find(beauty, u"VE_SimpleRender"));
        // Only kind 2 reads the beauty's normals and depth. Its targets and both links must
        // therefore appear together, and for 1, 3 and -5 none of them may.
        const bool fed = c.ssao == 2;
        EXPECT_EQ(InOf(beauty, u"renderDepthTarget")->AsBool(), fed);
        EXPECT_EQ(InOf(beauty, u"renderNormalTarget")->AsBool(), fed);
        EXPECT_EQ(Feeder(pass, u"frontFaceNormal") != nullptr, fed);
        EXPECT_EQ(Feeder(pass, u"frontFaceDepth") != nullptr, fed);
        // The obscurance detaches the beauty's own "final".
        EXPECT_EQ(InOf(Find(beauty, u"VE_ClearFragment"), u"final")->IsNotSharableParam(), c.ssao != 1 && !fed);
    }

    // No occlusion without a beauty stage, or with ssao 0.
    GraphBuildState state;
    // Kept here, not through the append's result as in the loop, because both calls below return
    // this very pointer.
    AFragment* beauty = Keep(Beauty(state));
    state.visualEffects.ssao(Utilities::eSSAOFromNormalDepth);
    // Occlusion is requested, so the missing fill alone must stop it; the second call reverses
    // this, with the fill restored and the occlusion off.
    state.fill.materialMode(Utilities::eGraphFillNone);
    EXPECT_EQ(Helper::AppendSSAOGraph(&state, beauty), beauty);
    state.fill.materialMode(Utilities::EGraphFillMode(2));
    state.visualEffects.ssao(Utilities::eSSAONone);
    EXPECT_EQ(Helper::AppendSSAOGraph(&state, beauty), beauty);
}

// The obscurance checks the head's depth format against the state's device:
// a format the device cannot sample adds a depth-only normal-and-depth pass.
TEST_F(OcclusionGraphTest, TheObscuranceAddsADepthPassForAnUnsampledFormat)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = new Devices::RecordingDevice();
    device->EditCaps().unsampledFormats = {Objects::EFORMAT_D32_FLOAT};
    for (const bool withDevice : {false, true})
    {
        SCOPED_TRACE(withDevice);
        GraphBuildState state;
        // Without a device there is nothing to check the format against, and the append goes on
        // without the extra pass.
        state.device = withDevice ? device.Get() : nullptr;
        state.visualEffects.ssao(Utilities::eSSAOScalableObscurance);
        AFragment* g = Keep(Helper::AppendSSAOGraph(&state, Beauty(state)));
        ASSERT_NE(g, nullptr);
        AFragment* sao = Find(g, u"VE_ScalableAmbientObscurance");
        ASSERT_NE(sao, nullptr);
        AFragment* depth = Find(g, u"VE_NormalDepth32");
        EXPECT_EQ(depth != nullptr, withDevice) << "the format the head holds none of is 3";
        // The flag has to follow the depth source: true with the added depth pass, false without
        // it.
        EXPECT_EQ(InOf(sao, u"isCameraSpaceDepth")->AsBool(), withDevice);
        if (!depth)
            continue;
        EXPECT_TRUE(InOf(depth, u"onlyDepth")->AsBool());
        EXPECT_EQ(Feeder(sao, u"depthstencil"), depth);
        // The obscurance and its depth pass form a graph of their own, with
        // the obscurance's output 0 and "TileMargin".
        FragmentGraph* inner = AsGraph(sao->Parent());
        ASSERT_NE(inner, nullptr);
        EXPECT_NE(inner, g);
        EXPECT_EQ(inner->Output(1)->Name(), U(u"TileMargin"));
        EXPECT_EQ(inner->FeatureLevel(), 30) << "no level of its own";
    }
}

// The standalone graphs against devices that support or refuse the depth
// format, one or two targets and a lower feature level.
TEST_F(OcclusionGraphTest, StandaloneGraphsFollowTheDeviceCapabilities)
{
    using Utilities::EAmbientOcclusionType;
    using Utilities::ENormalDepthAutoBuildMethod;
    // The level of 40 carries through to every graph built on this pass, which gives the 40s in
    // the table and makes a device of level 35 too low for the double-sided graph.
    Replace(u"VE_SSAOFragment",
            new StandIn(u"VE_SSAOFragment",
                        {{u"frontFaceNormal", kTarget}, {u"frontFaceDepth", kTarget}, {u"backFaceDepth", kTarget},
                         {u"NDCDepth", kBool}},
                        {{u"output", kTarget}, {u"TileMargin", kFloat2}}, 40));
    struct Case
    {
        int type, method;
        bool sampled;
        int targets;
        int deviceLevel;
        const wchar* name; // null: no graph
        int passes;        // normal-and-depth or reconstruction passes inside
        int level;
    };
    // Rows differ in what they need from the device. Method 2 with type 0 gives null at one target
    // and a graph at two, while type 1 with method 0 adds no normal pass and works with one. An
    // unsampled depth format refuses method 1 for type 0, but type 2 answers it with one added
    // pass. Type 3 and method 3 give null.
    const Case cases[] = {
        {2, 0, true, 8, 45, u"VE_ScalableAmbientObscurance_DynamicGraph", 0, 30},
        {2, 1, false, 8, 45, u"VE_ScalableAmbientObscurance_DynamicGraph", 1, 30},
        {0, 0, true, 8, 45, u"VE_SSAOFragment", 0, 40},
        {1, 0, true, 1, 45, u"VE_SSAOFragment", 0, 40},
        {0, 1, true, 8, 45, u"VE_ScreenSpaceAmbientOcclusion_ReconstructNormalFromDepth", 1, 40},
        {0, 1, false, 8, 45, nullptr, 0, 0},
        {0, 2, true, 1, 45, nullptr, 0, 0},
        {0, 2, true, 2, 45, u"VE_ScreenSpaceAmbientOcclusion_NormalDepth32", 1, 40},
        {1, 2, true, 2, 45, u"VE_ScreenSpaceAmbientOcclusion_Double_NormalDepth32", 2, 40},
        {1, 2, true, 2, 35, nullptr, 0, 0},
        {0, 3, true, 8, 45, nullptr, 0, 0},
        {3, 0, true, 8, 45, nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", method " + std::to_string(c.method));
        // A new device for each row, since the unsampled format is only ever set, never cleared,
        // and would otherwise carry over into later rows.
        Objects::AutoPtr<Devices::RecordingDevice> device = new Devices::RecordingDevice();
        device->EditCaps().simultaneousTargets = c.targets;
        if (!c.sampled)
            device->EditCaps().unsampledFormats = {Objects::EFORMAT_D24_UNORM_S8_UINT};
        device->FeatureLevel(c.deviceLevel);
        Objects::AutoPtr<AFragment> g = Helper::BuildAmbientOcclusionGraph(
            *device, EAmbientOcclusionType(c.type), ENormalDepthAutoBuildMethod(c.method),
            Objects::EFORMAT_D24_UNORM_S8_UINT);
        if (!c.name)
        {
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->RefCount(), 1) << "the holder's reference alone";
        EXPECT_EQ(g->Name(), U(c.name));
        EXPECT_EQ(g->FeatureLevel(), c.level);
        // The sum does not tell the two kinds of pass apart; the graph name checked above does.
        const int passes = Count(g.Get(), u"VE_NormalDepth32") + Count(g.Get(), u"VE_ReconstructNormalFromDepth");
        EXPECT_EQ(passes, c.passes);
        // Leaves out types 0 and 1 with method 0, where the result is the SSAO pass under its own
        // name.
        if (c.type == 2 || c.method != 0)
        {
            EXPECT_TRUE(g->ContainsKeyword(U(u"SceneDraw")));
        }
        if (c.method == 1 && c.type != 2)
        {
            EXPECT_TRUE(InOf(g.Get(), u"NDCDepth")->AsBool());
        }
        // Type 2 must be named as well: its unsampled row has one pass, yet no SSAO pass to look
        // for.
        if (c.passes == 0 || c.type == 2)
            continue;
        // The screen-space graphs: output 0 and "TileMargin" of the SSAO pass,
        // the front pass feeding its normal and depth, "EnableSSAO" exposed.
        AFragment* ssao = Find(g.Get(), u"VE_SSAOFragment");
        ASSERT_NE(ssao, nullptr);
        EXPECT_EQ(g->Output(0), ssao->Output(0));
        EXPECT_EQ(g->Output(1)->Name(), U(u"TileMargin"));
        AFragment* front = Feeder(ssao, u"frontFaceNormal");
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(Feeder(ssao, u"frontFaceDepth"), front);
        EXPECT_EQ(g->Description(), U(u"Screen-space ambient occlusion dynamic graph"));
        EXPECT_NE(g->Input(U(u"EnableSSAO")), nullptr);
        ASSERT_NE(InOf(front, u"EnableSSAO"), nullptr);
        EXPECT_EQ(InOf(front, u"EnableSSAO")->InternalName(), U(u"Enabled")) << "the pass still knows its own name";
        if (c.passes == 2)
        {
            AFragment* back = Feeder(ssao, u"backFaceDepth");
            ASSERT_NE(back, nullptr);
            EXPECT_NE(back, front);
            // The second pass culls front faces; the not-sharable inputs of
            // both carry their pass's name.
            const std::u16string name = std::u16string(back->Name()->Text()) + u"_cullMode";
            // The input is looked up by the pass's actual name, and must exist before its value is
            // read.
            ASSERT_NE(InOf(back, name.c_str()), nullptr);
            EXPECT_EQ(Utf8(InOf(back, name.c_str())->AsString()), "ECullFront");
            EXPECT_TRUE(InOf(front, (std::u16string(front->Name()->Text()) + u"_FrontFaces").c_str())->AsBool());
            EXPECT_FALSE(InOf(back, (std::u16string(back->Name()->Text()) + u"_FrontFaces").c_str())->AsBool());
        }
    }
}

// A missing pass or port gives null (reported), never a crash; the
// anti-aliasing of the image treats values other than 1 and 2 as none.
TEST_F(OcclusionGraphTest, MissingPassesGiveNoGraph)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = new Devices::RecordingDevice();
    Replace(u"VE_NormalDepth32", nullptr);
    EXPECT_EQ(Helper::BuildAmbientOcclusionGraph(*device, Utilities::eAmbientOcclusionDoubleSided,
                                                 Utilities::eNormalDepthPass, Objects::EFORMAT_D24_UNORM_S8_UINT)
                  .Get(),
              nullptr);
    // Null alone could also mean that the device refused the graph; the report shows that the pass
    // was the cause.
    EXPECT_TRUE(reports.Has("\"VE_NormalDepth32\" could not be acquired")) << reports.Joined();

    // Keeps "final", the port the beauty feeds, so that the missing normal input is what stops the
    // step.
    Replace(u"VE_SSAOFragment", new StandIn(u"VE_SSAOFragment", {{u"final", kTarget}}, {{u"output", kTarget}}));
    GraphBuildState state;
    AFragment* beauty = Keep(Beauty(state));
    state.visualEffects.ssao(Utilities::eSSAOFromNormalDepth);
    // A failed append gives back the head it was given, so the chain can go on, whereas the
    // standalone builder gives null.
    EXPECT_EQ(Helper::AppendSSAOGraph(&state, beauty), beauty);
    EXPECT_TRUE(reports.Has("\"VE_SSAOFragment\" has no input \"frontFaceNormal\"")) << reports.Joined();
    // Ports have to be checked before the beauty's targets are switched on, or a failed step would
    // leave it rendering depth that no pass reads.
    EXPECT_FALSE(InOf(beauty, u"renderDepthTarget")->AsBool()) << "nothing was changed";
}
} // namespace
} // namespace ScriptTests
