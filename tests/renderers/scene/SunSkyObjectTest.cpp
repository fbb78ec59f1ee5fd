/*
 * Checks the colours, directions and ambient term that SunSkyObject derives from a sun direction,
 * comparing them with known numbers, with each other or with its static colour functions. A test
 * sets the sun and the intensities, calls Update and then reads SunProperties or SkyColor; values
 * read early serve as the reference for later steps. Sun directions point from the scene to the
 * sun, with z up unless IsYUp is set, while the resulting light points the opposite way.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "renderers/scene/SunSkyObject.h"

namespace SunSkyTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

::testing::AssertionResult Within(const vec3<float>& got, const vec3<float>& want, float relative)
{
    const float g[3] = {got.x, got.y, got.z}, w[3] = {want.x, want.y, want.z};
    // The tolerance is a share of the wanted component: 0.003 on 63.384 allows about 0.19, and a
    // wanted 0 demands an exact 0. The condition is a negated <= instead of a >, so that a NaN
    // fails too.
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(g[i] - w[i]) <= relative * std::abs(w[i])))
            return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") expected ("
                                                 << want.x << ", " << want.y << ", " << want.z << ")";
    return ::testing::AssertionSuccess();
}

vec3<float> Direction(float zenithDegrees)
{
    // The angle tilts from +z towards +x: 0 gives (0, 0, 1) and 90 gives (1, 0, about 0), as the
    // float cosine of 90 degrees is tiny but not exactly 0.
    const float t = zenithDegrees * 3.14159265f / 180.0f;
    return {std::sin(t), 0.0f, std::cos(t)};
}

TEST(SunSkyObjectTest, SunAtTheZenithGivesTheSpectralColourAsASunLight)
{
    SunSkyObject sky;
    sky.SunDirection({0.0f, 0.0f, 1.0f});
    sky.Update();
    const Devices::BasicLightProperties light = sky.SunProperties();
    EXPECT_EQ(light.Type(), Devices::BasicLightProperties::kSunLight);
    EXPECT_TRUE(Within(light.Color(), {63.384f, 59.892f, 48.834f}, 0.003f));
    EXPECT_TRUE(Within(light.SpecularColor(), light.Color(), 0.0f));
    EXPECT_TRUE(Within(light.Direction(), {0.0f, 0.0f, -1.0f}, 0.0f));
    EXPECT_TRUE(Within(light.Position(), {0.0f, 0.0f, -1.0f}, 0.0f));

    // Intensities scale the light and the ambient term.
    sky.SunIntensity(2.0f);
    sky.AmbientIntensity(0.5f);
    sky.Update();
    const Devices::BasicLightProperties brighter = sky.SunProperties();
    EXPECT_TRUE(Within(brighter.Color(), {2.0f * 63.384f, 2.0f * 59.892f, 2.0f * 48.834f}, 0.003f));
    const vec3<float> s = sky.SkyColor();
    const vec3<float> c = light.Color();
    // The sky share 0.48 is the 0.96 seen with the sun below the horizon times the ambient
    // intensity 0.5. The sun share 0.006 applies to the first light's colour, read before the sun
    // intensity went up to 2.
    EXPECT_TRUE(Within(brighter.AmbientColor(),
                       {c.x * 0.006f + s.x * 0.48f, c.y * 0.006f + s.y * 0.48f, c.z * 0.006f + s.z * 0.48f}, 1e-5f));
}

TEST(SunSkyObjectTest, TheSunDimsAndReddensTowardsTheHorizonAndIsBlackBelowIt)
{
    SunSkyObject sky;
    sky.AmbientIntensity(1.0f);
    sky.SunDirection(Direction(0.0f));
    sky.Update();
    const vec3<float> zenith = sky.SunProperties().Color();
    sky.SunDirection(Direction(75.0f));
    sky.Update();
    const vec3<float> low = sky.SunProperties().Color();
    EXPECT_LT(low.y, zenith.y);
    EXPECT_GT(low.x / low.z, zenith.x / zenith.z) << "less blue light gets through a longer path";

    for (float degrees : {90.0f, 100.0f})
    {
        sky.SunDirection(Direction(degrees));
        sky.Update();
        const Devices::BasicLightProperties light = sky.SunProperties();
        EXPECT_TRUE(Within(light.Color(), {0.0f, 0.0f, 0.0f}, 0.0f)) << degrees;
        EXPECT_TRUE(Within(light.SpecularColor(), {0.0f, 0.0f, 0.0f}, 0.0f));
        const vec3<float> s = sky.SkyColor();
        EXPECT_TRUE(Within(light.AmbientColor(), {s.x * 0.96f, s.y * 0.96f, s.z * 0.96f}, 1e-5f))
            << "the ambient colour from the sky alone";
    }

    // With the flag a sun at 100 degrees is lit as if at (180 - 100) / 3.
    sky.enableLightIfSunBelowHorizon(true);
    sky.SunDirection(Direction(100.0f));
    sky.Update();
    const vec3<float> dim = sky.SunProperties().Color();
    // SpectralSunColor takes radians: (180 - 100) / 3 is 26.67 degrees, about 0.465.
    EXPECT_TRUE(Within(dim, SunSkyObject::SpectralSunColor(80.0f / 3.0f * 3.1415927f / 180.0f, 0.0f, 1500.0f, false),
                       1e-4f));
    EXPECT_GT(dim.y, 0.0f);
}

TEST(SunSkyObjectTest, YUpPutsAZUpSunOnTheHorizon)
{
    SunSkyObject sky;
    sky.IsYUp(true);
    sky.SunDirection({0.0f, 0.0f, 1.0f});
    sky.Update();
    EXPECT_TRUE(Within(sky.SunProperties().Color(), {0.0f, 0.0f, 0.0f}, 0.0f));
    sky.SunDirection({0.0f, 1.0f, 0.0f});
    sky.Update();
    EXPECT_TRUE(Within(sky.SunProperties().Color(), {63.384f, 59.892f, 48.834f}, 0.003f));
    // The sun at (0, 1, 0) with y up yields the same light direction as (0, 0, 1) does with z up,
    // so the light is expressed in z-up axes either way.
    EXPECT_TRUE(Within(sky.SunProperties().Direction(), {0.0f, 0.0f, -1.0f}, 0.0f));
}

TEST(SunSkyObjectTest, SkyColourFollowsTheSettingsAndADisabledSkyIsBlack)
{
    SunSkyObject sky;
    sky.SunDirection(Direction(30.0f));
    sky.Update();
    const vec3<float> base = sky.SkyColor();
    EXPECT_GT(base.x, 0.0f);
    EXPECT_GT(base.z, base.x) << "a clear sky is blue at the zenith";

    SunAndSkyParameters p = sky.Parameters();
    const vec3<float> same = SunSkyObject::ZenithSkyColor(p);
    EXPECT_TRUE(Within(same, base, 0.0f));
    // The unit conversion and multiplier scale every channel.
    p.multiplier *= 2.0f;
    EXPECT_TRUE(Within(SunSkyObject::ZenithSkyColor(p), {2 * base.x, 2 * base.y, 2 * base.z}, 1e-5f));
    // The multiplier goes back to its old value so that the shift below is measured alone: 0.2
    // scales red by 1 + 0.2 and blue by 1 - 0.2, and green stays.
    p.multiplier = sky.Parameters().multiplier;
    p.redBlueShift = 0.2f;
    EXPECT_TRUE(Within(SunSkyObject::ZenithSkyColor(p), {1.2f * base.x, base.y, 0.8f * base.z}, 1e-5f));
    p.redBlueShift = 0.0f;
    p.saturation = 0.0f;
    const vec3<float> grey = SunSkyObject::ZenithSkyColor(p);
    EXPECT_FLOAT_EQ(grey.x, grey.y);
    EXPECT_FLOAT_EQ(grey.y, grey.z);
    // The three weights add up to 1, so taking out the saturation keeps the luminance of the base
    // colour.
    EXPECT_NEAR(grey.y, 0.212671f * base.x + 0.71516f * base.y + 0.072169f * base.z, 1e-5f * base.y);
    p.saturation = 1.0f;
    p.on = false;
    EXPECT_TRUE(Within(SunSkyObject::ZenithSkyColor(p), {0, 0, 0}, 0.0f));
    p.on = true;
    p.multiplier = 0.0f;
    EXPECT_TRUE(Within(SunSkyObject::ZenithSkyColor(p), {0, 0, 0}, 0.0f));

    sky.Enable(false);
    // Enable acts on SkyColor at once; no Update is needed in between.
    EXPECT_TRUE(Within(sky.SkyColor(), {0, 0, 0}, 0.0f));
    sky.Enable(true);
    EXPECT_TRUE(Within(sky.SkyColor(), base, 0.0f));
}
} // namespace SunSkyTests
