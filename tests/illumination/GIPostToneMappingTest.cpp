// The photographic tone-mapping fragments of the fragment library on the
// OpenGL device: the forward curve, its inverse, and automatic exposure.

#include <algorithm>
#include <string>
#include <utility>

#include "tests/illumination/GIPostFragmentsTestSupport.h"

namespace GIPostTests
{
namespace
{
// The settings the renderer turns into tone-mapping inputs.
struct Tone
{
    float ev = 14.0f;
    float cm2 = 1500.0f;
    float gamma = 2.2f;
    float crush = 0.0f;
    float burn = 1.0f;
    float saturation = 1.0f;
    Rgba white{1, 1, 1, 1};
    bool toneMapping = true;

    float Shutter() const { return std::pow(2.0f, ev) / 256.0f; }
    // The camera's pixel scale, as the inverse is given it.
    float Exposure() const { return (100.0f / Shutter()) * 0.16981132f * cm2 / 3942.4f; }
};

// The forward inputs, written as the renderer writes them.
void SetForward(Devices::AFragment* f, const Tone& t)
{
    In::Bool(f, u"active", true);
    In::Float(f, u"film_iso", 100.0f);
    In::Float(f, u"camera_shutter", t.Shutter());
    In::Float(f, u"f_number", 16.0f);
    In::Float(f, u"phototone_gamma", t.gamma);
    In::Float(f, u"crush_blacks", t.crush);
    In::Float(f, u"burn_highlights", t.burn);
    In::Float(f, u"saturation", t.saturation);
    In::Float4(f, u"whitepoint", t.white.r, t.white.g, t.white.b, 1.0f);
    In::Float(f, u"cm2_factor", t.cm2);
    In::Bool(f, u"gamma_only", !t.toneMapping);
}

void SetInverse(Devices::AFragment* f, const Tone& t)
{
    const Rgba& w = t.white;
    const float l = Luma(w);
    In::Bool(f, u"active", true);
    In::Float(f, u"exposure", t.Exposure());
    In::Float(f, u"crush_blacks", t.crush);
    In::Float(f, u"burn_highlights_inv", t.burn > 0.0f ? 1.0f / t.burn : 100000.0f);
    In::Float(f, u"saturation", t.saturation);
    In::Float3(f, u"white_color", 1.0f / w.r / l, 1.0f / w.g / l, 1.0f / w.b / l);
    In::Float(f, u"phototone_gamma", t.gamma);
    In::Bool(f, u"gamma_only", !t.toneMapping);
}

// A row of 64 texels, texel i the colour (1, 0.7, 0.4) times a value growing
// by 10 % a step from `first`.
Rgba RampTexel(int i, float first)
{
    const float v = first * std::pow(1.1f, float(i));
    return {v, 0.7f * v, 0.4f * v, 1.0f};
}

class ToneMappingTest : public GIPostFragmentsTest
{
protected:
    // The forward fragment run on `input` into a new float target.
    Devices::ATarget* Forward(Devices::ATarget* input, const Tone& t, const char* name = "VE_PhotographicToneMapping")
    {
        ScriptFragment* f = Load(name);
        SetForward(f, t);
        Devices::ATarget* out = Target(input->Width(), input->Height(), Objects::EFORMAT_R32G32B32A32_FLOAT);
        In::Target(f, u"input", input);
        In::Target(f, u"final", out);
        In::Target(f, u"finalDesc", out);
        Render(f);
        EXPECT_EQ(f->Output(0)->AsTarget(), out) << "the output is what was drawn";
        return out;
    }
    Devices::ATarget* Inverse(Devices::ATarget* input, const Tone& t)
    {
        ScriptFragment* f = Load("VE_PhotographicInverse");
        SetInverse(f, t);
        Devices::ATarget* out = Target(input->Width(), input->Height(), Objects::EFORMAT_R32G32B32A32_FLOAT);
        In::Target(f, u"input", input);
        In::Target(f, u"final", out);
        In::Target(f, u"finalDesc", out);
        Render(f);
        return out;
    }
};
} // namespace

// The forward curve with neutral settings is the camera's exposure and the
// display gamma: (c k)^(1 / 2.2), alpha 1 without "hasAlpha".
TEST_F(ToneMappingTest, NeutralCurveIsExposureAndGamma)
{
    Tone t;
    t.ev = 10.0f;
    Devices::ATarget* input = FloatImage(64, 1, [](int x, int) { return RampTexel(x, 0.05f); });
    Devices::ATarget* out = Forward(input, t);
    for (int x : {0, 10, 20, 30})
    {
        const Rgba c = RampTexel(x, 0.05f);
        const Rgba o = Read(out, x, 0);
        EXPECT_NEAR(o.r, std::pow(std::min(c.r * t.Exposure(), 1.0f), 1.0f / 2.2f), 1e-4f) << x;
        EXPECT_NEAR(o.b, std::pow(std::min(c.b * t.Exposure(), 1.0f), 1.0f / 2.2f), 1e-4f) << x;
        EXPECT_EQ(o.a, 1.0f);
    }
    // A longer exposure value (a faster shutter) darkens.
    Tone faster = t;
    faster.ev = 12.0f;
    EXPECT_LT(Read(Forward(input, faster), 20, 0).g, Read(out, 20, 0).g);
}

// With every control in use the curve still rises along a ramp of growing
// light, and the inverse, given the inputs the renderer derives for it,
// brings each texel back to the light it came from.
TEST_F(ToneMappingTest, CurveIsMonotoneAndTheInverseUndoesIt)
{
    struct Case
    {
        float burn, crush, saturation;
        Rgba white;
    };
    const Case cases[] = {
        {0.5f, 0.2f, 0.8f, {1.0f, 0.85f, 0.7f, 1}},
        {0.0f, 0.0f, 1.0f, {1, 1, 1, 1}}, // burn 0: the inverse is given 100000
        {1.0f, 0.6f, 1.0f, {0.8f, 0.9f, 1.0f, 1}},
    };
    for (const Case& k : cases)
    {
        Tone t;
        t.burn = k.burn;
        t.crush = k.crush;
        t.saturation = k.saturation;
        t.white = k.white;
        // Exposed light from 0.002 to about 1.
        const float first = 0.002f / t.Exposure();
        Devices::ATarget* input = FloatImage(64, 1, [&](int x, int) { return RampTexel(x, first); });
        Devices::ATarget* mapped = Forward(input, t);
        Devices::ATarget* back = Inverse(mapped, t);
        float previous = -1.0f;
        for (int x = 0; x < 64; ++x)
        {
            const Rgba m = Read(mapped, x, 0);
            const bool clipped = std::max({m.r, m.g, m.b}) >= 0.97f;
            if (clipped)
                EXPECT_GE(Luma(m), previous) << "burn " << k.burn << " texel " << x;
            else
                EXPECT_GT(Luma(m), previous) << "burn " << k.burn << " texel " << x;
            previous = Luma(m);
            const Rgba c = RampTexel(x, first);
            const Rgba b = Read(back, x, 0);
            // Where the curve is this flat, float precision limits the way back.
            const float tolerance = 2e-3f * c.r + 1e-6f / t.Exposure();
            if (!clipped)
            {
                EXPECT_NEAR(b.r, c.r, tolerance) << "burn " << k.burn << " texel " << x;
                EXPECT_NEAR(b.g, c.g, tolerance) << "burn " << k.burn << " texel " << x;
                EXPECT_NEAR(b.b, c.b, tolerance) << "burn " << k.burn << " texel " << x;
            }
        }
    }
}

// Tone mapping switched off keeps only the display gamma, both ways; an
// inactive fragment copies its input.
TEST_F(ToneMappingTest, GammaOnlyAndInactive)
{
    Tone t;
    t.toneMapping = false;
    Devices::ATarget* input = FloatImage(8, 1, [](int x, int) {
        const float v = 0.1f * float(x + 1);
        return Rgba{v, v * 0.5f, 0.25f, 0.5f};
    });
    Devices::ATarget* out = Forward(input, t);
    Devices::ATarget* back = Inverse(out, t);
    for (int x = 0; x < 8; ++x)
    {
        const float v = std::min(0.1f * float(x + 1), 1.0f);
        EXPECT_NEAR(Read(out, x, 0).r, std::pow(v, 1.0f / 2.2f), 1e-4f);
        EXPECT_NEAR(Read(back, x, 0).r, v, 1e-4f);
        EXPECT_NEAR(Read(back, x, 0).a, 1.0f, 1e-6f) << "the forward pass gave alpha 1";
    }

    ScriptFragment* f = Load("VE_PhotographicToneMapping");
    Devices::ATarget* copy = Target(8, 1, Objects::EFORMAT_R32G32B32A32_FLOAT);
    In::Bool(f, u"active", false);
    In::Target(f, u"input", input);
    In::Target(f, u"final", copy);
    ASSERT_TRUE(Render(f));
    EXPECT_NEAR(Read(copy, 3, 0).r, 0.4f, 1e-6f);
    EXPECT_NEAR(Read(copy, 3, 0).a, 0.5f, 1e-6f);
}

// Automatic exposure measures the mean luminance of an image whose size is no
// multiple of the reduction into the exposure target, counts only covered
// texels with "hasAlpha", and tone maps with the scale it measured; the fixed
// fragment given that exposure target (as a tile is) maps the same image to
// the same texels.
TEST_F(ToneMappingTest, AutomaticExposureMeasuresTheMeanLuminance)
{
    // Left of x = 40 grey 0.2 (alpha 1), right of it white 1.0 (alpha 0). At
    // 640 x 480 the reduction's levels (81 x 61, 11 x 8, 2 x 2, 1 x 1) each
    // take their viewport scaled from the level before, which must not lose
    // a row or column to rounding (the last level would be empty).
    auto image = [](int x, int) { return x < 40 ? Rgba{0.2f, 0.2f, 0.2f, 1.0f} : Rgba{1.0f, 1.0f, 1.0f, 0.0f}; };
    Tone t;
    const float k = t.Exposure();
    for (const auto& [w, h] : {std::pair{100, 37}, std::pair{640, 480}})
    {
        Devices::ATarget* input = FloatImage(w, h, image);
        struct Case
        {
            bool hasAlpha;
            float mean;
        };
        for (const Case c : {Case{false, (40 * 0.2f + float(w - 40) * 1.0f) / float(w)}, Case{true, 0.2f}})
        {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            ScriptFragment* automatic = Load("VE_AutomaticPhotographicToneMapping");
            SetForward(automatic, t);
            Devices::ATarget* exposure = Target(1, 1, Objects::EFORMAT_R32G32B32A32_FLOAT);
            Devices::ATarget* out = Target(w, h, Objects::EFORMAT_R32G32B32A32_FLOAT);
            In::Target(automatic, u"autoexposeTarget", exposure);
            In::Bool(automatic, u"hasAlpha", c.hasAlpha);
            In::Float(automatic, u"minLuminance", 0.003921569f);
            In::Float(automatic, u"maxLuminance", 1.0f);
            In::Bool(automatic, u"modifySize", true);
            In::Bool(automatic, u"calcuScaleFactor", true);
            In::Target(automatic, u"input", input);
            In::Target(automatic, u"final", out);
            In::Target(automatic, u"finalDesc", out);
            ASSERT_TRUE(Render(automatic));
            const Rgba measured = Read(exposure, 0, 0);
            EXPECT_NEAR(measured.r, c.mean, 1e-4f) << "hasAlpha " << c.hasAlpha;
            EXPECT_NEAR(measured.g, 0.18f / (c.mean * k), 1e-3f * measured.g);
            // The grey texels, exposed by the camera and that scale.
            const float grey = std::pow(0.2f * k * measured.g, 1.0f / 2.2f);
            EXPECT_NEAR(Read(out, 5, 5).r, grey, 1e-4f);
            EXPECT_NEAR(Read(out, 5, 5).a, c.hasAlpha ? 1.0f : 1.0f, 1e-6f);
            EXPECT_NEAR(Read(out, 70, 5).a, c.hasAlpha ? 0.0f : 1.0f, 1e-6f) << "alpha kept with hasAlpha";

            ScriptFragment* fixed = Load("VE_PhotographicToneMapping");
            SetForward(fixed, t);
            Devices::ATarget* tile = Target(w, h, Objects::EFORMAT_R32G32B32A32_FLOAT);
            In::Bool(fixed, u"hasAlpha", c.hasAlpha);
            In::Bool(fixed, u"camera_shutter_from_exposure", true);
            In::Target(fixed, u"exposure_texture", exposure);
            In::Target(fixed, u"input", input);
            In::Target(fixed, u"final", tile);
            ASSERT_TRUE(Render(fixed));
            for (int x : {5, 39, 40, 99})
                EXPECT_NEAR(Read(tile, x, 20).r, Read(out, x, 20).r, 1e-6f) << x;
        }
    }
    // The clamp: a black image is exposed as if at the lowest luminance.
    ScriptFragment* automatic = Load("VE_AutomaticPhotographicToneMapping");
    SetForward(automatic, t);
    Devices::ATarget* exposure = Target(1, 1, Objects::EFORMAT_R32G32B32A32_FLOAT);
    In::Target(automatic, u"autoexposeTarget", exposure);
    In::Target(automatic, u"input", FloatImage(9, 9, [](int, int) { return Rgba{0, 0, 0, 1}; }));
    In::Target(automatic, u"final", Target(9, 9, Objects::EFORMAT_R8G8B8A8_UNORM));
    ASSERT_TRUE(Render(automatic));
    EXPECT_NEAR(Read(exposure, 0, 0).g, 0.18f / 0.003921569f, 0.01f);
}

// A multisampled input, as the host's drawing is with a multisampled final
// target, is resolved before it is read: the inverse of a multisampled copy
// of a mapped ramp gives the ramp's light back.
TEST_F(ToneMappingTest, MultisampledInputIsResolvedFirst)
{
    Tone t;
    const float first = 0.01f / t.Exposure();
    Devices::ATarget* input = FloatImage(64, 4, [&](int x, int) { return RampTexel(x, first); });
    Devices::ATarget* mapped = Multisampled(Forward(input, t));
    ASSERT_NE(mapped, nullptr);
    Devices::ATarget* back = Inverse(mapped, t);
    for (int x : {0, 20, 40})
        EXPECT_NEAR(Read(back, x, 2).g, RampTexel(x, first).g, 2e-3f * RampTexel(x, first).g) << x;
}
} // namespace GIPostTests
