/*
 * Draws a green child through a mask-shaped region and reads pixels back to see where the child's
 * image landed. The fixture holds the targets, camera and two quad worlds. A test builds a child
 * and stage with Make, changes arguments, calls FillRed, runs the stage and hands the expected
 * region to ExpectRegion. Red that survives a run means the stage wrote nothing there.
 */
#include "pipeline/stages/draw/BaseStage.h"
#include "pipeline/stages/wrappers/RegionDrawStage.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/system/TargetCache.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/stages/SceneRig.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
using DeviceTests::IsColour;

// A region stage on the OpenGL-core device over a child that draws one green
// quad covering the whole view. The mask world is the left half of clip space.
// The target holds red before every run.
class RegionDrawStageGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        PipelineTests::RegisterStandardAgents();
        colour = Device().Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
        depth = Device().Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_D24_UNORM_S8_UINT);
        ASSERT_NE(colour, nullptr);
        ASSERT_NE(depth, nullptr);
        // Both quads face the viewer: the stage culls back faces.
        scene.Add(20, -20, -20, 20, 0, PipelineTests::SolidOn(Device(), 0, 1, 0));
        world = scene.World();
        // Clip x from -1 to 0 lands on pixels (x + 1) / 2 * 64, which is 0 to 32. The tests' split
        // at x = 32 comes from this quad and the target size together.
        mask.Add(0, -1, -1, 1, 0.5f, PipelineTests::SolidOn(Device(), 1, 1, 1));
        maskWorld = mask.World();
    }
    void TearDown() override
    {
        Device().BindTargets(0, nullptr, nullptr);
        colour->Release();
        depth->Release();
        APipeline::Terminate();
    }
    void FillRed()
    {
        Device().BindTargets(1, &colour, depth);
        const float red[4] = {1, 0, 0, 1};
        // Clears colour alone. Depth and stencil keep what the run before left in them, so
        // repeated runs also show that the region does not depend on old stencil values.
        Device().Clear(Devices::eClearColor, red, 1.0f, 0);
        Device().BindTargets(0, nullptr, nullptr);
    }
    // A region stage over a new base stage, with the arguments of the scene.
    struct Rig
    {
        // Members are destroyed last to first, so the stage goes before the child it wraps.
        Objects::AutoPtr<BaseStage> child;
        Objects::AutoPtr<RegionDrawStage> stage;
    };
    Rig Make()
    {
        Rig rig;
        rig.child = new BaseStage(&Device());
        rig.child->Initialize(false);
        rig.stage = new RegionDrawStage(rig.child.Get(), &Device());
        EXPECT_TRUE(rig.stage->Initialize(true));
        Devices::AParameterSet& args = rig.stage->Arguments();
        args[StageNames::Camera()]->AsCamera(camera.Get());
        args[StageNames::World()]->AsWorld(&world);
        args[StageNames::Target()]->AsTarget(colour);
        args[StageNames::DepthStencil()]->AsTarget(depth);
        args[N(u"Mask World")]->AsWorld(&maskWorld);
        return rig;
    }
    // Expects green where `green` says, red elsewhere, at a grid of pixels.
    void ExpectRegion(const char* what, const std::function<bool(int, int)>& green)
    {
        // Samples at 4, 12, 20 up to 60 keep clear of the region edges at 16, 32 and 48, so
        // rounding at an edge cannot change a result.
        for (int y = 4; y < 64; y += 8)
            for (int x = 4; x < 64; x += 8)
                EXPECT_TRUE(IsColour(At(x, y, colour), green(x, y) ? 0 : 255, green(x, y) ? 255 : 0, 0))
                    << what << " at " << x << ", " << y;
    }

    Devices::ATarget* colour = nullptr;
    Devices::ATarget* depth = nullptr;
    Objects::AutoPtr<Devices::ARenderCamera> camera = TestCamera();
    PipelineTests::QuadScene scene, mask;
    ListWorld world{nullptr, 0, 0}, maskWorld{nullptr, 0, 0};
};

TEST_F(RegionDrawStageGLTest, TheChildShowsOnlyInsideTheMaskOrOutsideItWhenInverted)
{
    DeviceTests::ReportCapture reports;
    auto left = [](int x, int) { return x < 32; };
    auto right = [](int x, int) { return x >= 32; };
    for (bool direct : {false, true})
    {
        Rig rig = Make();
        rig.stage->Arguments()[N(u"Direct Stenciling")]->AsBool(direct);
        // A clear is not held back by the stencil test, so in direct mode the child's own colour
        // clear would wipe the red outside the mask.
        if (direct)
            rig.child->Arguments()[StageNames::ClearColorBuffer()]->AsBool(false);
        const char* method = direct ? "direct" : "deferred";
        FillRed();
        EXPECT_TRUE(rig.stage->Run(0.0, nullptr));
        ExpectRegion(method, left);
        rig.stage->Arguments()[N(u"Inverse Region")]->AsBool(true);
        FillRed();
        EXPECT_TRUE(rig.stage->Run(0.0, nullptr));
        ExpectRegion(method, right);
        rig.stage->Arguments()[N(u"Inverse Region")]->AsBool(false);
        FillRed();
        EXPECT_TRUE(rig.stage->Run(0.0, nullptr));
        ExpectRegion(method, left);
    }
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(RegionDrawStageGLTest, AViewportBoxLimitsTheDeferredCopy)
{
    DeviceTests::ReportCapture reports;
    Rig rig = Make();
    // The box (16, 16) to (48, 48): the mask covers its left half.
    rig.stage->Arguments()[StageNames::Viewport()]->AsFloat4(16.0f, 16.0f, 48.0f, 48.0f);
    // The mask's edge at clip 0 falls at 16 + 32 / 2 = 32. Of the samples, x = 20 and 28 are then
    // inside the mask and 36 and 44 outside it, while 12 and 52 lie beyond the box and stay red
    // either way.
    auto inBox = [](int x, int y) { return x >= 16 && x < 48 && y >= 16 && y < 48; };
    FillRed();
    EXPECT_TRUE(rig.stage->Run(0.0, nullptr));
    ExpectRegion("in the mask", [&](int x, int y) { return inBox(x, y) && x < 32; });
    rig.stage->Arguments()[N(u"Inverse Region")]->AsBool(true);
    FillRed();
    EXPECT_TRUE(rig.stage->Run(0.0, nullptr));
    ExpectRegion("inverted, inside the box only", [&](int x, int y) { return inBox(x, y) && x >= 32; });
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(RegionDrawStageGLTest, RunsWithoutTargetsOrWithRunFalseComposeNothing)
{
    Rig rig = Make();
    rig.stage->Arguments()[StageNames::DepthStencil()]->AsTarget(nullptr);
    FillRed();
    {
        DeviceTests::ReportCapture reports;
        EXPECT_FALSE(rig.stage->Run(0.0, nullptr)) << "no stencil to hold the region";
        EXPECT_EQ(reports.reports.size(), 1u);
    }
    // Put back, so that the missing colour target is the one cause of the second failure.
    rig.stage->Arguments()[StageNames::DepthStencil()]->AsTarget(depth);
    rig.stage->Arguments()[StageNames::Target()]->AsTarget(nullptr);
    {
        DeviceTests::ReportCapture reports;
        EXPECT_FALSE(rig.stage->Run(0.0, nullptr));
        EXPECT_EQ(reports.reports.size(), 1u);
    }
    // The single FillRed above serves both failed runs, so a pixel written by either would show
    // here.
    ExpectRegion("nothing drawn", [](int, int) { return false; });
    rig.stage->Arguments()[StageNames::Target()]->AsTarget(colour);
    // The targets are set again, so the false flag alone keeps the child's image out, and the call
    // still succeeds.
    EXPECT_TRUE(rig.stage->RunInternal(0.0, nullptr, false));
    ExpectRegion("prepared only", [](int, int) { return false; });
}
} // namespace StageTests
