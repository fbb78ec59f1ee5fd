/*
 * Packs equally sized one-byte-per-texel symbol images into a single power-of-two texture and
 * names the cells of a texture as an atlas. The layout step picks the grid and the texture size;
 * composing calls it with the cell enlarged by the border, then copies each image to its row and
 * column. Building the atlas is a separate step that works on a finished texture object. The
 * functions share no state, and sizes are computed in 64 bits before they are narrowed to int.
 */
#include "utilities/symbols/SymbolSetHelper.h"

#include <cstring>
#include <new>

#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace
{
constexpr long long kMaxSide = 1LL << 30;

// The smallest power of two not below x (x >= 1), computed in integers; 0
// beyond kMaxSide.
long long PowerOfTwo(long long x)
{
    long long p = 1;
    while (p < x && p <= kMaxSide)
        p <<= 1;
    return p <= kMaxSide ? p : 0;
}

// The smallest k with k × k >= n.
long long SquareSide(long long n)
{
    long long k = 0;
    while (k * k < n)
        ++k;
    return k;
}
} // namespace

// Starts from a near-square grid, then uses the columns gained by rounding the width up. Ten cells
// of 12 × 20: k = 4, width 48 becomes 64, so 5 fit across; two full rows, remainder 0, height 40
// becomes 64. On false the output arguments are untouched.
bool SymbolSetHelper::CreateTextureLayout(const vec2<int>& cellSize, int count, int& fullRows, int& perRow,
                                          int& remainder, vec2<int>& textureSize)
{
    if (count < 1 || cellSize.x < 1 || cellSize.y < 1)
        return false;
    const long long k = SquareSide(count);
    const long long w = PowerOfTwo(k * cellSize.x);
    if (w == 0)
        return false;
    // At least k, since w >= k × cellSize.x, so the division below is never by zero.
    const long long across = w / cellSize.x;
    const long long full = count / across, rest = count % across;
    const long long h = PowerOfTwo((full + (rest > 0 ? 1 : 0)) * cellSize.y);
    if (h == 0)
        return false;
    fullRows = static_cast<int>(full);
    perRow = static_cast<int>(across);
    remainder = static_cast<int>(rest);
    textureSize = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

bool SymbolSetHelper::ComposeTexture(const unsigned char* const* images, const vec2<int>& size, int count,
                                     int border, char*& texture, vec2<int>& textureSize)
{
    texture = nullptr;
    if (!images || count < 1 || size.x < 1 || size.y < 1 || border < 0)
    {
        Objects::ObjModel::Warning(u"ComposeTexture: no symbols, an empty symbol size or a negative border.");
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (!images[i])
        {
            Objects::ObjModel::Warning(u"ComposeTexture: a symbol image is missing.");
            return false;
        }
    // The border lies on both sides of a symbol, so neighbouring images are two borders apart.
    const long long cw = size.x + 2LL * border, ch = size.y + 2LL * border;
    int fullRows = 0, perRow = 0, remainder = 0;
    vec2<int> layout{0, 0};
    // The side checks must come first: they keep the casts to int from truncating.
    if (cw > kMaxSide || ch > kMaxSide ||
        !CreateTextureLayout(vec2<int>{static_cast<int>(cw), static_cast<int>(ch)}, count, fullRows, perRow,
                             remainder, layout))
    {
        Objects::ObjModel::Warning(u"ComposeTexture: the symbols do not fit into a texture.");
        return false;
    }
    const long long bytes = static_cast<long long>(layout.x) * layout.y;
    if (bytes > kMaxTextureBytes)
    {
        Objects::ObjModel::Warning(u"ComposeTexture: the texture would be too large.");
        return false;
    }
    char* block = static_cast<char*>(Objects::HeapOperators::operator new[](static_cast<size_t>(bytes)));
    if (!block)
    {
        Objects::ObjModel::Warning(u"ComposeTexture: out of memory.");
        return false;
    }
    // Borders and unused cells stay 0, as the loop below writes image texels only.
    std::memset(block, 0, static_cast<size_t>(bytes));
    for (int i = 0; i < count; ++i)
    {
        // With 8 × 8 images, border 1 and five symbols, the texture is 32 × 32 with 3 per row;
        // symbol 4 goes to row 1, column 1, its first texel at (11, 11).
        const long long row = i / perRow, column = i % perRow;
        const long long left = column * cw + border, top = row * ch + border;
        for (int y = 0; y < size.y; ++y)
            std::memcpy(block + (top + y) * layout.x + left, images[i] + static_cast<long long>(y) * size.x,
                        static_cast<size_t>(size.x));
    }
    // Set only on success, so a failed call leaves texture null and textureSize unchanged. The
    // block then passes to the caller and has to be released through the matching HeapOperators
    // delete[].
    texture = block;
    textureSize = layout;
    return true;
}

Devices::UniformAtlas* SymbolSetHelper::CreateUniformAtlas(Devices::ARenderTexture* texture,
                                                           const vec2<int>& cellSize, int count,
                                                           Objects::UString* const* names)
{
    if (cellSize.x < 1 || cellSize.y < 1 || (count > 0 && !names))
    {
        Objects::ObjModel::Warning(u"CreateUniformAtlas: an empty cell or no names.");
        return nullptr;
    }
    auto* atlas = new (std::nothrow) Devices::UniformAtlas(texture, cellSize, 0);
    if (!atlas)
        return nullptr;
    // Names are added in index order; a count of zero or less yields an atlas with no names added,
    // and names may then be null.
    for (int i = 0; i < count; ++i)
        if (atlas->Add(names[i], nullptr, 0) < 0)
        {
            // The texture holds no further cell: the atlas keeps the charts before.
            Objects::ObjModel::Warning(u"CreateUniformAtlas: the texture has no cell for every symbol.");
            break;
        }
    return atlas;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
