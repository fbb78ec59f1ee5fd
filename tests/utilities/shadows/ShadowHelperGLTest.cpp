/*
 * Tests the parts of ShadowHelper that choose and create shadow maps and that handle the six faces
 * of a point light's cube map. Map creation runs on a real GL device through the fixture, while
 * the failure to create a cube map is provoked on a recording device with altered limits. The map
 * kind, the needed faces and the face cameras are computed without a device. Faces are numbered
 * +X, -X, +Y, -Y, +Z, -Z throughout, and the expected arrays depend on that order.
 */
#include "utilities/shadows/ShadowHelper.h"

#include "platform/devices/drawing/TransformHelper.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/schemes/LightInstance.h"
#include "tests/platform/devices/DeviceTestSupport.h"

#include <gtest/gtest.h>

using namespace Vyx;
using Objects::SBox3;
using Vyx::Graphics::Utilities::ShadowHelper;

namespace
{
// Lets the tests pass plain numbers, including ones such as 4 that creation has to refuse.
ShadowHelper::ShadowType ST(int type)
{
    return static_cast<ShadowHelper::ShadowType>(type);
}

Devices::ELightType LT(int type)
{
    return static_cast<Devices::ELightType>(type);
}

SBox3 Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return SBox3(vec3<double>{x0, y0, z0}, vec3<double>{x1, y1, z1});
}

// A point light at the given position. Its range limits how far the cube faces need to reach.
Devices::LightInstance Light(vec3<float> at, float range)
{
    Devices::LightInstance light(Devices::eLightPoint, true);
    light.LightProperties().Position(at);
    light.LightProperties().Range(range);
    return light;
}

using ShadowHelperGLTest = DeviceTests::GLDeviceTest;
} // namespace

TEST(ShadowHelper, MapKindsFollowLightTypeThenLightingMode)
{
    struct Case
    {
        int lightType, mode, kind;
    };
    // Light types 1 to 3 give their own number, and type 1 does so even in mode 2. For type 5 the
    // mode decides: 0, 1 and 3 give kind 1, mode 2 gives kind 2 and mode 4 gives 0. The other
    // types, negative ones included, give 0.
    const Case cases[] = {{1, 2, 1}, {2, 0, 2}, {3, 0, 3}, {0, 0, 0}, {-4, 1, 0}, {5, 0, 1},
                          {5, 1, 1}, {5, 2, 2}, {5, 3, 1}, {5, 4, 0}, {9, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ShadowHelper::MapKind(LT(c.lightType), c.mode), c.kind) << c.lightType << " " << c.mode;
}

TEST_F(ShadowHelperGLTest, ShadowMapsAreMadeBySizeTypeAndKind)
{
    DeviceTests::ReportCapture reports;
    // Refused without a message.
    EXPECT_TRUE(ShadowHelper::CreateShadowMap(Device(), ST(0), LT(2), 15, 0).IsNull());
    // Each of these three calls has one unusable argument: the size 15, the shadow type 4, or the
    // mode 7 for light type 5.
    EXPECT_TRUE(ShadowHelper::CreateShadowMap(Device(), ST(4), LT(2), 64, 0).IsNull());
    EXPECT_TRUE(ShadowHelper::CreateShadowMap(Device(), ST(0), LT(5), 64, 7).IsNull());
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();

    // Two-dimensional maps: a target of the size in the type's format.
    const Objects::EFormat formats[] = {Objects::EFORMAT_R32_FLOAT, Objects::EFORMAT_R32G32_FLOAT,
                                        Objects::EFORMAT_R32G32B32A32_FLOAT, Objects::EFORMAT_R8_UNORM};
    for (int type = 0; type < 4; ++type)
    {
        // Light type 5 in mode 2 is kind 2, one of the two-dimensional maps. The loop index is
        // both the shadow type and the index of its format.
        Objects::AutoPtr<Objects::ARefCounted> map = ShadowHelper::CreateShadowMap(Device(), ST(type), LT(5), 64, 2);
        ASSERT_TRUE(map) << type;
        auto* target = static_cast<Devices::ATarget*>(map->GetInterface(Devices::ATarget::InterfaceID()));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->Width(), 64);
        EXPECT_EQ(target->Height(), 64);
        // The device may replace a format that it does not support, so the expected value goes
        // through the same lookup instead of naming the format directly.
        EXPECT_EQ(target->Format(), Device().Caps().GetCompatibleFormat(formats[type], 1, 1, 0));
        target->Release();
    }
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();

}

TEST(ShadowHelper, ACubeMapTheDeviceCannotMakeIsReported)
{
    // The inner block ends before Shutdown, so the device, the maps and the report capture are
    // gone by then.
    Devices::Sys::Initialize();
    {
        DeviceTests::ReportCapture reports;
        Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
        // The device claims sides its texture cache does not make.
        device->EditCaps().maxTextureSize = 1 << 20;
        EXPECT_TRUE(ShadowHelper::CreateShadowMap(*device, ST(0), LT(1), 20000, 0).IsNull());
        ASSERT_EQ(reports.reports.size(), 1u);
        EXPECT_NE(reports.Joined().find("CreateShadowMap(): Unable to create shadow map."), std::string::npos);
        // The same device makes a small cube map, which shows that the size caused the failure
        // above.
        EXPECT_FALSE(ShadowHelper::CreateShadowMap(*device, ST(0), LT(1), 64, 0).IsNull());
    }
    Devices::Sys::Shutdown();
}

TEST(ShadowHelper, CubeFacesAreThoseTheBoxNeeds)
{
    bool faces[6];
    // On the +X side, level with the light: face 0 alone, as far as the far side.
    const float range =
        ShadowHelper::ComputeCubeFaceRange(Light({0, 0, 0}, 100), Box(2, 0, 0, 5, 0, 0), faces);
    EXPECT_TRUE(faces[0]);
    for (int f = 1; f < 6; ++f)
        EXPECT_FALSE(faces[f]) << f;
    // The far side of the box is 5 away, well within the light's range of 100; the factor adds a
    // small margin beyond it.
    EXPECT_FLOAT_EQ(range, 5.0f * 1.0001f);
    // Reaching above, below and to both sides in y and z: all but -X.
    ShadowHelper::ComputeCubeFaceRange(Light({0, 0, 0}, 100), Box(2, -1, -1, 5, 1, 1), faces);
    // The box starts at x = 2, so only -X is left out; in y and z it reaches to both sides of the
    // light.
    const bool expected[6] = {true, false, true, true, true, true};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(faces[f], expected[f]) << f;

    // Around the light: every face; a short light range caps the reach.
    EXPECT_FLOAT_EQ(ShadowHelper::ComputeCubeFaceRange(Light({1, 0, 0}, 3), Box(-10, -2, -1, 4, 6, 1), faces),
                    3.0f * 1.0001f);
    // The box reaches 11 units from the light towards -X, but the light's range of 3 limits the
    // result to 3 * 1.0001.
    for (int f = 0; f < 6; ++f)
        EXPECT_TRUE(faces[f]) << f;
    // Beyond the light's reach on -X: that face is not needed.
    ShadowHelper::ComputeCubeFaceRange(Light({0, 0, 0}, 3), Box(-10, -1, -1, -5, 1, 1), faces);
    // The nearest side of the box is 5 away on -X and the light reaches only 3, so the face is
    // dropped although the box lies in its direction.
    EXPECT_FALSE(faces[1]);
}

TEST(ShadowHelper, EachCubeFaceCameraLooksAlongItsFace)
{
    const Devices::LightInstance light = Light({1, 2, 3}, 10);
    const vec3<float> directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        Objects::AutoPtr<Devices::ARenderCamera> camera =
            ShadowHelper::CreateCubeFaceCamera(face, light, 10, true);
        ASSERT_TRUE(camera);
        Devices::ADrawContext dc;
        dc.ViewportSize(100, 100);
        // Activation writes the camera's view and projection into the context, so it must come
        // before the conversion below.
        camera->Activate(dc);
        const vec3<float> ahead{1 + 5 * directions[face].x, 2 + 5 * directions[face].y,
                                3 + 5 * directions[face].z};
        // A point 5 units ahead of the light, (6, 2, 3) for face 0, must land in the middle of the
        // 100 by 100 viewport.
        const vec2<float> at = Vyx::Utilities::TransformHelper::WorldToTarget(dc, ahead);
        EXPECT_NEAR(at.x, 50.0f, 1e-3f) << face;
        EXPECT_NEAR(at.y, 50.0f, 1e-3f) << face;
        // The frustum ends at the range.
        EXPECT_NEAR(dc.Projection().M43() / -dc.Projection().M33(), 0.01f, 1e-5f) << face;
    }
    // Without a top origin, y is flipped.
    Objects::AutoPtr<Devices::ARenderCamera> up = ShadowHelper::CreateCubeFaceCamera(0, light, 10, true);
    Objects::AutoPtr<Devices::ARenderCamera> flipped =
        ShadowHelper::CreateCubeFaceCamera(0, light, 10, false);
    Devices::ADrawContext a, b;
    up->Activate(a);
    flipped->Activate(b);
    // Both cameras have the same face, light and range, so the opposite sign comes from the last
    // argument alone.
    EXPECT_FLOAT_EQ(a.Projection().M22(), -b.Projection().M22());
    // Faces run from 0 to 5; the first number past them gives null and no camera.
    EXPECT_EQ(ShadowHelper::CreateCubeFaceCamera(6, light, 10, true), nullptr);
}
