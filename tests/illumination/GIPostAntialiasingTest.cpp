// The edge-blending anti-aliasing fragment of the fragment library on the
// OpenGL device.

#include <cmath>

#include "tests/illumination/GIPostFragmentsTestSupport.h"

namespace GIPostTests
{
namespace
{
class AntialiasingTest : public GIPostFragmentsTest
{
protected:
    // The fragment run on `input` into a new float target, as the renderer
    // runs it.
    Devices::ATarget* Antialias(Devices::ATarget* input)
    {
        ScriptFragment* f = Load("VE_SubpixelMorphologicalAntialiasing");
        Devices::ATarget* out = Target(input->Width(), input->Height(), Objects::EFORMAT_R32G32B32A32_FLOAT);
        In::Target(f, u"input", input);
        In::Target(f, u"final", out);
        In::Target(f, u"finalDesc", out);
        In::Bool(f, u"clearTarget", false);
        Render(f);
        EXPECT_EQ(f->Output(0)->AsTarget(), out);
        return out;
    }
};

// The part of texel (x, y) (y down) that lies above the line y = slope x + offset.
float CoverageAbove(int x, int y, float slope, float offset)
{
    int inside = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
        {
            const float px = float(x) + (float(i) + 0.5f) / 16.0f, py = float(y) + (float(j) + 0.5f) / 16.0f;
            inside += py < slope * px + offset;
        }
    return float(inside) / 256.0f;
}
} // namespace

// A shallow and a steep slanted silhouette, drawn as hard stairs of white
// over black: the blended image lies nearer to the silhouette's true
// coverage than the stairs did, some texels take in-between values, and
// texels away from the silhouette keep their colour exactly.
TEST_F(AntialiasingTest, StairsMoveTowardsTheCoverageOfTheSilhouette)
{
    struct Case
    {
        float slope, offset;
    };
    for (const Case c : {Case{0.27f, 20.0f}, Case{-3.1f, 150.0f}})
    {
        auto hard = [&](int x, int y) {
            const float v = float(y) + 0.5f < c.slope * (float(x) + 0.5f) + c.offset ? 1.0f : 0.0f;
            return Rgba{v, v, v, 1.0f};
        };
        Devices::ATarget* input = FloatImage(64, 64, hard);
        Devices::ATarget* out = Antialias(input);
        std::vector<float> texels(64 * 64 * 4);
        ASSERT_TRUE(Device().ReadPixels(out, 0, 0, 64, 64, texels.data(), 64 * 16));
        double before = 0.0, after = 0.0;
        int between = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const float coverage = CoverageAbove(x, y, c.slope, c.offset);
                const float v = texels[(size_t(y) * 64 + size_t(x)) * 4];
                before += std::fabs(hard(x, y).r - coverage);
                after += std::fabs(v - coverage);
                between += v > 0.05f && v < 0.95f;
                if (coverage == 0.0f || coverage == 1.0f)
                {
                    // Two texels away from the silhouette nothing changes.
                    const bool near = CoverageAbove(x - 2, y, c.slope, c.offset) != coverage ||
                                      CoverageAbove(x + 2, y, c.slope, c.offset) != coverage ||
                                      CoverageAbove(x, y - 2, c.slope, c.offset) != coverage ||
                                      CoverageAbove(x, y + 2, c.slope, c.offset) != coverage;
                    if (!near)
                    {
                        EXPECT_EQ(v, hard(x, y).r) << "slope " << c.slope << " at " << x << ", " << y;
                    }
                }
            }
        EXPECT_LT(after, 0.6 * before) << "slope " << c.slope;
        EXPECT_GT(between, 20) << "slope " << c.slope;
        EXPECT_EQ(texels[3], 1.0f) << "alpha stays";
    }
}

// An even image and straight silhouettes across the whole image (no stairs)
// come out as they went in.
TEST_F(AntialiasingTest, EvenImagesAndStraightEdgesStay)
{
    struct Case
    {
        const char* what;
        std::function<Rgba(int, int)> image;
    };
    const Case cases[] = {
        {"even", [](int, int) { return Rgba{0.3f, 0.6f, 0.9f, 1.0f}; }},
        {"upright edge", [](int x, int) { return x < 30 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1}; }},
        {"level edge", [](int, int y) { return y < 41 ? Rgba{0.2f, 0.2f, 0.2f, 1} : Rgba{0.9f, 0.9f, 0.9f, 1}; }},
    };
    for (const Case& c : cases)
    {
        Devices::ATarget* input = FloatImage(64, 64, c.image);
        Devices::ATarget* out = Antialias(input);
        std::vector<float> texels(64 * 64 * 4);
        ASSERT_TRUE(Device().ReadPixels(out, 0, 0, 64, 64, texels.data(), 64 * 16));
        int changed = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                changed += texels[(size_t(y) * 64 + size_t(x)) * 4 + 1] != c.image(x, y).g;
        EXPECT_EQ(changed, 0) << c.what;
    }
}

// A multisampled input is resolved before its edges are looked for: a
// multisampled copy of stairs blends as the stairs themselves do.
TEST_F(AntialiasingTest, MultisampledInputIsResolvedFirst)
{
    auto hard = [](int x, int y) {
        const float v = float(y) + 0.5f < 0.27f * (float(x) + 0.5f) + 20.0f ? 1.0f : 0.0f;
        return Rgba{v, v, v, 1.0f};
    };
    Devices::ATarget* input = FloatImage(64, 64, hard);
    Devices::ATarget* plain = Antialias(input);
    Devices::ATarget* multisampled = Multisampled(input);
    ASSERT_NE(multisampled, nullptr);
    Devices::ATarget* resolved = Antialias(multisampled);
    std::vector<float> a(64 * 64 * 4), b(64 * 64 * 4);
    ASSERT_TRUE(Device().ReadPixels(plain, 0, 0, 64, 64, a.data(), 64 * 16));
    ASSERT_TRUE(Device().ReadPixels(resolved, 0, 0, 64, 64, b.data(), 64 * 16));
    EXPECT_EQ(a, b);
}
} // namespace GIPostTests
