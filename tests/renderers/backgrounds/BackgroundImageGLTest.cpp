/*
 * Renders an image background on the OpenGL device and compares a few pixels of the result. Both
 * tests write a striped PNG with Stripes, set its path and two flags on a BackgroundImage and pass
 * it to Draw, which runs the background, draws the single geometry node of the world it outputs
 * into a 64 x 64 target and reads the pixels back. At then picks the colours to compare. When Draw
 * finds something missing it reports a failure and returns no pixels, which At turns into a colour
 * that matches nothing.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "renderers/backgrounds/BackgroundImage.h"
#include "tests/renderers/effects/CallbackTestSupport.h"

namespace RendererTests
{
namespace
{
using Rgb = std::vector<int>;

// An image background drawn by the "Textured" technique on the OpenGL device.
class BackgroundImageGLTest : public CallbackTest
{
protected:
    // gtest constructs the fixture before it calls SetUp, so the flag is already set by then.
    BackgroundImageGLTest() { useGL = true; }

    // A PNG of w x h pixels whose column x has the colour of column x * n / w of `columns`.
    std::u16string Stripes(const char* file, int w, int h, const std::vector<Rgb>& columns, const Rgb* bottom = nullptr)
    {
        std::vector<uint8_t> rgba(size_t(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // The integer division maps x to a stripe: with w = 32 and four columns, x = 7
                // gives 7 * 4 / 32 = 0 and x = 8 gives 1. `bottom`, if given, replaces the stripes
                // from row h / 2 down. `columns` must not be empty.
                const Rgb& c = bottom && y >= h / 2 ? *bottom : columns[size_t(x * int(columns.size()) / w)];
                uint8_t* t = &rgba[size_t((y * w + x) * 4)];
                t[0] = uint8_t(c[0]), t[1] = uint8_t(c[1]), t[2] = uint8_t(c[2]), t[3] = 255;
            }
        Objects::AutoPtr<Devices::ATarget> t =
            Objects::MakeShared<Devices::ATarget>(device, w, h, Objects::EFORMAT_R8G8B8A8_UNORM);
        EXPECT_TRUE(device->WritePixels(t.Get(), rgba.data(), size_t(w) * 4));
        std::filesystem::create_directories(VYX_TEST_OUTPUT_DIR);
        // The path depends on `file` alone, so two pictures of the same name overwrite each other.
        const std::u16string path = OS::Utf8ToUtf16(std::string(VYX_TEST_OUTPUT_DIR) + "/" + file);
        EXPECT_TRUE(Devices::Sys::ImageHandler()->SaveTarget(*device, t.Get(), path.c_str()));
        return path;
    }

    // Runs the background into a 64 x 64 target and draws its world with
    // "Textured" and the published texture; the pixels, rows top first.
    std::vector<uint8_t> Draw(BackgroundImage& image)
    {
        Objects::AutoPtr<Devices::ATarget> target =
            Objects::MakeShared<Devices::ATarget>(device, 64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
        Devices::ATarget* targets[1] = {target.Get()};
        // The target is bound before Run, as the crop expected by the fixed-aspect test holds for
        // a square target.
        device->BindTargets(1, targets, nullptr);
        device->Viewport(nullptr);
        const float black[4] = {0, 0, 0, 1};
        // Black is none of the stripe colours, so a pixel that the quad leaves uncovered fails its
        // comparison.
        device->Clear(Devices::eClearAll, black, 1.0f, 0);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(image.Run(interpreter));
        auto* list = dynamic_cast<ARenderList*>(image.Output(0)->AsWorld());
        // Any other item count, or an item that is not a geometry node, leaves `node` null and
        // ends in the failure branch below.
        auto* node = list && list->Items().Count() == 1 ? dynamic_cast<GeometryNode*>(list->Items().GetAt(0).Get())
                                                        : nullptr;
        const std::string technique = OS::Utf16ToUtf8(image.Output(2)->AsString());
        Devices::ARenderEffect* effect =
            device->Caches().Effects().Acquire(u"Backgrounds", technique.c_str(), nullptr, 0);
        Objects::AutoPtr<Devices::EffectInstance> instance = effect ? effect->NewInstance() : nullptr;
        if (node && instance && image.Output(1)->AsTexture())
        {
            instance->Parameter(U(u"gTexture"))->AsTexture(image.Output(1)->AsTexture());
            context->OverrideEffectInstance(instance.Get());
            node->RenderItem()->Draw(*context);
            // The context outlives this call but `instance` does not, so the override is taken
            // back before the instance is released.
            context->OverrideEffectInstance(nullptr);
            pixels.resize(64 * 64 * 4);
            EXPECT_TRUE(device->ReadPixels(target.Get(), 0, 0, 64, 64, pixels.data(), 64 * 4));
        }
        else
            ADD_FAILURE() << "no world, texture or effect for technique " << technique;
        device->BindTargets(0, nullptr, nullptr);
        return pixels;
    }
    static Rgb At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // An empty buffer from a failed Draw yields an empty vector, which equals no three-part
        // colour, so the test fails without reading past the end.
        if (pixels.size() < size_t(64 * 64 * 4))
            return {};
        const uint8_t* p = &pixels[size_t((y * 64 + x) * 4)];
        return {p[0], p[1], p[2]};
    }
};

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kWhite{255, 255, 255};
} // namespace

TEST_F(BackgroundImageGLTest, AFittedImageCoversTheTargetTopRowFirst)
{
    Objects::AutoPtr<BackgroundImage> image = Objects::MakeShared<BackgroundImage>();
    image->Input(0)->AsString(Stripes("background_fit.png", 16, 8, {kRed, kGreen}, &kBlue).c_str());
    image->Input(1)->AsBool(true);
    image->Input(2)->AsBool(false);
    const std::vector<uint8_t> pixels = Draw(*image);
    // The 16 x 8 image is stretched to 4 pixels a column and 8 a row. Pixel (8, 8) falls in column
    // 2, row 1, which is red; (8, 56) falls in row 7, below the start of the blue half at row 4.
    // An upside-down image would show blue at the top.
    EXPECT_EQ(At(pixels, 8, 8), kRed);
    EXPECT_EQ(At(pixels, 56, 8), kGreen);
    EXPECT_EQ(At(pixels, 8, 56), kBlue);
    EXPECT_EQ(At(pixels, 56, 56), kBlue);
}

TEST_F(BackgroundImageGLTest, AFixedAspectImageShowsItsCentredMiddle)
{
    // Twice as wide as the square target: its middle half shows, the outer
    // quarters are cropped away.
    Objects::AutoPtr<BackgroundImage> image = Objects::MakeShared<BackgroundImage>();
    image->Input(0)->AsString(
        Stripes("background_crop.png", 32, 16, {kRed, kGreen, kYellow, kWhite}).c_str());
    image->Input(1)->AsBool(true);
    image->Input(2)->AsBool(true);
    const std::vector<uint8_t> pixels = Draw(*image);
    for (int y : {4, 32, 60})
    {
        // Columns 8 to 23 of the image fill the 64 pixels, 4 pixels each, so column centres lie at
        // 2, 6 and so on, up to 62, and green meets yellow at 32. The probed pixel centres 2.5,
        // 28.5, 34.5 and 61.5 lie between two column centres of one colour, so linear filtering
        // would not mix in a neighbour.
        EXPECT_EQ(At(pixels, 2, y), kGreen) << y;
        EXPECT_EQ(At(pixels, 28, y), kGreen) << y;
        EXPECT_EQ(At(pixels, 34, y), kYellow) << y;
        EXPECT_EQ(At(pixels, 61, y), kYellow) << y;
    }
}
} // namespace RendererTests
