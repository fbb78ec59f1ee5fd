/*
 * Sets up a page without tiles: a tiled request is refused, and the cursor gets tile row and
 * column -1, which makes the base class pack over the whole page.
 */
#include "text/fonts/atlases/ExtendedFontTexture.h"

namespace Vyx::Text
{

bool ExtendedFontTexture::Initialize(Devices::AVirtualDevice* device, bool tiled, int width, int height,
                                     int mipLevels, Objects::EFormat format, const Objects::KString& name,
                                     const void* data)
{
    if (tiled)
        return false;
    mAppender.TileRow = -1;
    mAppender.TileColumn = -1;
    mAppender.PenX = 0;
    mAppender.RowY = 0;
    mAppender.RowHeight = 0;
    return FontTexture::Initialize(device, false, width, height, mipLevels, format, name, data);
}

} // namespace Vyx::Text
