/*
 * Checks how symbol images are packed into a texture of one byte per pixel: the grid chosen for a
 * cell size and count, the bytes ComposeTexture writes, and the charts an atlas gets for such a
 * grid. A cell is the symbol plus its border on both sides, cells fill rows from left to right,
 * and the texture's sides are powers of two. Symbols of 30 x 20 with border 1 thus take cells of
 * 32 x 22, the size that the layout and atlas tests pass directly.
 */
#include "utilities/symbols/SymbolSetHelper.h"

#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vyx;
using Vyx::Graphics::Utilities::SymbolSetHelper;

namespace
{
// Makes the inherited CreateTextureLayout callable from the tests.
class Layout : public SymbolSetHelper
{
public:
    using SymbolSetHelper::CreateTextureLayout;
};

// A texture that has a size and no device resource behind it, which is enough to build an atlas.
class Texture : public Devices::ARenderTexture
{
public:
    Texture(int w, int h) : mW(w), mH(h) {}
    int SurfaceWidth() const override { return mW; }
    int SurfaceHeight() const override { return mH; }

private:
    int mW, mH;
};

// Symbols whose every pixel is 1 + their index, so a texel shows whose it is.
struct Symbols
{
    // Pixel values start at 1 so that 0 stays free for borders and unused texels. A byte limits
    // this to 255 symbols; the next would wrap to 0.
    Symbols(int count, vec2<int> size)
    {
        for (int i = 0; i < count; ++i)
            pixels.emplace_back(static_cast<size_t>(size.x * size.y), static_cast<unsigned char>(i + 1));
        for (auto& p : pixels)
            images.push_back(p.data());
    }
    std::vector<std::vector<unsigned char>> pixels;
    // Points into `pixels`, which must stay unchanged while these pointers are in use.
    std::vector<const unsigned char*> images;
};
} // namespace

TEST(SymbolSetHelper, LayoutsArePowersOfTwoCutToTheRowsUsed)
{
    struct Case
    {
        vec2<int> cell;
        int count;
        int fullRows, perRow, remainder, w, h;
    };
    // In the first case ten cells make two full rows of 4 and a remainder of 2. The width is 4 *
    // 32 = 128, and three rows of 22 need 66, rounded up to 128.
    const Case cases[] = {
        {{32, 22}, 10, 2, 4, 2, 128, 128},
        {{64, 64}, 16, 4, 4, 0, 256, 256},
        {{100, 10}, 5, 1, 5, 0, 512, 16},
        {{30, 7}, 1, 1, 1, 0, 32, 8},
        {{1, 1}, 1, 1, 1, 0, 1, 1},
        // Just above 2^21 wide: the power of two is exact in integers.
        {{(1 << 21) + 1, 1}, 1, 1, 1, 0, 1 << 22, 1},
    };
    for (const Case& c : cases)
    {
        int fullRows = -1, perRow = -1, remainder = -1;
        vec2<int> size{-1, -1};
        ASSERT_TRUE(Layout::CreateTextureLayout(c.cell, c.count, fullRows, perRow, remainder, size))
            << c.cell.x;
        EXPECT_EQ(fullRows, c.fullRows) << c.cell.x;
        EXPECT_EQ(perRow, c.perRow) << c.cell.x;
        EXPECT_EQ(remainder, c.remainder) << c.cell.x;
        EXPECT_EQ(size.x, c.w) << c.cell.x;
        EXPECT_EQ(size.y, c.h) << c.cell.x;
    }
    int a = 7, b = 7, r = 7;
    vec2<int> size{7, 7};
    EXPECT_FALSE(Layout::CreateTextureLayout(vec2<int>{32, 22}, 0, a, b, r, size));
    EXPECT_FALSE(Layout::CreateTextureLayout(vec2<int>{0, 22}, 4, a, b, r, size));
    // The next power of two above 3 * 2^29 is 2^31, which does not fit an int.
    EXPECT_FALSE(Layout::CreateTextureLayout(vec2<int>{1 << 29, 1}, 9, a, b, r, size)); // 3 × 2^29 wide
    // A refused layout leaves its outputs as they were.
    EXPECT_EQ(a, 7);
    EXPECT_EQ(size.x, 7);
}

TEST(SymbolSetHelper, ComposeLaysSymbolsCellByCellWithZeroBorders)
{
    const vec2<int> size{30, 20};
    Symbols symbols(10, size);
    char* texture = nullptr;
    vec2<int> textureSize{0, 0};
    ASSERT_TRUE(SymbolSetHelper::ComposeTexture(symbols.images.data(), size, 10, 1, texture, textureSize));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(textureSize.x, 128);
    ASSERT_EQ(textureSize.y, 128);
    // Goes through unsigned char because plain char may be signed.
    auto at = [&](int x, int y)
    { return static_cast<int>(static_cast<unsigned char>(texture[y * 128 + x])); };
    // Every texel: inside a cell's symbol area it is that symbol's, else 0.
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            // The expected value is derived from the position alone: the cell gives the index, and
            // the offset within the cell tells symbol from border. The last two cells of row 2 and
            // everything from y = 66 down must be 0.
            const int column = x / 32, row = y / 22, cx = x % 32, cy = y % 22;
            const int index = row * 4 + column;
            const bool inside = column < 4 && cx >= 1 && cx <= 30 && cy >= 1 && cy <= 20 && index < 10;
            wrong += at(x, y) != (inside ? index + 1 : 0);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(at(33, 45), 10) << "symbol 9 starts at (33, 45)";
    EXPECT_EQ(at(32, 45), 0);
    EXPECT_EQ(at(33, 44), 0);
    // The caller owns the composed buffer and frees it with VyxDelete.
    Objects::VyxDelete(texture);

    // Without a border, five wide symbols share one row.
    Symbols wide(5, vec2<int>{100, 10});
    ASSERT_TRUE(
        SymbolSetHelper::ComposeTexture(wide.images.data(), vec2<int>{100, 10}, 5, 0, texture, textureSize));
    EXPECT_EQ(textureSize.x, 512);
    EXPECT_EQ(textureSize.y, 16);
    // Symbol 4 covers columns 400 to 499 and rows 0 to 9, so this is its last texel; the next two
    // checks lie just below the symbols and just right of them.
    EXPECT_EQ(static_cast<int>(texture[9 * 512 + 499]), 5);
    EXPECT_EQ(static_cast<int>(texture[10 * 512 + 0]), 0);
    EXPECT_EQ(static_cast<int>(texture[0 * 512 + 500]), 0);
    Objects::VyxDelete(texture);
}

TEST(SymbolSetHelper, ComposeRefusesWhatItCannotLayOut)
{
    Symbols symbols(2, vec2<int>{4, 4});
    struct Case
    {
        const unsigned char* const* images;
        vec2<int> size;
        int count, border;
    };
    const unsigned char* missing[] = {symbols.images[0], nullptr};
    const Case cases[] = {
        {symbols.images.data(), {4, 4}, 0, 0},       // no symbols
        {nullptr, {4, 4}, 2, 0},                     // no image list
        {symbols.images.data(), {0, 4}, 2, 0},       // empty cell
        {symbols.images.data(), {4, 0}, 2, 0},       // empty cell
        {symbols.images.data(), {4, 4}, 2, -1},      // negative border
        {missing, {4, 4}, 2, 0},                     // a missing image
        {symbols.images.data(), {4, 4}, 2, 1 << 30}, // a cell beyond any texture
    };
    for (const Case& c : cases)
    {
        char* texture = reinterpret_cast<char*>(&symbols); // must come back null
        vec2<int> size{3, 3};
        EXPECT_FALSE(SymbolSetHelper::ComposeTexture(c.images, c.size, c.count, c.border, texture, size));
        EXPECT_EQ(texture, nullptr);
    }
    // W × H beyond the largest texture: 2^15 × 2^16 bytes.
    std::vector<unsigned char> line(1u << 15, 1);
    const unsigned char* tall[] = {line.data()};
    char* texture = nullptr;
    vec2<int> size{0, 0};
    // The cell is 32769 wide and 65537 high, which rounds up to 2^16 x 2^17. Each side fits an
    // int, but the product of 2^33 bytes does not.
    EXPECT_FALSE(
        SymbolSetHelper::ComposeTexture(tall, vec2<int>{1, (1 << 15) + 1}, 1, (1 << 14), texture, size));
    EXPECT_EQ(texture, nullptr);
}

TEST(SymbolSetHelper, AtlasNamesTheChartsInOrder)
{
    std::vector<Objects::UString*> names;
    for (int i = 0; i < 10; ++i)
        names.push_back(Objects::Intern(("symbol" + std::to_string(i)).c_str()));
    Objects::AutoPtr<Texture> texture = new Texture(128, 128);
    Objects::AutoPtr<Devices::UniformAtlas> atlas =
        SymbolSetHelper::CreateUniformAtlas(texture.Get(), vec2<int>{32, 22}, 10, names.data());
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->ChartCount(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ((*atlas)[i].name, names[static_cast<size_t>(i)]);
        EXPECT_EQ((*atlas)[i].size.x, 32);
    }
    // Four cells of 32 fit the width of 128, so charts 8 and 9 share the third row and chart 4
    // opens the second.
    EXPECT_EQ((*atlas)[9].origin.y, (*atlas)[8].origin.y);
    EXPECT_GT((*atlas)[4].origin.y, (*atlas)[3].origin.y);

    Objects::AutoPtr<Devices::UniformAtlas> empty =
        SymbolSetHelper::CreateUniformAtlas(texture.Get(), vec2<int>{32, 22}, 0, nullptr);
    // A count of zero is valid even without names and gives an empty atlas; with a count of 3,
    // missing names or an empty cell give none.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ChartCount(), 0);
    EXPECT_FALSE(SymbolSetHelper::CreateUniformAtlas(texture.Get(), vec2<int>{32, 22}, 3, nullptr));
    EXPECT_FALSE(SymbolSetHelper::CreateUniformAtlas(texture.Get(), vec2<int>{0, 22}, 3, names.data()));
}
