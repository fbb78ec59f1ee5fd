/*
 * Runs BaseStage, and further down MultiTargetBaseStage, on a recording device and checks the log
 * of device calls along with the stage's arguments and properties. BaseRig initialises a stage and
 * feeds it a scene, a camera and targets; a test then changes arguments, runs the stage and
 * searches the log. The log grows until ClearLog is called, so setup calls and earlier runs stay
 * in it unless a test clears it first. The multi-target test builds its own device and stage and
 * needs no scene.
 */
#include "pipeline/stages/draw/BaseStage.h"
#include "pipeline/agents/ListOfAgents.h"
#include "platform/devices/system/TargetCache.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
namespace
{
// Opens the protected steps that the tests look into.
class OpenBaseStage : public BaseStage
{
public:
    using BaseStage::BaseStage;
    using BaseStage::FindAgent;
};

// The field of view is a right angle, so with aspect 1 the view reaches as far to each side as the
// plane is away: 10 units at z = 0 and 15 at z = 5. Both quads of the rig lie well inside it.
Objects::AutoPtr<Devices::ARenderCamera> TestCamera()
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    return Objects::MakeShared<Devices::ARenderCamera>(view, projection);
}

std::vector<std::string> LinesStarting(const Devices::RecordingDevice& device, const std::string& prefix)
{
    std::vector<std::string> lines;
    // rfind at position 0 compares the start of the line alone. A prefix also matches longer
    // numbers, so a search for one exact flag value ends in a space, as in "Clear 7 ".
    for (const std::string& line : device.Log())
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// A recording device, a stage on it and a scene of two red quads in view.
struct BaseRig
{
    Objects::AutoPtr<Devices::RecordingDevice> device;
    Objects::AutoPtr<OpenBaseStage> stage;
    Objects::AutoPtr<Devices::ARenderCamera> camera = TestCamera();
    PipelineTests::QuadScene scene;
    ListWorld world;
    Devices::ATarget* colour = nullptr;
    Devices::ATarget* depth = nullptr;

    BaseRig() : world(nullptr, 0, 0)
    {
        Devices::Sys::Initialize();
        // Agents are registered before the stage's Initialize, which composes the pipeline from
        // agent names and leaves out a name that has no agent. The arguments are set after
        // Initialize, because it declares them.
        PipelineTests::RegisterStandardAgents();
        device = Objects::MakeShared<Devices::RecordingDevice>();
        stage = Objects::AutoPtr<OpenBaseStage>(new OpenBaseStage(device.Get()));
        stage->Initialize(true);
        Devices::EffectInstance* red = PipelineTests::SolidOn(*device, 1, 0, 0);
        scene.Add(-2, -2, 2, 2, 0, red);
        scene.Add(3, 3, 4, 4, 5, red);
        world = scene.World();
        stage->Arguments()[StageNames::Camera()]->AsCamera(camera.Get());
        stage->Arguments()[StageNames::World()]->AsWorld(&world);
        colour = device->Caches().Targets().AcquireTarget(256, 256, Objects::EFORMAT_R8G8B8A8_UNORM);
        depth = device->Caches().Targets().AcquireTarget(256, 256, Objects::EFORMAT_D24_UNORM_S8_UINT);
        stage->Arguments()[StageNames::Target()]->AsTarget(colour);
        stage->Arguments()[StageNames::DepthStencil()]->AsTarget(depth);
    }
    // The stage goes before the device it was built on, and both go before the pipeline and the
    // device system shut down. Left to the member destructors, they would be released after
    // Shutdown, since those run after this body.
    ~BaseRig()
    {
        stage = nullptr;
        device = nullptr;
        APipeline::Terminate();
        Devices::Sys::Shutdown();
    }
    AParameter* Arg(Objects::UString* name) { return stage->Arguments()[name]; }
    size_t Draws() const { return LinesStarting(*device, "DrawMesh").size(); }
};
} // namespace

TEST(BaseStage, InitializeDeclaresTheArgumentsAndComposesTheDefaultPipeline)
{
    BaseRig rig;
    EXPECT_STREQ(Narrow(rig.stage->GetStageName()).c_str(), "BaseStage");
    AParameter* list = rig.Arg(StageNames::ListOfAgentStrings());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->IsDirty()) << "the composed list is clean";
    EXPECT_EQ(list->AsUStringArray(), BaseStage::DefaultAgentNames());
    ListOfAgents* agents =
        static_cast<ListOfAgents*>(rig.stage->Properties()[StageNames::ListOfAgents()]->AsPointer());
    ASSERT_NE(agents, nullptr);
    EXPECT_EQ(agents->Count(), 8);
    EXPECT_EQ(agents, rig.stage->Pipeline()->Agents());
    EXPECT_TRUE(rig.Arg(StageNames::DrawImposterForCell())->AsBool());
    EXPECT_EQ(rig.Arg(StageNames::ExtraColorAndAlpha())->AsFloat4().w, 1.0f);
    EXPECT_FALSE(rig.stage->IsAborted());
    EXPECT_GT(rig.stage->CurObjectCount(), 0);
}

TEST(BaseStage, RunClearsBracketsAndDrawsTheWorld)
{
    BaseRig rig;
    rig.device->ClearLog();
    EXPECT_TRUE(rig.stage->Run(0.25, nullptr));
    EXPECT_EQ(rig.stage->Context()->FrameTime(), 0.25);
    EXPECT_EQ(rig.Draws(), 2u);
    const std::vector<std::string> log = rig.device->Log();
    // Gives the index of the first match, or -1. The assertion below is needed because -1 would
    // pass as the smaller side of the first comparison. After that, each line found on the larger
    // side is the next one's smaller side, so a missing line gives -1 and fails.
    auto at = [&](const std::string& prefix)
    {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    };
    ASSERT_GE(at("BindTargets 1 256x256:46 depth"), 0);
    EXPECT_LT(at("BindTargets 1"), at("Clear 7 "));
    EXPECT_LT(at("Clear 7 "), at("BeginDraw"));
    EXPECT_LT(at("BeginDraw"), at("DrawMesh"));
    EXPECT_LT(at("DrawMesh"), at("EndDraw 0"));
    for (int i = 0; i < rig.stage->Arguments().Count(); ++i)
        EXPECT_FALSE(rig.stage->Arguments()[i]->IsDirty());
}

TEST(BaseStage, WithoutWorldOrCameraItClearsAndSucceedsWithoutDrawing)
{
    BaseRig rig;
    rig.Arg(StageNames::World())->AsWorld(nullptr);
    rig.device->ClearLog();
    EXPECT_TRUE(rig.stage->Run(0.0, nullptr));
    EXPECT_EQ(rig.Draws(), 0u);
    EXPECT_EQ(LinesStarting(*rig.device, "Clear 7").size(), 1u);
    EXPECT_EQ(LinesStarting(*rig.device, "BeginDraw").size(), 1u);
    EXPECT_EQ(LinesStarting(*rig.device, "EndDraw 0").size(), 1u);

    rig.Arg(StageNames::World())->AsWorld(&rig.world);
    rig.Arg(StageNames::Camera())->AsCamera(nullptr);
    rig.device->ClearLog();
    EXPECT_TRUE(rig.stage->Run(0.0, nullptr));
    EXPECT_EQ(rig.Draws(), 0u) << "a Camera argument without a camera draws nothing";
}

TEST(BaseStage, RunFalseBindsAndReadsButNeitherClearsNorDraws)
{
    BaseRig rig;
    rig.Arg(StageNames::BackgroundColor())->AsFloat4(0.0f, 0.5f, 0.0f, 1.0f);
    rig.Arg(StageNames::Viewport())->AsFloat4(0.0f, 0.0f, 100.0f, 50.0f);
    rig.device->ClearLog();
    // With false as the last argument the stage takes in its arguments but leaves the picture
    // alone. The background colour is not set again afterwards, so the later Run would clear with
    // the old colour if this run marked the argument clean without keeping its value.
    EXPECT_TRUE(rig.stage->RunInternal(0.0, nullptr, false));
    EXPECT_EQ(LinesStarting(*rig.device, "BindTargets").size(), 1u);
    EXPECT_EQ(LinesStarting(*rig.device, "Viewport 0 0 100 50").size(), 1u);
    for (const char* none : {"Clear", "BeginDraw", "EndDraw", "DrawMesh"})
        EXPECT_TRUE(LinesStarting(*rig.device, none).empty()) << none;
    // What was read shows in the next drawing run's clear colour.
    rig.device->ClearLog();
    rig.stage->Run(0.0, nullptr);
    ASSERT_EQ(LinesStarting(*rig.device, "Clear").size(), 1u);
    EXPECT_NE(LinesStarting(*rig.device, "Clear")[0].find("0 0.5 0 1"), std::string::npos)
        << LinesStarting(*rig.device, "Clear")[0];
}

TEST(BaseStage, ClearsAsItsFlagsSayAndPublishesItsTargets)
{
    BaseRig rig;
    Devices::ATarget* depth = rig.depth;
    Devices::ATarget* colour = rig.colour;
    ASSERT_NE(depth, nullptr);
    // The number is a sum of bits: 1 for colour, and 6 for depth and stencil, which counts when
    // the depth flag is set and a depth target is given. All three true give 1 + 6 = 7; without
    // the target 1 is left; the depth flag alone without a target gives no Clear line.
    struct Case
    {
        bool colour, depth, target;
        const char* expected; // the Clear line's flags, or null for no clear
    } cases[] = {
        {true, true, true, "Clear 7 "}, {true, true, false, "Clear 1 "}, {false, true, true, "Clear 6 "},
        {false, true, false, nullptr},  {false, false, true, nullptr},   {true, false, true, "Clear 1 "},
    };
    for (const Case& c : cases)
    {
        rig.Arg(StageNames::ClearColorBuffer())->AsBool(c.colour);
        rig.Arg(StageNames::ClearDepthBuffer())->AsBool(c.depth);
        rig.Arg(StageNames::DepthStencil())->AsTarget(c.target ? depth : nullptr);
        rig.Arg(StageNames::Target())->AsTarget(colour);
        rig.device->ClearLog();
        rig.stage->Run(0.0, nullptr);
        const std::vector<std::string> clears = LinesStarting(*rig.device, "Clear");
        if (c.expected)
        {
            ASSERT_EQ(clears.size(), 1u);
            EXPECT_EQ(clears[0].rfind(c.expected, 0), 0u) << clears[0];
        }
        else
            EXPECT_TRUE(clears.empty());
        EXPECT_EQ(rig.stage->Properties()[StageNames::DepthStencil()]->AsTarget(),
                  c.target ? depth : nullptr);
        EXPECT_EQ(rig.stage->Properties()[StageNames::Target()]->AsTarget(), colour);
    }
    // The values are left, top, right and bottom: x runs from 10 to 10 and is empty, although y
    // from 0 to 40 is not. Read as a width, the second 10 would make a valid box.
    rig.Arg(StageNames::Viewport())->AsFloat4(10.0f, 0.0f, 10.0f, 40.0f);
    rig.device->ClearLog();
    rig.stage->Run(0.0, nullptr);
    const std::vector<std::string> viewports = LinesStarting(*rig.device, "Viewport");
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ(viewports.back(), "Viewport null") << "a box empty in x means the whole target";
}

TEST(BaseStage, RecomposesOnlyWhenTheAgentListChangesAndHandsTheLODAgentAFreshClone)
{
    BaseRig rig;
    Objects::AutoPtr<ScreenWidthLODStrategy> strategy = Objects::MakeShared<ScreenWidthLODStrategy>();
    strategy->FixedLOD(3);
    rig.Arg(StageNames::LODStrategy())->AsCountedObject(strategy.Get());
    APipeline* first = rig.stage->Pipeline();
    rig.stage->Run(0.0, nullptr);
    EXPECT_EQ(rig.stage->Pipeline(), first) << "an unchanged list keeps the pipeline";
    AAgent* lod = rig.stage->FindAgent(StageNames::LODAgent());
    ASSERT_NE(lod, nullptr);
    Objects::ARefCounted* given = lod->Inputs()[StageNames::LODStrategy()]->AsCountedObject();
    ASSERT_NE(given, nullptr);
    EXPECT_NE(given, strategy.Get()) << "the agent gets its own copy";
    EXPECT_EQ(static_cast<ILODStrategy*>(given->GetInterface(ILODStrategy::InterfaceID()))->FixedLOD(), 3);

    rig.stage->Run(0.0, nullptr);
    EXPECT_EQ(lod->Inputs()[StageNames::LODStrategy()]->AsCountedObject(), given)
        << "an unchanged strategy is not handed over again";

    // Changes the strategy in place without setting the argument again, so the argument stays
    // clean. The clone made earlier still holds 3; the 5 read below has to come from a clone taken
    // when the pipeline was rebuilt.
    strategy->FixedLOD(5);
    rig.Arg(StageNames::ListOfAgentStrings())
        ->AsUStringArray({N(u"FrustumAgent"), N(u"LODAgent"), N(u"NoSuchAgent"), N(u"DrawAgent")});
    rig.stage->Run(0.0, nullptr);
    // Four names give three agents: NoSuchAgent is not registered and is passed over without
    // failing the others.
    ASSERT_EQ(rig.stage->Pipeline()->Agents()->Count(), 3);
    EXPECT_EQ(rig.stage->Properties()[StageNames::ListOfAgents()]->AsPointer(),
              rig.stage->Pipeline()->Agents());
    // The agent is looked up again because lod and given belong to the pipeline composed earlier
    // and must not be used past the rebuild.
    AAgent* fresh = rig.stage->FindAgent(StageNames::LODAgent());
    ASSERT_NE(fresh, nullptr);
    Objects::ARefCounted* again = fresh->Inputs()[StageNames::LODStrategy()]->AsCountedObject();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<ILODStrategy*>(again->GetInterface(ILODStrategy::InterfaceID()))->FixedLOD(), 5)
        << "a new pipeline gets a clone of the current strategy although it did not change";
    EXPECT_EQ(rig.Draws() > 0, true);
}

TEST(BaseStage, ImposterInputsFollowEffectOrMeshChangesOnly)
{
    BaseRig rig;
    AAgent* imposter = rig.stage->FindAgent(StageNames::ImposterAgent());
    ASSERT_NE(imposter, nullptr);
    // This pointer may be held across the runs because the agent list does not change here, so the
    // pipeline and its agents are kept.
    AParameter* cellInput = imposter->Inputs()[StageNames::DrawImposterForCell()];
    ASSERT_TRUE(cellInput->AsBool());
    rig.Arg(StageNames::DrawImposterForCell())->AsBool(false);
    rig.stage->Run(0.0, nullptr);
    EXPECT_TRUE(cellInput->AsBool()) << "the cell flag alone does not reach the agent";

    Devices::EffectInstance* effect = PipelineTests::SolidOn(*rig.device, 0, 1, 0);
    // The cell flag was set to false before the previous run and is not touched again. The new
    // effect is what carries its current value to the agent.
    rig.Arg(StageNames::ImposterEffect())->AsEffectInstance(effect);
    rig.stage->Run(0.0, nullptr);
    EXPECT_EQ(imposter->Inputs()[StageNames::ImposterEffect()]->AsEffectInstance(), effect);
    EXPECT_FALSE(cellInput->AsBool()) << "it goes along with an effect change";
}

TEST(BaseStage, AbortLivesInTheContextAndStopsTheTraversal)
{
    {
        // A stage that was not initialised has no context to hold the flag, so setting it does
        // nothing and reading it gives false. The block releases the stage and device before the
        // rig starts the device system.
        Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
        Objects::AutoPtr<OpenBaseStage> bare(new OpenBaseStage(device.Get()));
        EXPECT_FALSE(bare->GetIsAborted()) << "no context yet";
        bare->SetIsAborted(true);
        EXPECT_FALSE(bare->GetIsAborted());
    }
    BaseRig rig;
    rig.stage->IsAborted(true);
    EXPECT_TRUE(rig.stage->Context()->GetIsAborted());
    rig.device->ClearLog();
    // Aborting is not a failure, so the run returns true. Run does not reset the flag on entry
    // either, or the two quads would be drawn; it has to be cleared by hand before drawing
    // resumes.
    EXPECT_TRUE(rig.stage->Run(0.0, nullptr));
    EXPECT_EQ(rig.Draws(), 0u) << "an aborted pass draws nothing";
    rig.stage->IsAborted(false);
    rig.device->ClearLog();
    rig.stage->Run(0.0, nullptr);
    EXPECT_EQ(rig.Draws(), 2u);
}
} // namespace StageTests

#include "pipeline/stages/draw/MultiTargetBaseStage.h"

namespace StageTests
{
TEST(MultiTargetBaseStage, BindsNumTargetsAndPublishesEveryTarget)
{
    Devices::Sys::Initialize();
    {
        Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
        Objects::AutoPtr<MultiTargetBaseStage> stage(new MultiTargetBaseStage(device.Get()));
        stage->Initialize(true);
        Devices::AParameterSet& args = stage->Arguments();
        EXPECT_EQ(args[0]->Name(), N(u"Target1")) << "the extra targets come first";
        // No target set at all: every slot is bound empty and the run still
        // clears and succeeds.
        args[N(u"NumTargets")]->AsInt(4);
        EXPECT_TRUE(stage->Run(0.0, nullptr));
        EXPECT_EQ(device->BoundTargetCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(device->BoundTarget(i), nullptr);

        Devices::ATarget* targets[4];
        const Objects::EFormat formats[4] = {Objects::EFORMAT_R8G8B8A8_UNORM, Objects::EFORMAT_R32_FLOAT,
                                             Objects::EFORMAT_R8_UNORM, Objects::EFORMAT_R32G32_FLOAT};
        const wchar* names[4] = {u"Target", u"Target1", u"Target2", u"Target3"};
        for (int i = 0; i < 4; ++i)
        {
            targets[i] = device->Caches().Targets().AcquireTarget(16, 16, formats[i]);
            args[N(names[i])]->AsTarget(targets[i]);
        }
        // Counts from 1 to 4 are used as given, while 0, 7 and -1 bind all four. That is no clamp
        // to the nearest bound, as 0 gives 4 and not 1.
        struct Case
        {
            int count;
            int bound;
        } cases[] = {{2, 2}, {1, 1}, {4, 4}, {0, 4}, {7, 4}, {-1, 4}};
        for (const Case& c : cases)
        {
            args[N(u"NumTargets")]->AsInt(c.count);
            device->ClearLog();
            stage->RunInternal(0.0, nullptr, false);
            EXPECT_EQ(device->BoundTargetCount(), c.bound) << c.count;
            for (int i = 0; i < 4; ++i)
            {
                // A smaller count must also empty the slots filled by the case before: going from
                // 2 to 1, slot 1 has to read null again, while its property still names the
                // target.
                EXPECT_EQ(device->BoundTarget(i), i < c.bound ? targets[i] : nullptr) << c.count << " " << i;
                EXPECT_EQ(stage->Properties()[N(names[i])]->AsTarget(), targets[i]) << "always published";
            }
        }
    }
    Devices::Sys::Shutdown();
}
} // namespace StageTests
