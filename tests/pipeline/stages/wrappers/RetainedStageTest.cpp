/*
 * Checks when a stage draws its child and when it brings back a kept copy of the child's image
 * instead. The GL tests draw and save, spoil the targets with Overwrite, run with mode 1 and look
 * at both the pixels and the child's run counter, since a right picture alone could come from a
 * second draw. The last test uses a LeafStage as the child and walks through the modes in a fixed
 * order, where steps rely on the copy and count left by earlier ones.
 */
#include "pipeline/stages/wrappers/RetainedStage.h"
#include "pipeline/stages/draw/BaseStage.h"
#include "platform/devices/system/TargetCache.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/stages/SceneRig.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
using DeviceTests::IsColour;

namespace
{
// A base stage that counts its runs.
class CountedBaseStage : public BaseStage
{
public:
    using BaseStage::BaseStage;
    bool RunInternal(double time, void* data, bool run) override
    {
        // Counts calls, so a call with run false adds one too.
        ++runs;
        lastRun = run;
        return BaseStage::RunInternal(time, data, run);
    }
    int runs = 0;
    bool lastRun = false;
};

// At z = 0, ten units in front of the camera, the quarter-turn field of view shows ten units each
// side of x. On a 64 wide target one unit is thus 3.2 pixels.
Objects::AutoPtr<Devices::ARenderCamera> CameraFrom(float x)
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({x, 0.0f, -10.0f}, {x, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    return Objects::MakeShared<Devices::ARenderCamera>(view, projection);
}
} // namespace

// A retained stage over a base stage drawing a red quad on the left half of
// the view (the right half, from the first camera) over the stage's background.
class RetainedStageGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        PipelineTests::RegisterStandardAgents();
        for (int i = 0; i < 2; ++i)
        {
            // Sizes are 64 >> 0 = 64 and 64 >> 1 = 32; the smaller pair serves the change of
            // target size.
            colour[i] =
                Device().Caches().Targets().AcquireTarget(64 >> i, 64 >> i, Objects::EFORMAT_R8G8B8A8_UNORM);
            depth[i] = Device().Caches().Targets().AcquireTarget(64 >> i, 64 >> i,
                                                                 Objects::EFORMAT_D24_UNORM_S8_UINT);
        }
        // From the first camera, x 0 to 10 covers pixels 32 to 64 and y -5 to 5 covers 16 to 48.
        // Hence (50, 32) is on the quad and (20, 32) on the background.
        scene.Add(0, -5, 10, 5, 0, PipelineTests::SolidOn(Device(), 1, 0, 0));
        world = scene.World();
        child = new CountedBaseStage(&Device());
        child->Initialize(false);
        stage = new RetainedStage(child.Get(), &Device());
        stage->Initialize(true);
        Devices::AParameterSet& args = stage->Arguments();
        args[StageNames::Camera()]->AsCamera(first.Get());
        args[StageNames::World()]->AsWorld(&world);
        args[StageNames::Target()]->AsTarget(colour[0]);
        args[StageNames::DepthStencil()]->AsTarget(depth[0]);
    }
    void TearDown() override
    {
        // Let go by hand, stage before child, because as members they would otherwise outlive the
        // targets and the Terminate call below.
        stage = nullptr;
        child = nullptr;
        Device().BindTargets(0, nullptr, nullptr);
        for (int i = 0; i < 2; ++i)
        {
            colour[i]->Release();
            depth[i]->Release();
        }
        APipeline::Terminate();
    }
    void Overwrite(Devices::ATarget* target, Devices::ATarget* depthStencil)
    {
        Device().BindTargets(1, &target, depthStencil);
        // Magenta is neither the quad's colour nor the background's, so red or background found
        // afterwards was put there by the next run.
        const float magenta[4] = {1, 0, 1, 1};
        Device().Clear(Devices::eClearAll, magenta, 1.0f, 0);
        Device().BindTargets(0, nullptr, nullptr);
    }
    void Run(int mode)
    {
        stage->Arguments()[N(u"Retained Mode")]->AsInt(mode);
        EXPECT_TRUE(stage->Run(0.0, nullptr));
    }
    float DepthAt(int x, int y)
    {
        float d = -1.0f;
        EXPECT_TRUE(Device().ReadPixels(depth[0], x, y, 1, 1, &d, sizeof(float)));
        return d;
    }

    Devices::ATarget* colour[2] = {};
    Devices::ATarget* depth[2] = {};
    Objects::AutoPtr<Devices::ARenderCamera> first = CameraFrom(0.0f);
    PipelineTests::QuadScene scene;
    ListWorld world{nullptr, 0, 0};
    Objects::AutoPtr<CountedBaseStage> child;
    Objects::AutoPtr<RetainedStage> stage;
};

TEST_F(RetainedStageGLTest, SaveThenRestoreBringsTheImageBackWithoutRunningTheChild)
{
    DeviceTests::ReportCapture reports;
    // 3 keeps both colour and depth; the last test uses 1 to keep colour and 0 to keep nothing.
    stage->Arguments()[N(u"Retained Targets")]->AsInt(3);
    Run(6);
    EXPECT_EQ(child->runs, 1);
    ASSERT_NE(stage->RetainedColor(), nullptr);
    ASSERT_NE(stage->RetainedDepth(), nullptr);
    EXPECT_TRUE(IsColour(At(50, 32, colour[0]), 255, 0, 0)) << "the quad";
    const float quadDepth = DepthAt(50, 32);
    // Overwrite sets depth to 1. Were the quad's depth 1 as well, the comparison after the restore
    // would prove nothing.
    EXPECT_LT(quadDepth, 1.0f);

    Overwrite(colour[0], depth[0]);
    Run(1);
    EXPECT_EQ(child->runs, 1) << "restored, not drawn";
    EXPECT_TRUE(IsColour(At(50, 32, colour[0]), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(20, 32, colour[0]), 140, 224, 255, 2)) << "the background";
    EXPECT_FLOAT_EQ(DepthAt(50, 32), quadDepth) << "the depth too";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(RetainedStageGLTest, AMovedCameraOrAResizedTargetRedrawsAndSavesAgain)
{
    Run(6);
    ASSERT_EQ(child->runs, 1);

    // The camera moved 5 units: the quad now covers the middle of the view.
    Objects::AutoPtr<Devices::ARenderCamera> moved = CameraFrom(5.0f);
    stage->Arguments()[StageNames::Camera()]->AsCamera(moved.Get());
    Overwrite(colour[0], depth[0]);
    // Mode 1 asks for a restore, but the copy was saved with the first camera, so the stage draws
    // and saves instead. The quad now spans pixels 16 to 48.
    Run(1);
    EXPECT_EQ(child->runs, 2) << "a stale copy is not restored";
    EXPECT_TRUE(IsColour(At(36, 32, colour[0]), 255, 0, 0));
    Overwrite(colour[0], depth[0]);
    Run(1);
    EXPECT_EQ(child->runs, 2) << "the new image was saved";
    EXPECT_TRUE(IsColour(At(36, 32, colour[0]), 255, 0, 0));

    stage->Arguments()[StageNames::Target()]->AsTarget(colour[1]);
    stage->Arguments()[StageNames::DepthStencil()]->AsTarget(depth[1]);
    Run(1);
    EXPECT_EQ(child->runs, 3) << "the copies of the old size are dropped";
    ASSERT_NE(stage->RetainedColor(), nullptr);
    EXPECT_EQ(stage->RetainedColor()->Width(), 32);
    Overwrite(colour[1], depth[1]);
    Run(1);
    EXPECT_EQ(child->runs, 3);
    // At half size the quad covers pixels 8 to 24.
    EXPECT_TRUE(IsColour(At(18, 16, colour[1]), 255, 0, 0));
}

TEST(RetainedStage, ModesRestoreNotificationAndRunFalse)
{
    SceneRig rig;
    Objects::AutoPtr<LeafStage> child(new LeafStage({u"Camera", u"Target", u"DepthStencil"}));
    child->Initialize(false);
    // Other callbacks may already be registered, so the test compares against this number: one
    // more while the stage lives, the same again once it is gone.
    const int notifications = rig.device->DeviceRestoredCallbacks().Count();
    Objects::AutoPtr<RetainedStage> stage(new RetainedStage(child.Get(), rig.device.Get()));
    ASSERT_TRUE(stage->Initialize(true));
    EXPECT_EQ(rig.device->DeviceRestoredCallbacks().Count(), notifications + 1);
    Devices::AParameterSet& args = stage->Arguments();
    args[StageNames::Target()]->AsTarget(rig.colour);
    // Returns the child's total so far, not the runs of this call: an unchanged number means the
    // child was not run.
    auto run = [&](int mode, int targets = 1)
    {
        args[N(u"Retained Mode")]->AsInt(mode);
        args[N(u"Retained Targets")]->AsInt(targets);
        EXPECT_TRUE(stage->Run(0.0, nullptr)) << mode;
        return child->runs;
    };
    EXPECT_EQ(run(2), 1) << "the default draws";
    EXPECT_EQ(stage->RetainedColor(), nullptr) << "and keeps no copy";
    EXPECT_EQ(run(0), 1) << "mode 0 does nothing";
    EXPECT_EQ(run(7, 0), 2) << "without targets only the draw is left";
    EXPECT_EQ(stage->RetainedColor(), nullptr);
    EXPECT_EQ(run(6), 3);
    ASSERT_NE(stage->RetainedColor(), nullptr);
    EXPECT_EQ(run(1), 3) << "no camera: the copy is always valid";
    EXPECT_EQ(run(5), 3) << "5 is taken as 1";

    // Mode 5 is still set and a valid copy is held, yet the child is called, taking the count from
    // 3 to 4.
    EXPECT_TRUE(stage->RunInternal(0.0, nullptr, false));
    EXPECT_EQ(child->runs, 4);
    EXPECT_FALSE(child->lastRun) << "run false goes to the child";
    EXPECT_NE(stage->RetainedColor(), nullptr) << "and leaves the copies";

    rig.device->Reset();
    // The first call finds its copy no longer valid and goes from 4 to 5; the second restores what
    // the first saved.
    EXPECT_EQ(run(1), 5) << "after a device restore the child is drawn and saved";
    EXPECT_EQ(run(1), 5);
    EXPECT_EQ(run(12), 5) << "12 is taken as 8: drop";
    EXPECT_EQ(stage->RetainedColor(), nullptr);

    // A restore after the stage has gone reaches nothing.
    stage = nullptr;
    EXPECT_EQ(rig.device->DeviceRestoredCallbacks().Count(), notifications);
    rig.device->Reset();

    // A missing child fails a real run only; with run false the call succeeds.
    Objects::AutoPtr<RetainedStage> orphan(new RetainedStage(nullptr, rig.device.Get()));
    orphan->Initialize(true);
    EXPECT_FALSE(orphan->Run(0.0, nullptr)) << "no child";
    EXPECT_TRUE(orphan->RunInternal(0.0, nullptr, false));
}
} // namespace StageTests
