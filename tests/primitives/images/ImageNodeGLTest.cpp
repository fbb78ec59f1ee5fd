/*
 * Draws ImageNode quads through the pipeline on the OpenGL-core device and reads pixels back to
 * check where the texture lands, which way up it is and which part of its surface shows. Each test
 * builds a texture with known colours, places the node so that its quad is centred on the origin,
 * and samples world points through the fixture. The report capture is opened first so that it
 * covers the whole draw.
 */
#include <vector>

#include "platform/devices/textures/SimpleTexture.h"
#include "primitives/images/ImageNode.h"
#include "tests/primitives/nodes/PrimitiveNodeGLTest.h"

namespace PrimitiveTests
{
namespace
{
using Objects::AutoPtr;

// One world unit per pixel, as the image node places one texel per unit.
class ImageNodeGLTest : public PrimitiveNodeGLTest
{
protected:
    // A 64-unit view on the 64-pixel target makes Scale() 1, so a world point (x, y) reads pixel
    // (32 + x, 32 - y). The tests sample at half units to stay off texel borders: (-7.5, 3.5)
    // gives 24.5 and 28.5, hence pixel (24, 28), the quad's top-left one.
    ImageNodeGLTest() { mViewWidth = 64.0f; }
};

TEST_F(ImageNodeGLTest, AnImageNodeShowsItsTextureInsideThePlacedQuadWithRowZeroAtTheTop)
{
    DeviceTests::ReportCapture reports;
    // 16 x 8 texels: the first row red, the others green, the last column
    // white.
    std::vector<uint32_t> texels(16 * 8, 0xFF00FF00u);
    for (int x = 0; x < 16; ++x)
        texels[size_t(x)] = 0xFF0000FFu;
    // Red sits in the lowest byte of each texel. This loop runs after the red one, so the corner
    // texel (15, 0) ends up white and row 0 is red only from x = 0 to 14.
    for (int y = 0; y < 8; ++y)
        texels[size_t(y * 16 + 15)] = 0xFFFFFFFFu;
    AutoPtr<Devices::ASimpleTexture> texture(
        new Devices::ASimpleTexture(16, 8, Objects::EFORMAT_R8G8B8A8_UNORM, texels.data()));
    AutoPtr<ImageNode> node(new ImageNode({-8.0f, -4.0f, 0.0f}, texture.Get()));
    DrawNodes({node.Get()});

    // The quad covers x -8 to 8 and y -4 to 4.
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(-7.5f, 3.5f), 255, 0, 0, 8)) << "row 0 at the top";
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(0.5f, 3.5f), 255, 0, 0, 8));
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(-7.5f, 2.5f), 0, 255, 0, 8)) << "the rows below";
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(0.5f, -3.5f), 0, 255, 0, 8)) << "the last row at the bottom";
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(7.5f, 0.5f), 255, 255, 255, 8))
        << "the last column at the right";
    // Each point is one pixel beyond one edge of the quad. Drawn compares with the blue clear
    // colour, which none of the texels has.
    for (const vec2<float> outside : {vec2<float>{-8.5f, 0.5f}, vec2<float>{8.5f, 0.5f},
                                      vec2<float>{0.5f, 4.5f}, vec2<float>{0.5f, -4.5f}})
        EXPECT_FALSE(Drawn(outside.x, outside.y)) << "nothing outside, at " << outside.x << ", " << outside.y;
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
TEST_F(ImageNodeGLTest, AnImageInPartOfALargerSurfaceShowsOnlyThatPart)
{
    DeviceTests::ReportCapture reports;
    // A 32 x 16 surface whose top-left 16 x 8 texels hold the image (green)
    // and whose other texels are white.
    std::vector<uint32_t> texels(32 * 16, 0xFFFFFFFFu);
    // Rows are 32 texels apart although the image is 16 wide: its last texel, (15, 7), is at index
    // 7 * 32 + 15 = 239.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            texels[size_t(y * 32 + x)] = 0xFF00FF00u;
    AutoPtr<Devices::ASimpleTexture> texture(
        new Devices::ASimpleTexture(32, 16, Objects::EFORMAT_R8G8B8A8_UNORM, texels.data()));
    texture->ContentSize(16, 8);
    texture->Kind(2);
    AutoPtr<ImageNode> node(new ImageNode({-8.0f, -4.0f, 0.0f}, texture.Get()));
    DrawNodes({node.Get()});
    // If the coordinates ran over the whole surface, the point (7.5, 3.5) would read u = 15.5 / 16
    // and so column 31, which is white.
    for (const vec2<float> inside : {vec2<float>{-7.5f, 3.5f}, vec2<float>{7.5f, 3.5f},
                                     vec2<float>{-7.5f, -3.5f}, vec2<float>{7.5f, -3.5f}})
        EXPECT_TRUE(DeviceTests::IsColour(AtWorld(inside.x, inside.y), 0, 255, 0, 8))
            << "the image, not the rest of its surface, at " << inside.x << ", " << inside.y;
    EXPECT_FALSE(Drawn(8.5f, 0.5f));
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace
} // namespace PrimitiveTests
