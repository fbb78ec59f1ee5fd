#pragma once

#include <cstdint>

namespace Vyx::Text
{

// The packing cursor of one font style in one page: the page, its tile (-1
// when the page has no tiles), the pen, the current shelf and the tiles the
// style may still take.
struct FontTextureAppender
{
    int32_t PageIndex = -1;
    int32_t TileRow = -1;
    int32_t TileColumn = -1;
    int32_t PenX = 0;
    int32_t RowY = 0;
    int32_t RowHeight = 0;
    int32_t TilesLeft = 0;
};

} // namespace Vyx::Text
