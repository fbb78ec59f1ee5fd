// The bloom fragment of the fragment library on the OpenGL device.

#include "tests/illumination/GIPostFragmentsTestSupport.h"

namespace GIPostTests
{
namespace
{
class BloomTest : public GIPostFragmentsTest
{
protected:
    // The bloom fragment with the inputs the renderer gives it: a Gaussian
    // of deviation 2 over nine of eleven weights, a fifth of the light.
    ScriptFragment* Bloom(float threshold)
    {
        ScriptFragment* f = Load("VE_Bloom");
        float weights[11];
        mSum = 0.0f;
        for (int i = 0; i < 11; ++i)
        {
            const float x = float(i - 4);
            weights[i] = std::exp(-(x * x) / 8.0f) * 0.2f / (2.0f * 2.5066283f);
            if (i <= 8)
                mSum += weights[i];
        }
        Devices::AParameter* array = In::Find(f, u"gaussArrayBloom");
        EXPECT_NE(array, nullptr);
        if (array)
        {
            EXPECT_TRUE(array->AsFloatArray(weights, 11));
        }
        In::Int(f, u"gaussBlurRadiusBloom", 4);
        In::Float(f, u"brightThreshold", threshold);
        In::Float3(f, u"maxBrightValue", 50.0f, 50.0f, 50.0f);
        In::Bool(f, u"useHDR", true);
        In::Bool(f, u"level2Bloom", true);
        In::Bool(f, u"level3Bloom", true);
        In::Bool(f, u"level4Bloom", false);
        return f;
    }
    // The light the nine taps of one direction spread: the weights' sum.
    float mSum = 0.0f;
};
} // namespace

// An even image gains the part of its light above the threshold times the
// weights' sum, everywhere (edges included), drawn over itself as the
// renderer draws it ("input" and "final" one target); alpha stays.
TEST_F(BloomTest, EvenImageGainsItsBrightLightTimesTheWeights)
{
    for (const float threshold : {0.0f, 0.4f, 1.0f})
    {
        Devices::ATarget* image = FloatImage(40, 30, [](int, int) { return Rgba{0.5f, 0.5f, 0.5f, 0.25f}; });
        ScriptFragment* f = Bloom(threshold);
        In::Target(f, u"input", image);
        In::Target(f, u"final", image);
        In::Target(f, u"finalDesc", image);
        ASSERT_TRUE(Render(f));
        EXPECT_EQ(f->Output(0)->AsTarget(), image);
        const float expected = 0.5f + std::max(0.5f - threshold, 0.0f) * mSum;
        for (const auto& [x, y] : {std::pair{0, 0}, {20, 15}, {39, 29}, {3, 27}})
        {
            const Rgba c = Read(image, x, y);
            EXPECT_NEAR(c.g, expected, 2e-3f) << "threshold " << threshold << " at " << x << ", " << y;
            EXPECT_NEAR(c.a, 0.25f, 1e-6f);
        }
    }
}

// A bright spot spreads its light around it, less the farther away, evenly
// in every direction, and the light added is the spot's times the weights'
// sum; without "final" the result is a target of the fragment's own.
TEST_F(BloomTest, BrightSpotSpreadsAroundIt)
{
    // A 4 x 4 spot of 40 in the middle of a black 64 x 64 image.
    auto spot = [](int x, int y) {
        const bool in = x >= 30 && x < 34 && y >= 30 && y < 34;
        return Rgba{in ? 40.0f : 0.0f, in ? 40.0f : 0.0f, in ? 40.0f : 0.0f, 1.0f};
    };
    Devices::ATarget* image = FloatImage(64, 64, spot);
    ScriptFragment* f = Bloom(1.0f);
    In::Target(f, u"input", image);
    mInterpreter->BeginFrame();
    ASSERT_TRUE(mInterpreter->RenderFragment(f)) << ScriptTests::Utf8(mInterpreter->LastError().Message());
    Devices::ATarget* out = f->Output(0)->AsTarget();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, image);
    std::vector<float> texels(64 * 64 * 4);
    ASSERT_TRUE(Device().ReadPixels(out, 0, 0, 64, 64, texels.data(), 64 * 16));
    mInterpreter->EndFrame();
    auto g = [&](int x, int y) { return texels[(size_t(y) * 64 + size_t(x)) * 4 + 1]; };

    EXPECT_GT(g(31, 31), 40.0f) << "the spot keeps its light and gains some";
    for (int d : {4, 8, 14})
    {
        EXPECT_GT(g(31 - d, 31), 0.0f) << d;
        EXPECT_GT(g(31 - d, 31), g(31 - d - 4, 31)) << "less light farther away, " << d;
        EXPECT_NEAR(g(32 + d, 32), g(31 - d, 31), 0.1f * g(31 - d, 31)) << "left and right alike, " << d;
        EXPECT_NEAR(g(32, 32 + d), g(31 - d, 31), 0.1f * g(31 - d, 31)) << "across and down alike, " << d;
    }
    EXPECT_LT(g(0, 0), 1e-4f * 40.0f) << "the far corner gets next to nothing";
    double added = 0.0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            added += g(x, y) - spot(x, y).g;
    // The light above the threshold: 16 texels of 39 (luminance 40 less 1).
    EXPECT_NEAR(added, 16.0 * 39.0 * mSum, 0.05 * 16.0 * 39.0 * mSum);
}
} // namespace GIPostTests
