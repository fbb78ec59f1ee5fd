// The physical sky fragment of the fragment library on the OpenGL device:
// the sky of the sun-and-sky model through the cameras of the sky cube.

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/environment/PhysicalSkyCallback.h"
#include "renderers/scene/SunAndSkyTexture.h"
#include "tests/illumination/GIPostFragmentsTestSupport.h"

namespace GIPostTests
{
namespace
{
constexpr int kSize = 32;

// A camera at the origin looking along `direction` with a quarter-turn field
// of view, as the faces of the renderer's sky cube look.
AutoPtr<Devices::ARenderCamera> FaceCamera(const vec3<float>& direction, const vec3<float>& up)
{
    return new Devices::ARenderCamera(
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeViewMatrix({0.0f, 0.0f, 0.0f}, direction, up)),
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(1.5707963f, 1.0f, 0.1f, 100.0f, true)));
}

class PhysicalSkyTest : public GIPostFragmentsTest
{
protected:
    // The sky fragment with the renderer's settings and those of a sky cube
    // face render: the sun towards `sun`, a green ground.
    ScriptFragment* Sky(const vec3<float>& sun, bool yUp = false)
    {
        ScriptFragment* f = Load("VE_PhysicalSkyGraph");
        In::Bool(f, u"physicalSkyOn", true);
        In::Float(f, u"physicalSkyMultiplier", 0.3f);
        In::Float(f, u"physicalSkySaturation", 1.0f);
        In::Float4(f, u"physicalSkyNightColor", 0.13725491f, 0.19607843f, 0.27450982f, 1.0f);
        In::Float4(f, u"physicalSkyRGBUnitConversion", 0.000667f, 0.000667f, 0.000667f, 1.0f);
        In::Float(f, u"physicalSkyHaze", 0.0f);
        In::Float(f, u"physicalSkyHorizonHeight", 0.0f);
        In::Float(f, u"physicalSkyHorizonBlur", 0.01f);
        In::Float(f, u"physicalSkySunDiskIntensity", 1.0f);
        In::Float(f, u"physicalSkySunDiskScale", 5.0f);
        In::Float(f, u"physicalSkySunGlowIntensity", 0.1f);
        In::Float3(f, u"physicalSkySunDirection", sun.x, sun.y, sun.z);
        In::Float4(f, u"physicalSkyGroundColor", 0.2f, 0.6f, 0.1f, 1.0f);
        In::Bool(f, u"viewIndependentGround", true);
        In::Bool(f, u"physicalSkyYIsUp", yUp);
        In::Bool(f, u"physicalSkyIlluminance", false);
        return f;
    }
    // The fragment drawn through `camera` into a new float target.
    Devices::ATarget* Draw(ScriptFragment* f, Devices::IRenderCamera* camera)
    {
        Devices::ATarget* out = Target(kSize, kSize, Objects::EFORMAT_R32G32B32A32_FLOAT);
        In::Target(f, u"final", out);
        In::Camera(f, u"camera", camera);
        Render(f);
        EXPECT_EQ(f->Output(0)->AsTarget(), out);
        return out;
    }
    // The mean colour of a target.
    Rgba Mean(Devices::ATarget* t)
    {
        std::vector<float> texels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().ReadPixels(t, 0, 0, kSize, kSize, texels.data(), size_t(kSize) * 16));
        Rgba m;
        for (size_t i = 0; i < texels.size(); i += 4)
            m.r += texels[i], m.g += texels[i + 1], m.b += texels[i + 2], m.a += texels[i + 3];
        const float n = float(kSize * kSize);
        return {m.r / n, m.g / n, m.b / n, m.a / n};
    }
    // The mean of the four texels around the middle: the colour straight ahead.
    Rgba Ahead(Devices::ATarget* t)
    {
        Rgba m;
        for (const auto& [x, y] : {std::pair{kSize / 2 - 1, kSize / 2 - 1}, {kSize / 2, kSize / 2 - 1},
                                   {kSize / 2 - 1, kSize / 2}, {kSize / 2, kSize / 2}})
        {
            const Rgba c = Read(t, x, y);
            m.r += c.r / 4, m.g += c.g / 4, m.b += c.b / 4, m.a += c.a / 4;
        }
        return m;
    }
    // What the model gives for a direction with the fragment's settings.
    static Rgba Model(ScriptFragment* f, const vec3<float>& direction)
    {
        const SunAndSkyTexture sky(PhysicalSkyCallback::ParametersOf(f), true);
        const vec4<float> c = sky.Evaluate(direction);
        return {c.x, c.y, c.z, c.w};
    }
};

void ExpectNearColour(const Rgba& a, const Rgba& b, float relative, const char* what)
{
    EXPECT_NEAR(a.r, b.r, relative * b.r + 1e-7f) << what;
    EXPECT_NEAR(a.g, b.g, relative * b.g + 1e-7f) << what;
    EXPECT_NEAR(a.b, b.b, relative * b.b + 1e-7f) << what;
}
} // namespace

// With the sun low over +x, the face of the cube looking at the sun is far
// brighter than the one looking away; the zenith is the model's sky there and
// the nadir the model's ground, green as the ground colour.
TEST_F(PhysicalSkyTest, SkyBrightensTowardsTheSunAndShowsTheGroundBelow)
{
    const vec3<float> sun{0.8660254f, 0.0f, 0.5f}; // 30 degrees up over +x
    ScriptFragment* f = Sky(sun);
    Devices::ATarget* towards = Draw(f, FaceCamera({1, 0, 0}, {0, 0, 1}).Get());
    Devices::ATarget* away = Draw(f, FaceCamera({-1, 0, 0}, {0, 0, 1}).Get());
    EXPECT_GT(Luma(Mean(towards)), 1.5f * Luma(Mean(away)));
    // A little above the horizon, straight ahead.
    EXPECT_GT(Luma(Read(towards, kSize / 2, kSize / 2 - 6)), 3.0f * Luma(Read(away, kSize / 2, kSize / 2 - 6)));
    EXPECT_EQ(Mean(towards).a, 1.0f);

    Devices::ATarget* up = Draw(f, FaceCamera({0, 0, 1}, {0, 1, 0}).Get());
    Devices::ATarget* down = Draw(f, FaceCamera({0, 0, -1}, {0, 1, 0}).Get());
    const Rgba zenith = Ahead(up), nadir = Ahead(down);
    ExpectNearColour(zenith, Model(f, {0, 0, 1}), 0.02f, "zenith");
    ExpectNearColour(nadir, Model(f, {0, 0, -1}), 0.01f, "nadir");
    EXPECT_GT(nadir.g, 2.0f * nadir.r) << "the ground's green";
    EXPECT_GT(zenith.b, zenith.r) << "a blue sky";

    // The model's horizon lies where the faces' middle rows are: the row
    // above the middle of the face towards the sun is sky, the row below it
    // ground (green).
    Devices::ATarget* side = Draw(f, FaceCamera({0, 1, 0}, {0, 0, 1}).Get());
    const Rgba above = Read(side, kSize / 2, kSize / 2 - 2), below = Read(side, kSize / 2, kSize / 2 + 1);
    EXPECT_GT(above.b * below.g, below.b * above.g) << "bluer above the horizon than below";
    EXPECT_GT(below.g, below.b);
}

// A sun under the horizon leaves the sky dark; the Y-up convention turns the
// model: the zenith is +y.
TEST_F(PhysicalSkyTest, SunBelowTheHorizonAndYUp)
{
    ScriptFragment* day = Sky({0.0f, 0.0f, 1.0f});
    ScriptFragment* night = Sky({0.0f, 0.0f, -1.0f});
    const auto camera = FaceCamera({0, 0, 1}, {0, 1, 0});
    EXPECT_GT(Luma(Mean(Draw(day, camera.Get()))), 10.0f * Luma(Mean(Draw(night, camera.Get()))));

    ScriptFragment* yUp = Sky({0.6f, 0.8f, 0.0f}, true);
    const Rgba zenith = Ahead(Draw(yUp, FaceCamera({0, 1, 0}, {0, 0, -1}).Get()));
    const Rgba nadir = Ahead(Draw(yUp, FaceCamera({0, -1, 0}, {0, 0, 1}).Get()));
    ExpectNearColour(zenith, Model(yUp, {0, 1, 0}), 0.02f, "zenith, y up");
    EXPECT_GT(nadir.g, 2.0f * nadir.r) << "the ground below -y";
}

// The six faces of one cube draw with one map; a changed sun makes a new one,
// and the sky switched off is black.
TEST_F(PhysicalSkyTest, MapIsMadeOncePerSetting)
{
    ScriptFragment* f = Sky({0.3f, 0.2f, 0.9f});
    const auto camera = FaceCamera({0, 0, 1}, {0, 1, 0});
    for (int face = 0; face < 6; ++face)
        Draw(f, camera.Get());
    Devices::AParameter* variable = f->Locals()[Objects::Intern(u"VE_PhysicalSkyCallback")];
    ASSERT_NE(variable, nullptr);
    auto* callback = dynamic_cast<PhysicalSkyCallback*>(variable->AsCountedObject());
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->MapsMade(), 1);
    In::Float3(f, u"physicalSkySunDirection", 0.3f, 0.2f, 0.5f);
    Draw(f, camera.Get());
    EXPECT_EQ(callback->MapsMade(), 2);

    In::Bool(f, u"physicalSkyOn", false);
    const Rgba off = Mean(Draw(f, camera.Get()));
    EXPECT_EQ(off.r + off.g + off.b, 0.0f);
    EXPECT_EQ(callback->MapsMade(), 3);
}

// The callback refuses a call without a result name, an unknown command and
// a call outside a running fragment, each with a report.
TEST_F(PhysicalSkyTest, CallbackRefusesBadCalls)
{
    AutoPtr<PhysicalSkyCallback> callback = new PhysicalSkyCallback();
    EXPECT_FALSE(callback->Execute(mInterpreter.get(), Objects::Intern(u"SkyMap"), nullptr, nullptr));
    EXPECT_TRUE(mReports.Has("needs the name of the variable"));
    EXPECT_FALSE(callback->Execute(mInterpreter.get(), Objects::Intern(u"Clouds"), Objects::Intern(u"x"), nullptr));
    EXPECT_TRUE(mReports.Has("unknown command"));
    EXPECT_FALSE(callback->Execute(mInterpreter.get(), Objects::Intern(u"SkyMap"), Objects::Intern(u"x"), nullptr));
    EXPECT_TRUE(mReports.Has("no fragment is running"));
    EXPECT_EQ(callback->MapsMade(), 0);
}
} // namespace GIPostTests
