#include <cstring>

#include "pipeline/stages/draw/Draw3dShadowsStage.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
using DeviceTests::IsColour;

namespace
{
// Shows the red channel of gTex at the pixel being drawn, as grey.
constexpr const char* kMapViewEffect = R"(@effect mapview
@parameter texture gTex

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gTex;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
}
@fragment
layout(location = 0) out vec4 FragColor;
void main()
{
    float v = texelFetch(gTex, ivec2(gl_FragCoord.xy), 0).r;
    FragColor = vec4(v, v, v, 1.0);
}
)";

Objects::AutoPtr<Devices::ARenderCamera> CameraAt(float x)
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({x, 0.0f, -10.0f}, {x, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    return Objects::MakeShared<Devices::ARenderCamera>(view, projection);
}
} // namespace

class Draw3dShadowsStageGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void TearDown() override { APipeline::Terminate(); }
};

// One quad, seen by the camera at x = 0 and by the light at x = 4 (3.2 pixels
// a unit in the quad's plane): the shadow map holds the quad 12.8 pixels
// further left than the camera sees it. The opaque pass draws the quad with an
// effect that shows the map at each pixel.
TEST_F(Draw3dShadowsStageGLTest, TheMapIsClearedWhiteDrawnFromTheLightAndSampledByTheOpaquePass)
{
    DeviceTests::ReportCapture reports;
    PipelineTests::RegisterStandardAgents();
    Devices::AVirtualDevice& device = Device();
    PipelineTests::QuadScene scene;
    scene.Add(-6, -4, 2, 4, 0, PipelineTests::SolidOn(device, 1, 0, 0));
    ListWorld world = scene.World();
    Objects::AutoPtr<Devices::ARenderCamera> camera = CameraAt(0.0f);
    Objects::AutoPtr<Devices::ARenderCamera> light = CameraAt(4.0f);
    Devices::ARenderEffect* mapView = device.Caches().Effects().Acquire(
        kMapViewEffect, std::strlen(kMapViewEffect), N(u"mapview"), nullptr, 0, &device);
    ASSERT_NE(mapView, nullptr);
    Objects::AutoPtr<Devices::EffectInstance> showMap;
    showMap = mapView->NewInstance();
    Objects::AutoPtr<Devices::EffectInstance> black;
    black = PipelineTests::SolidOn(device, 0, 0, 0);
    Objects::AutoPtr<Devices::TextureInstance> map = Objects::MakeShared<Devices::TextureInstance>();
    showMap->Values().AsTexture(mapView->Parameters().IndexOfName(N(u"gTex")), map.Get());
    Devices::ATarget* colour =
        device.Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
    Devices::ATarget* depth =
        device.Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_D24_UNORM_S8_UINT);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);

    {
        Objects::AutoPtr<Draw3dShadowsStage> stage(new Draw3dShadowsStage(&device));
        ASSERT_TRUE(stage->Initialize(true));
        Devices::AParameterSet& args = stage->Arguments();
        args[StageNames::Camera()]->AsCamera(camera.Get());
        args[N(u"Light View")]->AsCamera(light.Get());
        args[StageNames::World()]->AsWorld(&world);
        args[StageNames::Target()]->AsTarget(colour);
        args[StageNames::DepthStencil()]->AsTarget(depth);
        args[StageNames::OverrideEffectInstance()]->AsEffectInstance(showMap.Get());
        args[N(u"Shadow Map Effect Instance")]->AsEffectInstance(black.Get());
        args[N(u"Shadow Map Resolution")]->AsInt(64);
        args[N(u"Shadow Map Texture")]->AsTexture(map.Get());
        EXPECT_TRUE(stage->Run(0.0, nullptr));
    }

    // The camera sees the quad over x 12.8 to 38.4, the light over 0 to 25.6.
    EXPECT_TRUE(IsColour(At(20, 32, colour), 0, 0, 0)) << "the quad where the light sees it too";
    EXPECT_TRUE(IsColour(At(32, 32, colour), 255, 255, 255)) << "the quad where the map was cleared white";
    EXPECT_TRUE(IsColour(At(50, 32, colour), 140, 224, 255, 2)) << "the background";
    // The map went back to the target cache, and the host's texture let it
    // go; the cache gives it out again as it was left.
    EXPECT_EQ(map->Target(), nullptr);
    Devices::ATarget* returned = device.Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R32_FLOAT);
    ASSERT_NE(returned, nullptr);
    auto mapAt = [&](int x)
    {
        float v = -1.0f;
        EXPECT_TRUE(device.ReadPixels(returned, x, 32, 1, 1, &v, sizeof(float)));
        return v;
    };
    EXPECT_EQ(mapAt(10), 0.0f) << "drawn from the light with the shadow effect";
    EXPECT_EQ(mapAt(40), 1.0f) << "cleared white";
    returned->Release();
    colour->Release();
    depth->Release();
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace StageTests
