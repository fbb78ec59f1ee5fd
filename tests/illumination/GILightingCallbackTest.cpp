/*
 * Checks that binding a scheme's sun copies its light and shadow data into effect parameters, and
 * that the draw method override can be installed and undone. The fixture builds a scheme with one
 * sun and an instance of the main effect; a test may attach a shadower to that sun, then calls
 * BindSun and reads the effect's parameters back by name. The draw method test leaves the scheme
 * alone and goes through Execute with an interpreter on its own draw context.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "illumination/GILightingCallback.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/model/AutoPtr.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "tests/renderers/RendererGLSupport.h"

namespace GILightingCallbackTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;
using Objects::AutoPtr;

class GILightingCallbackTest : public RendererGLTests::RendererGLTest
{
protected:
    void SetUp() override
    {
        RendererGLTest::SetUp();
        Devices::ARenderEffect* main =
            sDevice->Caches().Effects().Acquire(u"GI_Main.vyxfx", nullptr, nullptr, 0, sDevice);
        // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body, so
        // no test runs with an unset effect.
        ASSERT_NE(main, nullptr);
        effect = main->NewInstance();
        scheme = new Devices::GraphicScheme();
        sun = new Devices::LightInstance(Devices::BasicLightProperties::kSunLight, true);
        // The components within each vector differ, so reading a single one back, such as y = 0.6
        // here or z = 3 of the ambient colour, also shows that the order was kept.
        sun->LightProperties().Direction({0.0f, 0.6f, -0.8f});
        sun->LightProperties().Color({60.0f, 55.0f, 50.0f});
        sun->LightProperties().AmbientColor({1.0f, 2.0f, 3.0f});
        scheme->AddLight(sun.Get());
    }
    AParameter* Effect(const char16_t* name) { return effect->Parameters()[Objects::Intern(name)]; }

    // A cascaded shadower as the renderer makes it: a map, its fragment
    // (shadow kind 1, map size 512) and the fragment's inputs as parameters.
    void GiveCascadedShadower()
    {
        AutoPtr<ScriptFragment> fragment = new ScriptFragment();
        for (const auto& [name, type, size] : {std::tuple{u"shadowKind", AParameter::eInt, 0},
                                               std::tuple{u"shadowMapSize", AParameter::eInt, 0}})
            fragment->Inputs().Add(
                new Devices::InParameter(fragment.Get(), Objects::Intern(name), type, size, 0));
        // Values are set through a lookup by name, so the inputs must have been added first.
        fragment->Input(Objects::Intern(u"shadowKind"))->AsInt(1);
        fragment->Input(Objects::Intern(u"shadowMapSize"))->AsInt(512);
        AutoPtr<Devices::ShadowMapShadower> shadower = new Devices::ShadowMapShadower();
        AutoPtr<Devices::ATarget> map = new Devices::ATarget(sDevice, 16, 16, Objects::EFORMAT_D16_UNORM);
        // Kept in the fixture so that the test can compare the bound ShadowMap texture with this
        // very object.
        mapTexture = new Devices::TextureInstance(map.Get());
        shadower->ShadowMap(mapTexture.Get());
        shadower->ShaderFragment(fragment.Get());
        shadower->Parameters().Add(new AParameter(Objects::Intern(u"splits"), AParameter::eFloat4));
        shadower->Parameters()[Objects::Intern(u"splits")]->AsFloat4(2.0f, 5.0f, 10.0f, 40.0f);
        shadower->Parameters().Add(new AParameter(Objects::Intern(u"lightViewProj"), AParameter::eMatrix, 4));
        // Four 4 x 4 matrices lie end to end, 16 floats each. Only the first element of each is
        // set: indices 0, 16, 32 and 48 hold 1, 2, 3 and 4, which tells the cascades apart.
        float matrices[64] = {};
        for (int i = 0; i < 4; ++i)
            matrices[16 * i] = float(i + 1);
        shadower->Parameters()[Objects::Intern(u"lightViewProj")]->AsFloatArray(matrices, 64);
        shadower->Parameters().Add(new AParameter(Objects::Intern(u"shadowDensity"), AParameter::eFloat));
        shadower->Parameters()[Objects::Intern(u"shadowDensity")]->AsFloat(0.7f);
        // The sun joined the scheme in SetUp and is changed in place here, so this has to run
        // before BindSun for the shadow to be seen.
        sun->Shadower(shadower.Get());
    }

    AutoPtr<Devices::EffectInstance> effect;
    AutoPtr<Devices::GraphicScheme> scheme;
    AutoPtr<Devices::LightInstance> sun;
    AutoPtr<Devices::TextureInstance> mapTexture;
};

TEST_F(GILightingCallbackTest, BindSunWritesTheSunAndItsCascadedShadow)
{
    GiveCascadedShadower();
    GILightingCallback::BindSun(scheme.Get(), *effect);
    EXPECT_EQ(Effect(u"SunDirection")->AsFloat3().y, 0.6f);
    EXPECT_EQ(Effect(u"SunColor")->AsFloat3().x, 60.0f);
    EXPECT_EQ(Effect(u"AmbientLight")->AsFloat3().z, 3.0f);
    EXPECT_EQ(Effect(u"ShadowKind")->AsInt(), 1);
    EXPECT_EQ(Effect(u"ShadowMapSize")->AsInt(), 512);
    EXPECT_EQ(Effect(u"ShadowMap")->AsTexture(), mapTexture.Get());
    EXPECT_FLOAT_EQ(Effect(u"ShadowDensity")->AsFloat(), 0.7f);
    EXPECT_EQ(Effect(u"CascadeSplits")->AsFloat4().w, 40.0f);
    const char16_t* const cascades[4] = {u"CascadeMatrix0", u"CascadeMatrix1", u"CascadeMatrix2",
                                         u"CascadeMatrix3"};
    // Cascade i must start with i + 1; a wrong stride or swapped matrices would give another
    // number, and the streamed index names the cascade that failed.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Effect(cascades[i])->AsMatrix()[0], float(i + 1)) << i;
}

TEST_F(GILightingCallbackTest, WithoutASunOrAMapThereIsNoLightOrNoShadow)
{
    GILightingCallback::BindSun(scheme.Get(), *effect);
    EXPECT_EQ(Effect(u"ShadowKind")->AsInt(), -1) << "a sun without a shadower casts no shadow";
    EXPECT_EQ(Effect(u"SunColor")->AsFloat3().x, 60.0f);

    AutoPtr<Devices::GraphicScheme> dark = new Devices::GraphicScheme();
    AutoPtr<Devices::LightInstance> lamp =
        new Devices::LightInstance(Devices::BasicLightProperties::kPointLight, true);
    dark->AddLight(lamp.Get());
    // The same effect still holds the sun colour of 60 from the first call, so the zeros below
    // show that BindSun overwrites old values when it finds no sun.
    GILightingCallback::BindSun(dark.Get(), *effect);
    EXPECT_EQ(Effect(u"SunColor")->AsFloat3().x, 0.0f) << "only a sun light lights";
    EXPECT_EQ(Effect(u"AmbientLight")->AsFloat3().x, 0.0f);
    EXPECT_EQ(Effect(u"ShadowKind")->AsInt(), -1);
}

TEST_F(GILightingCallbackTest, TheMaterialDrawIsInstalledAndTheSavedMethodPutBack)
{
    AutoPtr<Devices::ADrawContext> context = new Devices::ADrawContext(sDevice);
    ScriptInterpreter interpreter(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    // The lambda captures nothing, so unary plus turns it into a plain function pointer that can
    // be installed and later compared.
    auto previous = [](Devices::ADrawContext&) {};
    context->OverrideDrawMethod(+previous);
    AutoPtr<GILightingCallback> callback = new GILightingCallback();
    EXPECT_TRUE(callback->Execute(&interpreter, Objects::Intern(u"MaterialDraw"), nullptr, nullptr));
    EXPECT_EQ(context->OverrideDrawMethod(), &GILightingCallback::MaterialDraw);
    // Installed twice, the first saved method still comes back.
    EXPECT_TRUE(callback->Execute(&interpreter, Objects::Intern(u"MaterialDraw"), nullptr, nullptr));
    // Had the second install saved whatever was current, it would have stored MaterialDraw over
    // the lambda, and this call would put MaterialDraw back.
    EXPECT_TRUE(callback->Execute(&interpreter, Objects::Intern(u"RestoreDrawMethod"), nullptr, nullptr));
    EXPECT_EQ(context->OverrideDrawMethod(), +previous);

    // Nothing has defined a variable called "none" in this new interpreter, so the command has no
    // effect to write to and must report failure.
    EXPECT_FALSE(
        callback->Execute(&interpreter, Objects::Intern(u"BindSun"), Objects::Intern(u"none"), nullptr))
        << "BindSun needs an effect variable";
    EXPECT_FALSE(callback->Execute(&interpreter, Objects::Intern(u"Unknown"), nullptr, nullptr));
}
} // namespace GILightingCallbackTests
