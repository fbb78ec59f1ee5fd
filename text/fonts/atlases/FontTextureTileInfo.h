#pragma once

#include <cstdint>

namespace Vyx::Text
{

// The tiles of a tiled page: how many, per row, the next one to hand out and
// how many are not reserved by a style.
struct FontTextureTileInfo
{
    int32_t TotalTiles = 0;
    int32_t TilesPerRow = 0;
    int32_t NextTile = 0;
    int32_t FreeTiles = 0;
};

} // namespace Vyx::Text
