/*
 * Checks the quad, texture and outputs of BackgroundImage as numbers instead of pixels, on a
 * recording device of 800 x 600. A test writes a grey TGA of a chosen size, sets the path and
 * other inputs, runs the background and reads the quad back from its vertex buffer with Corners.
 * Expected positions run from -1 to 1 across the viewport, and expected texture coordinates follow
 * from the ratio of image size to viewport size. The fixture keeps one BackgroundImage for the
 * whole test, so inputs set for one run still hold in the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "library/GFXToolkit.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/os/OS.h"
#include "renderers/backgrounds/BackgroundImage.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Writes an uncompressed grey TGA image of the size into the test output.
std::u16string WriteImage(int width, int height)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VYX_TEST_OUTPUT_DIR) / "backgrounds";
    fs::create_directories(folder);
    // The process id keeps test processes that run side by side from writing the same file. Within
    // one process the same size gives the same path, and also the same content.
    const fs::path file =
        folder / ("image_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                  std::to_string(::getpid()) + ".tga");
    std::ofstream out(file, std::ios::binary);
    // Width and height are stored in two bytes each, low byte first: 2000 is 0x07D0 and becomes
    // 0xD0, 0x07. Sizes above 65535 do not fit.
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      (unsigned char)(width & 0xFF), (unsigned char)(width >> 8),
                                      (unsigned char)(height & 0xFF), (unsigned char)(height >> 8), 24, 0x20};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    // Three equal bytes a pixel give the grey, and the one row is written `height` times.
    const std::vector<char> row(static_cast<size_t>(width) * 3, char(0x80));
    for (int y = 0; y < height; ++y)
        out.write(row.data(), std::streamsize(row.size()));
    // The stream is closed by its destructor on return, so the file is complete when the caller
    // gets the path.
    return OS::Utf8ToUtf16(file.string());
}

// One vertex of the quad: its position and its texture coordinates. Corners fills it by position,
// so the order of the fields matters.
struct Corner
{
    float x, y, u, v;
};

// The quad's four corners: bottom-left, bottom-right, top-left, top-right.
std::vector<Corner> Corners(BackgroundImage& image)
{
    std::vector<Corner> out;
    // Without a mesh or a buffer the result is empty, so a test that asserts a size of 4 stops
    // there before it indexes a corner.
    Devices::AVertexBuffer* buffer = image.Mesh() ? image.Mesh()->VertexBuffer() : nullptr;
    if (!buffer)
        return out;
    // Stride and offsets are used as counts of floats, not bytes, because they index the float
    // pointer below: vertex i starts at data[i * stride].
    const int stride = buffer->Stride(0);
    const int p = buffer->VertexFormat()->OffsetOfSemantic(Devices::eUsagePosition);
    const int t = buffer->VertexFormat()->OffsetOfSemantic(Devices::eUsageTexCoord);
    const auto* data = reinterpret_cast<const float*>(buffer->StreamData(0));
    for (int i = 0; i < buffer->VertexCount(); ++i)
        out.push_back({data[i * stride + p], data[i * stride + p + 1], data[i * stride + t], data[i * stride + t + 1]});
    return out;
}
} // namespace

// Holds one device, context, interpreter and background for a test. The interpreter is deleted
// directly; the other three are reference counted, and the AddRef in SetUp is the reference that
// TearDown gives back.
class BackgroundImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        // The expected numbers in the tests are worked out from this 800 x 600 size and change
        // with it.
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 800, 600);
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
        interpreter = new ScriptInterpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        image = new BackgroundImage();
        image->AddRef();
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, as the interpreter was built on the context
        // and the context on the device.
        image->ReleaseRef();
        delete interpreter;
        context->ReleaseRef();
        device->ReleaseRef();
        GFXToolkit::Shutdown();
    }
    // ASSERT_TRUE needs a void function and returns only from this one, so the test body carries
    // on after a failed run.
    void Run() { ASSERT_TRUE(image->Run(interpreter)); }
    void Path(const std::u16string& path) { image->Input(0)->AsString(path.c_str()); }

    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    ScriptInterpreter* interpreter = nullptr;
    BackgroundImage* image = nullptr;
};

TEST_F(BackgroundImageTest, FittedImageCoversTheScreenWithWholeTexture)
{
    Path(WriteImage(30, 10));
    Run();
    ASSERT_NE(image->Output(1)->AsTexture(), nullptr);
    EXPECT_EQ(OS::Utf16ToUtf8(image->Output(2)->AsString()), "Textured");
    const std::vector<Corner> c = Corners(*image);
    ASSERT_EQ(c.size(), 4u);
    // v counts from the top row of the image, so the bottom corners have v = 1 and the top ones v
    // = 0. The 3:1 image is stretched to the 4:3 screen, without any crop.
    const Corner expected[4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(c[i].x, expected[i].x) << i;
        EXPECT_EQ(c[i].y, expected[i].y) << i;
        EXPECT_EQ(c[i].u, expected[i].u) << i;
        EXPECT_EQ(c[i].v, expected[i].v) << i;
    }
}

TEST_F(BackgroundImageTest, FixedAspectCropsCentredOrFromTheOffset)
{
    Path(WriteImage(2000, 1000));
    image->Input(2)->AsBool(true);
    Run();
    // s = 0.6, sw = 1200: two thirds visible, centred (the overflow split).
    std::vector<Corner> c = Corners(*image);
    ASSERT_EQ(c.size(), 4u);
    // The scale is the larger of 800 / 2000 = 0.4 and 600 / 1000 = 0.6, so the height fits exactly
    // and v keeps its full range. Of the width 800 / 1200 = 2/3 shows, and the hidden third is
    // halved: u runs from 1/6 to 1/6 + 2/3 = 5/6.
    EXPECT_NEAR(c[0].u, 1.0f / 6.0f, 1e-5f);
    EXPECT_NEAR(c[1].u, 5.0f / 6.0f, 1e-5f);
    EXPECT_EQ(c[0].v, 1.0f);
    EXPECT_EQ(c[2].v, 0.0f);

    // A non-zero offset takes the place of the centring: the left edge starts at u = 0.1, while
    // the visible width stays 2/3.
    image->Input(4)->AsFloat2(0.1f, 0.0f);
    Run();
    c = Corners(*image);
    EXPECT_NEAR(c[0].u, 0.1f, 1e-6f);
    EXPECT_NEAR(c[2].u, 0.1f, 1e-6f);
    EXPECT_NEAR(c[1].u, 0.1f + 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(c[3].u, 0.1f + 2.0f / 3.0f, 1e-5f);
}

TEST_F(BackgroundImageTest, PlacedAndTiledImages)
{
    Path(WriteImage(200, 150));
    image->Input(1)->AsBool(false);
    image->Input(5)->AsFloat2(2.0f, 2.0f);
    image->Input(4)->AsFloat2(100.0f, 60.0f);
    Run();
    // 400 x 300 pixels: half the viewport each way, moved right and down.
    std::vector<Corner> c = Corners(*image);
    ASSERT_EQ(c.size(), 4u);
    // In -1..1 units the 400 pixels are 1.0 wide, thus 0.5 to each side of the centre. The offset
    // of 100 pixels is 2 * 100 / 800 = 0.25 to the right; 60 pixels are 2 * 60 / 600 = 0.2,
    // subtracted because y points up while the offset counts downwards.
    EXPECT_NEAR(c[0].x, 0.25f - 0.5f, 1e-6f);
    EXPECT_NEAR(c[0].y, -0.5f - 0.2f, 1e-6f);
    EXPECT_NEAR(c[3].x, 0.25f + 0.5f, 1e-6f);
    EXPECT_NEAR(c[3].y, 0.5f - 0.2f, 1e-6f);
    EXPECT_EQ(c[0].u, 0.0f);
    EXPECT_EQ(c[3].u, 1.0f);

    // Tiled at the default scale (0, 0): the image repeats at its own size,
    // centred, never dividing by zero.
    image->Input(3)->AsBool(true);
    // Inputs keep their values between runs, so the scale and offset of the first half are set
    // back here.
    image->Input(5)->AsFloat2(0.0f, 0.0f);
    image->Input(4)->AsFloat2(0.0f, 0.0f);
    Run();
    c = Corners(*image);
    // A tiled quad fills the screen; the repetition lies in the texture coordinates alone, which
    // span four images from -1.5 to 2.5 around the centre 0.5.
    EXPECT_EQ(c[0].x, -1.0f);
    EXPECT_EQ(c[3].x, 1.0f);
    EXPECT_NEAR(c[0].u, 0.5f - 2.0f, 1e-5f); // ru = 800 / 200 = 4
    EXPECT_NEAR(c[1].u, 0.5f + 2.0f, 1e-5f);
    EXPECT_NEAR(c[2].v, 0.5f - 2.0f, 1e-5f); // rv = 600 / 150 = 4
    EXPECT_NEAR(c[0].v, 0.5f + 2.0f, 1e-5f);
}

TEST_F(BackgroundImageTest, UnchangedRunLeavesBufferAloneAndNewPathReplaces)
{
    Path(WriteImage(2000, 1000));
    image->Input(2)->AsBool(true);
    Run();
    // The pointer is kept over the later runs: the test expects new vertices to be written into
    // this same buffer, with a changed revision, and not into a new one.
    Devices::AVertexBuffer* buffer = image->Mesh()->VertexBuffer();
    const uint64_t revision = buffer->Revision();
    Run();
    // Neither the inputs nor the viewport changed, so the second run must not write the vertices
    // again.
    EXPECT_EQ(buffer->Revision(), revision);

    // A taller image crops along v instead.
    Path(WriteImage(400, 600));
    Run();
    EXPECT_NE(buffer->Revision(), revision);
    EXPECT_EQ(image->Texture()->Height(), 600);
    const std::vector<Corner> c = Corners(*image);
    // s = 2, sh = 1200: half visible, centred.
    EXPECT_NEAR(c[2].v, 0.25f, 1e-6f);
    // The scale is the larger of 800 / 400 = 2 and 600 / 600 = 1. 600 of the 1200 scaled rows
    // show, so v runs from 0.25 to 0.75 and u stays whole.
    EXPECT_NEAR(c[0].v, 0.75f, 1e-6f);
    EXPECT_EQ(c[0].u, 0.0f);
}

TEST_F(BackgroundImageTest, MissingImagePublishesNullAndSizesAsTheViewport)
{
    Path(u"");
    image->Input(1)->AsBool(false);
    image->Input(5)->AsFloat2(0.5f, 0.5f);
    Run();
    EXPECT_EQ(image->Output(1)->AsTexture(), nullptr);
    const std::vector<Corner> c = Corners(*image);
    ASSERT_EQ(c.size(), 4u);
    // With no texture to measure, the viewport size is scaled instead: 800 * 0.5 = 400 pixels,
    // half the width, gives x from -0.5 to 0.5, and the height works the same way.
    EXPECT_NEAR(c[0].x, -0.5f, 1e-6f);
    EXPECT_NEAR(c[3].y, 0.5f, 1e-6f);
}

TEST_F(BackgroundImageTest, CloneSharesTextureAndMeshKeepsOwnSettings)
{
    Path(WriteImage(30, 10));
    Run();
    Objects::AutoPtr<BackgroundImage> copy = static_cast<BackgroundImage*>(image->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Texture(), image->Texture());
    EXPECT_EQ(copy->Mesh(), image->Mesh());
    EXPECT_TRUE(copy->ImagePath() == image->ImagePath());
    // The original still has the default true on this input, as the test does not set it; if the
    // inputs were shared, the false would show up there.
    copy->Input(1)->AsBool(false);
    EXPECT_TRUE(image->Input(1)->AsBool());
}
} // namespace RendererTests
