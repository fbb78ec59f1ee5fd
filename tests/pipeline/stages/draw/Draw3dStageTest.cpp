/*
 * Runs the draw stages over small scenes of quads on a recording device and reads the draws and
 * state calls back from its log. Draw3dStage runs an opaque pass and then a transparent one, and
 * the tests trace what crosses between them: arguments shared by Initialize(true), and a list that
 * the opaque pass publishes in its Properties and the transparent pass takes as an argument. A
 * stage is initialized, fed by the rig and then run; clearing the log just before a run keeps
 * set-up calls out of the counts. Draw2dStage and ShadowMapStage are checked mainly for the agents
 * they compose and the states they apply.
 */
#include "pipeline/stages/draw/Draw3dStage.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/drawOrder/DrawOrderZAgent.h"
#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/stages/draw/Draw2dStage.h"
#include "pipeline/stages/draw/OpaqueStage.h"
#include "pipeline/stages/draw/TransparentStage.h"
#include "platform/devices/system/TargetCache.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/stages/SceneRig.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
// Sharing is tested by comparing parameter pointers, not values: after Initialize(true) the
// composite and both passes hold the same AParameter object under a shared name.
TEST(Draw3dStage, AttachSharesEveryNameButTheTransparencyLists)
{
    SceneRig rig;
    Objects::AutoPtr<Draw3dStage> stage(new Draw3dStage(rig.device.Get()));
    EXPECT_FALSE(stage->MultiThreaded()) << "no opaque pass yet";
    ASSERT_TRUE(stage->Initialize(true));
    EXPECT_STREQ(Narrow(stage->GetStageName()).c_str(), "Draw3dStage");
    OpaqueStage* opaque = stage->GetOpaqueStage();
    TransparentStage* transparent = stage->GetTransparentStage();
    ASSERT_NE(opaque, nullptr);
    ASSERT_NE(transparent, nullptr);

    AParameter* camera = stage->Arguments()[StageNames::Camera()];
    ASSERT_NE(camera, nullptr);
    // Set once, through the composite. The transparent pass returns the same camera below without
    // having been fed, because there is one parameter object behind the name.
    camera->AsCamera(rig.camera.Get());
    EXPECT_EQ(opaque->Arguments()[StageNames::Camera()], camera);
    EXPECT_EQ(transparent->Arguments()[StageNames::Camera()], camera);
    EXPECT_EQ(transparent->Arguments()[StageNames::Camera()]->AsCamera(), rig.camera.Get());
    EXPECT_EQ(opaque->Arguments()[StageNames::Target()], transparent->Arguments()[StageNames::Target()]);
    // The output of one pass and the input of the other stay separate parameters, so the list gets
    // across only when a run copies it. The next test checks that copy.
    EXPECT_NE(static_cast<void*>(opaque->Properties()[StageNames::TransparencyList()]),
              static_cast<void*>(transparent->Arguments()[StageNames::TransparencyList()]));
    EXPECT_NE(opaque->Properties()[StageNames::StageName()],
              transparent->Properties()[StageNames::StageName()]);

    // The composite's answer follows the opaque pass: false before that pass exists, and true here
    // although the transparent pass still says false.
    stage->MultiThreaded(true);
    EXPECT_TRUE(opaque->MultiThreaded());
    EXPECT_FALSE(transparent->MultiThreaded()) << "the transparent pass has no pipeline and is not told";
    EXPECT_TRUE(stage->MultiThreaded());

    DebugCapture capture;
    stage->Dump(false, 0);
    const std::string dump = Narrow(capture.Joined());
    // Searching backwards from position 0 can match at index 0 alone, so this is a "starts with"
    // test. The lines after it check the nesting: four spaces for a pass inside the composite,
    // eight for an agent inside a pass.
    EXPECT_EQ(dump.rfind("Stage Draw3dStage:\n", 0), 0u);
    EXPECT_NE(dump.find("    Stage OpaqueStage:\n"), std::string::npos);
    EXPECT_NE(dump.find("    Stage TransparentStage:\n"), std::string::npos);
    EXPECT_NE(dump.find("        TransparencyAgent\n"), std::string::npos);
}

TEST(Draw3dStage, EachRunHandsTheOpaqueListToTheTransparentPassAndDrawsItBlended)
{
    SceneRig rig;
    Devices::EffectInstance* red = PipelineTests::SolidOn(*rig.device, 1, 0, 0);
    // The alpha of 0.5 is what sends this quad to the transparency list; the red one has no alpha
    // given and is drawn by the opaque pass.
    Devices::EffectInstance* glass = PipelineTests::SolidOn(*rig.device, 0, 1, 0, 0.5f);
    rig.scene.Add(-2, -2, 2, 2, 4, red);
    rig.scene.Add(-1, -1, 1, 1, 0, glass);
    Objects::AutoPtr<Draw3dStage> stage(new Draw3dStage(rig.device.Get()));
    stage->Initialize(true);
    rig.Feed(stage->Arguments());
    // Four different components, so the 0.4 read back from the transparent pass's context can only
    // be the last one, w.
    stage->Arguments()[StageNames::ExtraColorAndAlpha()]->AsFloat4(0.1f, 0.2f, 0.3f, 0.4f);
    rig.device->ClearLog();
    EXPECT_TRUE(stage->Run(0.0, nullptr));

    TransparentStage* transparent = stage->GetTransparentStage();
    AParameter* handed = transparent->Arguments()[StageNames::TransparencyList()];
    // The same list object is handed over, not a copy of its contents, so both parameters refer to
    // one object after the run.
    EXPECT_EQ(handed->AsCountedObject(),
              stage->GetOpaqueStage()->Properties()[StageNames::TransparencyList()]->AsCountedObject());
    EXPECT_NE(handed->AsCountedObject(), nullptr);
    EXPECT_FALSE(handed->IsDirty());
    const std::vector<Devices::RecordingDevice::DrawRecord> draws = rig.device->Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].instance, red) << "the opaque pass first";
    EXPECT_EQ(draws[1].instance, glass) << "then the list of the same run";
    EXPECT_EQ(transparent->Context()->ExtraColorAndAlpha().w, 0.4f);
    const std::vector<std::string> blends = Lines(*rig.device, "SetBlendState on 5 6");
    EXPECT_FALSE(blends.empty()) << "alpha blending for the transparent pass";

    // The next run hands over the states of that run only.
    rig.device->ClearLog();
    EXPECT_TRUE(stage->Run(0.0, nullptr));
    // A list that still held the first run's state would give three draws here: red once and glass
    // twice.
    EXPECT_EQ(rig.device->Draws().size(), 2u);
}

TEST(Draw3dStage, WithoutAttachTheColourHandOverIsSkipped)
{
    SceneRig rig;
    rig.scene.Add(-1, -1, 1, 1, 0, PipelineTests::SolidOn(*rig.device, 0, 1, 0, 0.5f));
    Objects::AutoPtr<Draw3dStage> stage(new Draw3dStage(rig.device.Get()));
    // With false the composite has no arguments of its own to share, so each pass has to be fed
    // separately below.
    stage->Initialize(false);
    EXPECT_FALSE(stage->Arguments().Contains(StageNames::ExtraColorAndAlpha()));
    rig.Feed(stage->GetOpaqueStage()->Arguments());
    rig.Feed(stage->GetTransparentStage()->Arguments());
    // Given to the pass itself, since the composite has no such argument. If the run handed a
    // colour over anyway, the 0.25 checked below would be overwritten.
    stage->GetTransparentStage()->Arguments()[StageNames::ExtraColorAndAlpha()]->AsFloat4(0.0f, 0.0f, 0.0f,
                                                                                          0.25f);
    rig.device->ClearLog();
    EXPECT_TRUE(stage->Run(0.0, nullptr));
    EXPECT_EQ(rig.device->Draws().size(), 1u) << "the list still goes over";
    EXPECT_EQ(stage->GetTransparentStage()->Context()->ExtraColorAndAlpha().w, 0.25f)
        << "the pass keeps its own colour";
}

TEST(OpaqueStage, WithoutTheTransparencyAgentItPublishesNoListAndTheTransparentPassFails)
{
    SceneRig rig;
    Objects::AutoPtr<OpaqueStage> opaque(new OpaqueStage(rig.device.Get()));
    opaque->Initialize(true);
    EXPECT_STREQ(Narrow(opaque->GetStageName()).c_str(), "OpaqueStage");
    // This keeps the parameter, not its value, so the same variable shows both states: a list
    // after Initialize, and null once a run without the TransparencyAgent has replaced it.
    AParameter* published = opaque->Properties()[StageNames::TransparencyList()];
    ASSERT_NE(published->AsCountedObject(), nullptr);
    // Replacing the names changes what the next run composes. With DrawAgent alone, nothing in the
    // pipeline collects transparent states.
    opaque->Arguments()[StageNames::ListOfAgentStrings()]->AsUStringArray({N(u"DrawAgent")});
    rig.Feed(opaque->Arguments());
    opaque->Run(0.0, nullptr);
    EXPECT_EQ(published->AsCountedObject(), nullptr);

    Objects::AutoPtr<TransparentStage> transparent(new TransparentStage(rig.device.Get()));
    transparent->Initialize(true);
    rig.Feed(transparent->Arguments());
    // A null list makes the pass fail, whereas a list with no entries is a success, as
    // MissingCameraOrEmptyListSucceedsWithoutBindingOrDrawing shows. Code that publishes a list
    // must keep the two apart.
    transparent->Arguments()[StageNames::TransparencyList()]->AsCountedObject(published->AsCountedObject());
    EXPECT_FALSE(transparent->Run(0.0, nullptr));
    EXPECT_FALSE(transparent->Arguments().Contains(StageNames::World()));
}

namespace
{
// A transparent pass over a list of states made by an opaque pass of quads at
// the given depths, each with its own effect instance.
struct TransparentRig : SceneRig
{
    Objects::AutoPtr<OpaqueStage> opaque;
    Objects::AutoPtr<TransparentStage> transparent;
    // In the order of the depths given to the constructor, so effects[1] belongs to the second
    // depth whatever order the pass draws in.
    std::vector<Devices::EffectInstance*> effects;

    // No depths give an empty scene, for which the opaque pass still publishes a list, just one
    // without entries.
    explicit TransparentRig(std::vector<float> depths)
    {
        for (float z : depths)
        {
            effects.push_back(PipelineTests::SolidOn(*device, 0, 1, 0, 0.5f));
            scene.Add(-1, -1, 1, 1, z, effects.back());
        }
        opaque = Objects::AutoPtr<OpaqueStage>(new OpaqueStage(device.Get()));
        opaque->Initialize(true);
        Feed(opaque->Arguments());
        transparent = Objects::AutoPtr<TransparentStage>(new TransparentStage(device.Get()));
        transparent->Initialize(true);
        Feed(transparent->Arguments());
    }
    // Runs both passes; the log then holds what the transparent one did.
    bool Run(int method)
    {
        opaque->Run(0.0, nullptr);
        // This is the hand-over Draw3dStage makes between its passes, done by hand. It has to
        // follow the opaque run, because a run can change which object, or null, the property
        // holds.
        transparent->Arguments()[StageNames::TransparencyList()]->AsCountedObject(
            opaque->Properties()[StageNames::TransparencyList()]->AsCountedObject());
        transparent->Arguments()[StageNames::TransparencyMethod()]->AsInt(method);
        device->ClearLog();
        return transparent->Run(0.0, nullptr);
    }
    // The culling modes set on the device, in order ("cull N").
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> seq;
        for (const std::string& line : device->Log())
        {
            // The prefix is 24 characters long, so the character at index 24 is the culling mode.
            // One digit is enough for the modes 1 to 3 used here.
            if (line.rfind("SetRasterizerState cull ", 0) == 0)
                seq.push_back("cull " + line.substr(24, 1));
        }
        return seq;
    }
};
} // namespace

TEST(TransparentStage, SortsBackToFrontAndDrawsByMethod)
{
    {
        // The depths are out of order on purpose: 1, 5, 3 must be drawn as 5, 3, 1, which is
        // effects 1, 2, 0. Neither scene order nor its reverse would pass.
        TransparentRig rig({1.0f, 5.0f, 3.0f});
        ASSERT_TRUE(rig.Run(0));
        const auto draws = rig.device->Draws();
        ASSERT_EQ(draws.size(), 3u);
        EXPECT_EQ(draws[0].instance, rig.effects[1]) << "depth 5 first";
        EXPECT_EQ(draws[1].instance, rig.effects[2]);
        EXPECT_EQ(draws[2].instance, rig.effects[0]) << "depth 1 last";
    }
    struct Case
    {
        int method;
        int deviceCull; // the culling mode before the pass
        // Only real changes reach the log. Method 1 draws twice, with mode 2 and then mode 3, and
        // puts the old mode back after each draw. From mode 1 that gives 2, 1, 3, 1; from mode 2
        // the first draw needs no change, which leaves 3, 2. Method 0 draws once with mode 3, so
        // starting from mode 3 it logs nothing.
        std::vector<std::string> cullSets;
        size_t draws;
    } cases[] = {
        {0, 1, {"cull 3", "cull 1"}, 1},
        {1, 1, {"cull 2", "cull 1", "cull 3", "cull 1"}, 2},
        {1, 2, {"cull 3", "cull 2"}, 2},
        {1, 3, {"cull 2", "cull 3"}, 2},
        {0, 3, {}, 1},
    };
    for (const Case& c : cases)
    {
        TransparentRig rig({2.0f});
        // A copy is changed and set back, so the other rasterizer fields keep their values. This
        // call does not show up in Sequence(), because Run clears the log before the transparent
        // pass.
        Devices::ARasterizerState raster = rig.device->RasterizerState();
        raster.cullMode = static_cast<Devices::ECull>(c.deviceCull);
        rig.device->SetRasterizerState(raster);
        ASSERT_TRUE(rig.Run(c.method));
        EXPECT_EQ(rig.Sequence(), c.cullSets) << "method " << c.method << " from cull " << c.deviceCull;
        EXPECT_EQ(rig.device->Draws().size(), c.draws);
        EXPECT_EQ(rig.device->RasterizerState().cullMode, c.deviceCull) << "the state is put back";
        EXPECT_EQ(Lines(*rig.device, "BeginDraw").size(), c.draws) << "each pass is bracketed";
    }
}

TEST(TransparentStage, MissingCameraOrEmptyListSucceedsWithoutBindingOrDrawing)
{
    TransparentRig rig({});
    ASSERT_TRUE(rig.Run(0)) << "an empty list";
    EXPECT_TRUE(rig.device->Log().empty());
    TransparentRig withCamera({2.0f});
    withCamera.transparent->Arguments()[StageNames::Camera()]->AsCamera(nullptr);
    // The opaque pass keeps its camera and so still builds a list with one state. That leaves the
    // missing camera of the transparent pass as the sole reason for drawing nothing.
    withCamera.opaque->Arguments()[StageNames::Camera()]->AsCamera(withCamera.camera.Get());
    ASSERT_TRUE(withCamera.Run(0));
    EXPECT_TRUE(withCamera.device->Log().empty()) << "no camera: nothing bound, nothing drawn";
}

TEST(Draw2dStage, DrawsWithoutDepthTestOrCullingAndSkipsTheDrawOrderAgentItDoesNotHave)
{
    SceneRig rig;
    rig.scene.Add(-1, -1, 1, 1, 0, PipelineTests::SolidOn(*rig.device, 1, 0, 0));
    Objects::AutoPtr<Draw2dStage> stage(new Draw2dStage(rig.device.Get()));
    stage->Initialize(true);
    rig.Feed(stage->Arguments());
    const std::vector<Objects::UString*>& names =
        stage->Arguments()[StageNames::ListOfAgentStrings()]->AsUStringArray();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[7], N(u"DrawOrderZAgent"));
    EXPECT_EQ(names[8], N(u"DrawAgent"));
    // The argument keeps nine names while the pipeline gets eight agents: a name the factory
    // cannot find is left out, and the run still succeeds. The count relies on no other test
    // leaving DrawOrderZAgent registered.
    EXPECT_EQ(stage->Pipeline()->Agents()->Count(), 8) << "the factory does not know the draw-order agent";
    {
        DebugCapture capture;
        stage->Dump(false, 0);
        const std::string dump = Narrow(capture.Joined());
        EXPECT_EQ(dump.rfind("Stage Draw2DStage:\n", 0), 0u);
        // The dump prints DrawOrderZAgent although the pipeline has no such agent, so it follows
        // the list of names and not the agents created.
        EXPECT_NE(dump.find("    DrawOrderZAgent\n    DrawAgent\n"), std::string::npos);
    }

    rig.device->ClearLog();
    // With run false the stage still binds its targets and returns true, but leaves the depth and
    // rasterizer states alone.
    EXPECT_TRUE(stage->RunInternal(0.0, nullptr, false));
    EXPECT_TRUE(Lines(*rig.device, "SetDepthStencilState").empty()) << "run false applies no states";
    EXPECT_TRUE(Lines(*rig.device, "SetRasterizerState").empty());
    EXPECT_FALSE(Lines(*rig.device, "BindTargets").empty());

    rig.device->ClearLog();
    EXPECT_TRUE(stage->Run(0.0, nullptr));
    const std::vector<std::string> log = rig.device->Log();
    ASSERT_FALSE(Lines(*rig.device, "SetRasterizerState cull 1").empty()) << "no culling";
    EXPECT_EQ(rig.device->Draws().size(), 1u);
    // The device started with a default-constructed state, so comparing with a fresh one shows
    // that the stage restored the mode it found.
    EXPECT_EQ(rig.device->RasterizerState().cullMode, Devices::ARasterizerState().cullMode) << "put back";
}

TEST(Draw2dStage, ComposesTheDrawOrderAgentOnceItIsRegisteredAndStillDrawsAPlainWorld)
{
    SceneRig rig;
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    Objects::UString* name = N(u"DrawOrderZAgent");
    // The factory is shared beyond this test. Remembering whether the name was absent makes sure
    // the test later removes only an entry it added itself.
    const bool registered = factory->Find(name) == nullptr;
    if (registered)
        factory->AddObject(name, new DrawOrderZAgent());
    rig.scene.Add(-1, -1, 1, 1, 0, PipelineTests::SolidOn(*rig.device, 1, 0, 0));
    {
        // The inner block destroys the stage, and with it the pipeline, before the name is taken
        // out of the factory.
        Objects::AutoPtr<Draw2dStage> stage(new Draw2dStage(rig.device.Get()));
        stage->Initialize(true);
        rig.Feed(stage->Arguments());
        EXPECT_TRUE(stage->Run(0.0, nullptr));
        ASSERT_EQ(stage->Pipeline()->Agents()->Count(), 9);
        // Index 7 is the agent's place in the list of names, just before DrawAgent, so registering
        // it fills the gap seen in the previous test.
        EXPECT_NE(dynamic_cast<DrawOrderZAgent*>((*stage->Pipeline()->Agents())[7]), nullptr);
        EXPECT_EQ(rig.device->Draws().size(), 1u) << "outside a draw-order world items keep their depth";
    }
    if (registered)
        factory->RemoveObject(name);
}
} // namespace StageTests

#include "pipeline/stages/draw/ShadowMapStage.h"

namespace StageTests
{
TEST(ShadowMapStage, DrawsFromTheLightClearsWhiteAndSwitchesItsListWithTheShadowFlag)
{
    SceneRig rig;
    rig.scene.Add(-1, -1, 1, 1, 0, PipelineTests::SolidOn(*rig.device, 1, 0, 0));
    Objects::AutoPtr<ShadowMapStage> stage(new ShadowMapStage(rig.device.Get()));
    stage->Initialize(true);
    Devices::AParameterSet& args = stage->Arguments();
    EXPECT_STREQ(Narrow(stage->GetStageName()).c_str(), "ShadowMapStage");
    for (const wchar* gone : {u"Camera", u"Lighting", u"BackgroundColor"})
        EXPECT_FALSE(args.Contains(N(gone))) << Narrow(gone);
    rig.Feed(args);
    // The rig's camera stands in for the light. The stage has no "Camera" argument, so this is
    // where its view comes from.
    args[N(u"Light View")]->AsCamera(rig.camera.Get());
    auto agentNames = [&]
    {
        // Read afresh on each call, because a run may rewrite the argument when the shadow flag
        // changes.
        std::vector<std::string> names;
        for (Objects::UString* n : args[StageNames::ListOfAgentStrings()]->AsUStringArray())
            names.push_back(Narrow(n->Text()));
        return names;
    };
    auto has = [&](const char* name)
    {
        const std::vector<std::string> names = agentNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    AParameter* list = stage->Properties()[StageNames::TransparencyList()];

    rig.device->ClearLog();
    EXPECT_TRUE(stage->Run(0.0, nullptr));
    EXPECT_FALSE(has("ShadowCastingFilterAgent")) << "the opaque default list";
    EXPECT_EQ(rig.device->Draws().size(), 1u) << "drawn from the light";
    ASSERT_EQ(Lines(*rig.device, "Clear").size(), 1u);
    // No argument supplies this colour, since "BackgroundColor" is gone; the stage brings its own
    // white.
    EXPECT_EQ(Lines(*rig.device, "Clear")[0], "Clear 7 1 1 1 1 1 0");
    EXPECT_NE(list->AsCountedObject(), nullptr);

    args[N(u"Transparent Object Shadow")]->AsBool(true);
    stage->Run(0.0, nullptr);
    EXPECT_TRUE(has("ShadowCastingFilterAgent"));
    EXPECT_FALSE(has("TransparencyAgent"));
    // The names are switched before the pipeline draws. Had the change waited for the next run,
    // the TransparencyAgent would have published a list once more.
    EXPECT_EQ(list->AsCountedObject(), nullptr) << "the same run draws with the shadow list";
    EXPECT_EQ(stage->Pipeline()->Agents()->Count(), 9);

    args[N(u"Transparent Object Shadow")]->AsBool(false);
    stage->Run(0.0, nullptr);
    // Clearing the flag does not bring back the first list. The filter agent stays and the
    // TransparencyAgent joins it, so three different lists occur in this test: the default, the
    // filter without transparency, and the filter with it.
    EXPECT_TRUE(has("ShadowCastingFilterAgent"));
    EXPECT_TRUE(has("TransparencyAgent"));
    EXPECT_NE(list->AsCountedObject(), nullptr);

    args[N(u"Light View")]->AsCamera(nullptr);
    rig.device->ClearLog();
    stage->Run(0.0, nullptr);
    // This differs from the transparent pass, which draws nothing when its camera is null.
    EXPECT_EQ(rig.device->Draws().size(), 1u) << "no camera is required";
}
} // namespace StageTests
