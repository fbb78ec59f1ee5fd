/*
 * Draws a small scene through Draw3dStage on a real OpenGL device and reads back colour and depth
 * to check what blending leaves behind. Pixels along one row are chosen so that each shows another
 * combination of quads. The stage is destroyed before the targets are read and released.
 */
#include "pipeline/stages/draw/Draw3dStage.h"
#include "pipeline/stages/draw/OpaqueStage.h"
#include "pipeline/stages/draw/TransparentStage.h"
#include "platform/devices/system/TargetCache.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
using DeviceTests::IsColour;

// A 3D stage on the OpenGL-core device: an opaque quad, and in front of it two
// overlapping half-transparent quads, the near one added to the scene first.
// The transparent quads are wound to face the camera, since the transparent
// pass culls back faces.
class Draw3dStageGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void TearDown() override { APipeline::Terminate(); }
};

TEST_F(Draw3dStageGLTest, TransparentQuadsBlendFarThenNearOverTheOpaqueOneAndWriteNoDepth)
{
    DeviceTests::ReportCapture reports;
    PipelineTests::RegisterStandardAgents();
    Devices::AVirtualDevice& device = Device();
    PipelineTests::QuadScene scene;
    // Passing the larger x first, 6 to -2 here and 2 to -6 below, turns the winding round compared
    // with the opaque quad.
    scene.Add(6, -6, -2, 6, 0, PipelineTests::SolidOn(device, 0, 0, 1, 0.5f)); // near, blue
    scene.Add(2, -6, -6, 6, 2, PipelineTests::SolidOn(device, 0, 1, 0, 0.5f)); // far, green
    scene.Add(-8, -8, 8, 8, 4, PipelineTests::SolidOn(device, 1, 0, 0));       // opaque, red
    ListWorld world = scene.World();

    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    Objects::AutoPtr<Devices::ARenderCamera> camera =
        Objects::MakeShared<Devices::ARenderCamera>(view, projection);
    Devices::ATarget* colour =
        device.Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
    Devices::ATarget* depth =
        device.Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_D24_UNORM_S8_UINT);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);

    {
        Objects::AutoPtr<Draw3dStage> stage(new Draw3dStage(&device));
        ASSERT_TRUE(stage->Initialize(true));
        Devices::AParameterSet& args = stage->Arguments();
        args[StageNames::Camera()]->AsCamera(camera.Get());
        args[StageNames::World()]->AsWorld(&world);
        args[StageNames::Target()]->AsTarget(colour);
        args[StageNames::DepthStencil()]->AsTarget(depth);
        EXPECT_TRUE(stage->Run(0.0, nullptr));
    }

    // A unit covers 32 / distance pixels, so the near quad spans x 25.6 to 51.2, the far one 16 to
    // 37.3 and the red one 13.7 to 50.3. At 32 green over red gives 128, 128, 0, and blue over
    // that 64, 64, 128. Blending in the order of adding would give 64, 128, 64.
    EXPECT_TRUE(IsColour(At(32, 32, colour), 64, 64, 128, 2)) << "the overlap: green over red, then blue";
    EXPECT_TRUE(IsColour(At(20, 32, colour), 128, 128, 0, 2)) << "only the far quad over red";
    EXPECT_TRUE(IsColour(At(44, 32, colour), 128, 0, 128, 2)) << "only the near quad over red";
    EXPECT_TRUE(IsColour(At(15, 32, colour), 255, 0, 0)) << "the opaque quad alone";
    EXPECT_TRUE(IsColour(At(3, 32, colour), 140, 224, 255, 2)) << "the stage's background colour";

    auto depthAt = [&](int x, int y)
    {
        // Starts outside the depth range of 0 to 1, so a failed read cannot pass for a real depth.
        float d = -1.0f;
        EXPECT_TRUE(device.ReadPixels(depth, x, y, 1, 1, &d, sizeof(float)));
        return d;
    };
    // The plane of the opaque quad lies 14 units from the camera; near 1, far 50.
    const float opaqueDepth = 50.0f / 49.0f * (1.0f - 1.0f / 14.0f);
    // The opaque depth comes to about 0.9475. The near quad, 10 units away, would have left 0.918
    // and the far one, at 12, 0.935, both well outside the tolerance of 0.001.
    EXPECT_NEAR(depthAt(32, 32), opaqueDepth, 1e-3f) << "the transparent quads wrote no depth";
    EXPECT_NEAR(depthAt(44, 32), opaqueDepth, 1e-3f);
    EXPECT_NEAR(depthAt(15, 32), opaqueDepth, 1e-3f);
    EXPECT_NEAR(depthAt(3, 32), 1.0f, 1e-6f);
    colour->Release();
    depth->Release();
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace StageTests
