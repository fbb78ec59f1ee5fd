#pragma once

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"

namespace Vyx
{
namespace Objects
{
class UString;
}
namespace Devices
{
class ARenderTexture;
class UniformAtlas;
} // namespace Devices

namespace Graphics
{
namespace Utilities
{
// Packs equally sized single-channel symbol images (one byte a pixel) into
// one texture whose sides are powers of two, cell by cell (left to right,
// then top to bottom), and describes it as a uniform atlas whose chart i is
// symbol i. Static functions only.
class VYX_GRAPHICS_API SymbolSetHelper
{
public:
    SymbolSetHelper() = delete;

    // Lays `count` images of `size` bytes × lines (each cell enlarged by
    // `border` on every side) into a new zeroed block of W × H bytes, row by
    // row, and writes its size. The block comes from the foundation's default
    // allocator; the caller frees it with Objects::VyxDelete. False, with a
    // warning and a null texture, for no symbols, an empty cell, a negative
    // border, a missing image, a texture side beyond 2^30 or a block beyond
    // kMaxTextureBytes, or when the block cannot be had.
    static bool ComposeTexture(const unsigned char* const* images, const vec2<int>& size, int count,
                               int border, char*& texture, vec2<int>& textureSize);
    // A new atlas over the texture with that cell size, one chart per name
    // in order (chart i named names[i]); no charts for a count below 1, and
    // only those that fit, with a warning, when the texture is too small. The
    // atlas carries no reference yet: the caller takes one. Null, with a
    // warning, for an empty cell or missing names, or when out of memory.
    static Devices::UniformAtlas* CreateUniformAtlas(Devices::ARenderTexture* texture,
                                                     const vec2<int>& cellSize, int count,
                                                     Objects::UString* const* names);

    // The largest texture ComposeTexture makes, in bytes.
    static constexpr long long kMaxTextureBytes = 1LL << 30;

protected:
    // The grid for `count` cells of `cellSize`: k = ceil(sqrt(count)),
    // W = the power of two not below k × cell width, perRow = W / cell width,
    // fullRows and remainder of count / perRow, H = the power of two not
    // below the used rows × cell height. False, with nothing written, for no
    // cells, an empty cell or a side beyond 2^30.
    static bool CreateTextureLayout(const vec2<int>& cellSize, int count, int& fullRows, int& perRow,
                                    int& remainder, vec2<int>& textureSize);
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
