/*
 * Packs rasterized glyphs into one mip-mapped texture page and reports where each one landed.
 * Initialize creates the texture and, if asked, divides it into tiles; NewTextStyleInTexture
 * starts a style on a tile by filling an appender, the packing cursor passed along with each
 * glyph. BeginAppendTransaction locks the mip levels and collects one font device per level,
 * AppendRasterizedGlyph then writes through the locked pointers, and EndAppendTransaction unlocks
 * them. Placement itself is decided by UpdateAppender, which fills rows from left to right and
 * moves on to a new tile while the reservation and the page allow it.
 */
#include "text/fonts/atlases/FontTexture.h"

#include <cstring>
#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

namespace
{
// Rounds down to a multiple of a, also for negative v, where plain division would round toward
// zero: FloorTo(-3, 4) is -4 and CeilTo(5, 4) is 8.
int FloorTo(int v, int a) { return v >= 0 ? v / a * a : -((-v + a - 1) / a * a); }
int CeilTo(int v, int a) { return -FloorTo(-v, a); }
// v shifted left by s, for negative v too.
int Shl(int v, int s) { return v * (1 << s); }
// v shifted right by s, rounding toward minus infinity.
int Shr(int v, int s) { return v >= 0 ? v >> s : -((-v + (1 << s) - 1) >> s); }
} // namespace

FontTexture::~FontTexture()
{
    // UnlockLevel is called on mTexture, so the locks must go before the reference does.
    Unlock();
    if (mTexture)
        mTexture->ReleaseRef();
}

bool FontTexture::Initialize(Devices::AVirtualDevice* device, bool tiled, int width, int height, int mipLevels,
                             Objects::EFormat format, const Objects::KString& name, const void* data)
{
    if (!device || mTexture)
        return false;
    if (format != Objects::EFORMAT_A8_UNORM && format != Objects::EFORMAT_R8G8B8A8_UNORM &&
        format != Objects::EFORMAT_B8G8R8A8_UNORM)
        return false;
    if (width <= 0 || height <= 0 || mipLevels < 1)
        return false;
    auto* texture = new (std::nothrow)
        Devices::ASimpleTexture(width, height, format, nullptr, mipLevels);
    if (!texture)
        return false;
    texture->AddRef();
    // The per-level loops run up to mMipLevels, so a texture that came out with a different number
    // of levels is given back.
    if (!texture->IsValid() || texture->MipLevels() != mipLevels)
    {
        texture->ReleaseRef();
        return false;
    }
    texture->Name(Objects::Intern(name.TextData()));
    if (data && mipLevels != 1)
        texture->GenerateMipChain(data);
    else if (data)
        texture->Update(data);
    mTexture = texture;
    mCleared = !data;
    mBytesPerPixel = Devices::ATarget::BytesPerPixel(format);
    mFormat = format;
    mMipLevels = mipLevels;
    mWidth = texture->Width();
    mHeight = texture->Height();
    mLastUse = Devices::Sys::FrameStamp();
    if (tiled)
    {
        const int t = int(TextGlobalSetting::GetRenderingSetting().TileSize());
        mTileInfo.reset(new (std::nothrow) FontTextureTileInfo());
        if (!mTileInfo || t < 1)
            return false;
        // Only whole tiles count: a 1024 by 512 page with 256-pixel tiles has 4 per row and 8 in
        // total.
        mTileInfo->TilesPerRow = mWidth / t;
        mTileInfo->TotalTiles = (mHeight / t) * mTileInfo->TilesPerRow;
        mTileInfo->NextTile = 0;
        mTileInfo->FreeTiles = mTileInfo->TotalTiles;
    }
    return true;
}

void FontTexture::NewAppender(FontTextureAppender& appender, int tilesLeft)
{
    if (mTileInfo && mTileInfo->TilesPerRow > 0)
    {
        // Tiles are handed out row by row: with 4 per row, tile 5 is row 1, column 1.
        const int k = mTileInfo->NextTile;
        appender.TileRow = k / mTileInfo->TilesPerRow;
        appender.TileColumn = k % mTileInfo->TilesPerRow;
        ++mTileInfo->NextTile;
        appender.TilesLeft = tilesLeft;
    }
    else
    {
        // A negative tile row tells UpdateAppender to pack over the whole page.
        appender.TileRow = -1;
        appender.TileColumn = -1;
    }
    appender.PenX = 0;
    appender.RowY = 0;
    appender.RowHeight = 0;
}

int FontTexture::NewTextStyleInTexture(FontTextureAppender& appender, int tiles)
{
    NewAppender(appender, tiles);
    // The whole reservation leaves FreeTiles at once, while NextTile advances only as each tile is
    // started.
    if (mTileInfo)
        mTileInfo->FreeTiles -= tiles;
    return 1;
}

bool FontTexture::BeginAppendTransaction(uint32_t styleKey, std::vector<IFontDevice*>& devices)
{
    if (!mTexture)
        return false;
    bool first = false;
    try
    {
        if (int(mLevels.size()) < mMipLevels)
        {
            mLevels.resize(size_t(mMipLevels));
            first = true;
        }
        devices.clear();
        devices.reserve(size_t(mMipLevels));
    }
    catch (...)
    {
        // Out of memory: the batch fails and the page stays as it was.
        return false;
    }
    for (int i = 0; i < mMipLevels; ++i)
    {
        LevelRaster& level = mLevels[size_t(i)];
        // A level still locked from an earlier call keeps its pointer and pitch and is not locked
        // twice.
        if (level.locked)
            continue;
        void* pixels = nullptr;
        int pitch = 0;
        if (!mTexture->LockLevel(i, 2, &pixels, &pitch))
        {
            Unlock();
            return false;
        }
        level.locked = true;
        level.pixels = static_cast<uint8_t*>(pixels);
        level.pitch = pitch;
        // A page made without data starts cleared already.
        if (first && !mCleared)
            std::memset(level.pixels, 0, size_t(mTexture->LevelHeight(i)) * size_t(pitch));
    }
    TextStyle style = TextStyleCache::Instance()->Value(styleKey);
    for (int i = 0; i < mMipLevels; ++i)
    {
        // The height halves from level to level, for example 32, 16, 8. The order matters because
        // AppendRasterizedGlyph uses devices[i] for level i.
        IFontDevice* device = FontDeviceCache::Instance()->Acquire(TextStyleCache::Instance()->Key(style));
        if (!device)
        {
            Devices::Sys::Warning("FontTexture::EndAppendTransaction() error!", nullptr);
            devices.clear();
            return false;
        }
        devices.push_back(device);
        style.Height *= 0.5f;
    }
    return true;
}

void FontTexture::Unlock()
{
    for (size_t i = 0; i < mLevels.size(); ++i)
        if (mLevels[i].locked)
        {
            mTexture->UnlockLevel(int(i));
            // Clearing the entry drops the stale pixel pointer, but mLevels keeps its size, so the
            // next transaction locks again without counting as the first.
            mLevels[i] = LevelRaster();
        }
}

void FontTexture::EndAppendTransaction()
{
    // Levels are locked from 0 upward and released together, so level 0 stands for them all.
    if (!mLevels.empty() && mLevels[0].pixels)
        Unlock();
}

// Reserves width by height plus a border on the right and bottom, and answers the top-left corner
// in level-0 pixels. eTooLarge means the glyph cannot fit even an empty area and leaves the cursor
// untouched; eFull means this page has no room left for it. The tile size is read on each call, so
// it must stay the one the page was divided with.
int FontTexture::UpdateAppender(FontTextureAppender& appender, int& x, int& y, int width, int height, int border)
{
    const int t = int(TextGlobalSetting::GetRenderingSetting().TileSize());
    const bool tiled = mTileInfo && appender.TileRow >= 0;
    const int areaW = tiled ? t : mWidth;
    const int areaH = tiled ? t : mHeight;
    const int w = width + border, h = height + border;
    if (w > areaW || h > areaH)
        return eTooLarge;
    appender.PenX += w;
    if (appender.PenX > areaW)
    {
        // The glyph starts a new row. In a 256-pixel tile with the pen at 200, a 60-pixel glyph
        // would end at 260, so it goes to column 0 and the pen to 60.
        appender.RowY += appender.RowHeight + border;
        appender.PenX = w;
    }
    if (appender.RowY + h > areaH)
    {
        if (!tiled || mTileInfo->NextTile >= mTileInfo->TotalTiles || appender.TilesLeft < 1)
        {
            // Undo the pen move: the glyph goes to another page.
            appender.PenX -= w;
            return eFull;
        }
        // NewAppender puts the cursor at the tile's origin, so the pen move must be repeated. The
        // height needs no second test, since h was checked against areaH above.
        NewAppender(appender, appender.TilesLeft - 1);
        appender.PenX = w;
    }
    if (h > appender.RowHeight)
        appender.RowHeight = h;
    // PenX already points past the glyph, so its left edge lies w behind.
    x = appender.PenX - w;
    y = appender.RowY;
    if (tiled)
    {
        // Tile rows go down the page, tile columns across it.
        x += t * appender.TileColumn;
        y += t * appender.TileRow;
    }
    return eAppended;
}

// Must run between BeginAppendTransaction and EndAppendTransaction, with the devices the former
// filled in. It rasterizes all levels first, merges their boxes into one, reserves that box, and
// only then copies pixels, so a failure before placement leaves the cursor and the texture
// unchanged.
int FontTexture::AppendRasterizedGlyph(uint32_t glyphIndex, const std::vector<IFontDevice*>& devices,
                                       int antialiasOption, FontTextureAppender& appender, GlyphMetrics& metrics,
                                       GlyphInfoTexture& info)
{
    const int levels = mMipLevels;
    if (!mTexture || int(devices.size()) < levels || int(mLevels.size()) < levels)
        return eFailed;
    // With 3 levels this is 8, so box edges divide evenly by the 4 that separates level 2 from
    // level 0.
    const int align = 1 << levels;
    // The level rasters live in the page's scratch buffers, kept from glyph to glyph.
    std::vector<Raster>& rasters = mRasters;
    try
    {
        if (rasters.size() < size_t(levels))
            rasters.resize(size_t(levels));
    }
    catch (...)
    {
        // Out of memory: the glyph is not placed.
        return eFailed;
    }
    const int rasterBytes = antialiasOption == 2 ? 4 : 1;
    bool degenerate = false;
    for (int i = 0; i < levels; ++i)
    {
        Raster& r = rasters[size_t(i)];
        r.m = GlyphMetrics();
        int size = 0;
        if (!degenerate)
        {
            size = devices[size_t(i)]->QueryGlyphBitmap(glyphIndex, antialiasOption, 0, &r.m, nullptr);
            // No pixels at level 0 means there is nothing to draw, as with a space. At a smaller
            // level it only means the glyph shrank away, and a substitute box is used from there
            // on.
            if (size < 1 && i == 0)
                return eNoPixels;
            if (size < 1)
                degenerate = true;
        }
        if (degenerate)
        {
            // Level 0 never gets here, so i - 1 is valid. The substitute halves the previous box
            // but keeps at least one pixel: 5 by 3 becomes 2 by 1, then 1 by 1.
            const Raster& p = rasters[size_t(i - 1)];
            r.m = GlyphMetrics();
            r.m.BlackBoxX = p.width > 1 ? float(p.width / 2) : 1.0f;
            r.m.BlackBoxY = p.height > 1 ? float(p.height / 2) : 1.0f;
            r.m.GlyphOriginX = 0.0f;
            r.m.GlyphOriginY = r.m.BlackBoxY;
            size = int(r.m.BlackBoxX * r.m.BlackBoxY * float(rasterBytes));
        }
        r.width = int(r.m.BlackBoxX);
        r.height = int(r.m.BlackBoxY);
        // A device that reports more bytes than its box holds is not trusted beyond the box.
        if (r.width < 0 || r.height < 0 || int64_t(r.width) * r.height * rasterBytes > int64_t(size))
            return eFailed;
        try
        {
            if (r.buffer.size() < size_t(size) + 8)
                r.buffer.resize(size_t(size) + 8);
        }
        catch (...)
        {
            // Out of memory: the glyph is not placed.
            return eFailed;
        }
        // Width and height fill the first 8 bytes and the pixels follow, hence the extra 8 in the
        // buffer size and the offset when copying.
        std::memcpy(r.buffer.data(), &r.width, 4);
        std::memcpy(r.buffer.data() + 4, &r.height, 4);
        uint8_t* pixels = r.buffer.data() + 8;
        // A substitute box, or one whose pixels the device fails to deliver, is filled solid.
        if (degenerate ||
            devices[size_t(i)]->QueryGlyphBitmap(glyphIndex, antialiasOption, uint32_t(size), nullptr, pixels) < 0)
            std::memset(pixels, 0xFF, size_t(size));
    }
    // The box in level-0 pixels, aligned so that every level's box starts on whole pixels.
    int left = 0x7FFFFFFF, right = -0x7FFFFFFF, top = -0x7FFFFFFF, bottom = 0x7FFFFFFF;
    // Hinting can give each level a slightly different box, so all are scaled to level 0 and
    // united. With 2 levels, a level-1 box from 3 to 8 scales to 6 to 16 and is widened to 4 to
    // 16. Font y points up, so top is the larger value.
    for (int i = 0; i < levels; ++i)
    {
        const GlyphMetrics& m = rasters[size_t(i)].m;
        const int l = FloorTo(Shl(int(m.GlyphOriginX), i), align);
        const int r = CeilTo(Shl(int(m.GlyphOriginX + m.BlackBoxX), i), align);
        const int t = CeilTo(Shl(int(m.GlyphOriginY), i), align);
        const int b = FloorTo(Shl(int(m.GlyphOriginY - m.BlackBoxY), i), align);
        left = l < left ? l : left;
        right = r > right ? r : right;
        top = t > top ? t : top;
        bottom = b < bottom ? b : bottom;
    }
    const int width = right - left, height = top - bottom;
    metrics = GlyphMetrics();
    metrics.BlackBoxX = float(width);
    metrics.BlackBoxY = float(height);
    metrics.GlyphOriginX = float(left);
    metrics.GlyphOriginY = float(top);
    // Shifting by the level count keeps positions aligned and the gap alive in the smallest level:
    // a border of 1 with 3 levels is 8 pixels at level 0 and still 2 at level 2.
    const int border = int(TextGlobalSetting::GetRenderingSetting().BorderSize()) << levels;
    int x = 0, y = 0;
    const int state = UpdateAppender(appender, x, y, width, height, border);
    if (state != eAppended)
        return state;
    for (int i = 0; i < levels; ++i)
    {
        const Raster& r = rasters[size_t(i)];
        const LevelRaster& level = mLevels[size_t(i)];
        const int levelW = mTexture->LevelWidth(i), levelH = mTexture->LevelHeight(i);
        // Places the level's own raster inside the shared box. At level 1, with origin 3, left 4
        // and x 40, the column is 3 - 2 + 20 = 21.
        const int column = int(r.m.GlyphOriginX) - Shr(left, i) + Shr(x, i);
        // The subtraction is reversed here because texture rows run downward while font y runs
        // upward.
        const int rowBase = Shr(top, i) - int(r.m.GlyphOriginY) + Shr(y, i);
        const uint8_t* src = r.buffer.data() + 8;
        // The columns of the raster that land inside the level.
        const int k0 = column < 0 ? -column : 0;
        const int k1 = column + r.width > levelW ? levelW - column : r.width;
        if (k1 <= k0)
            continue;
        for (int j = 0; j < r.height; ++j)
        {
            const int row = j + rowBase;
            if (row < 0 || row >= levelH)
                continue;
            uint8_t* dst = level.pixels + size_t(row) * size_t(level.pitch) + size_t(column + k0) * size_t(mBytesPerPixel);
            const uint8_t* line = src + (size_t(j) * size_t(r.width) + size_t(k0)) * size_t(rasterBytes);
            const int n = k1 - k0;
            // One-byte coverage is copied as it is to a one-byte page; on a four-byte page it goes
            // into the last byte, alpha, and the colour bytes stay as they were.
            if (rasterBytes == 1 && mBytesPerPixel == 1)
                std::memcpy(dst, line, size_t(n));
            else if (rasterBytes == 1)
                for (int k = 0; k < n; ++k)
                    dst[size_t(k) * size_t(mBytesPerPixel) + size_t(mBytesPerPixel - 1)] = line[k];
            else if (mFormat == Objects::EFORMAT_B8G8R8A8_UNORM && mBytesPerPixel == 4)
                std::memcpy(dst, line, size_t(n) * 4);
            else if (mFormat == Objects::EFORMAT_R8G8B8A8_UNORM && mBytesPerPixel == 4)
                for (int k = 0; k < n; ++k)
                {
                    // Four-byte rasters are in blue, green, red, alpha order, so red and blue
                    // change places for this format.
                    const uint8_t* q = line + size_t(k) * 4;
                    uint8_t* px = dst + size_t(k) * 4;
                    px[0] = q[2], px[1] = q[1], px[2] = q[0], px[3] = q[3];
                }
        }
    }
    // Texture coordinates cover the glyph box without its border: x 256 and width 64 on a
    // 1024-pixel page give 0.25 to 0.3125.
    info.Box[0] = float(x) / float(mWidth);
    info.Box[1] = float(y) / float(mHeight);
    info.Box[2] = float(x + width) / float(mWidth);
    info.Box[3] = float(y + height) / float(mHeight);
    info.SetTexture(mTexture);
    return eAppended;
}

bool FontTexture::DisposeOld(int frameStamp, int maxAge, float systemPressure, float devicePressure)
{
    if (!mTexture)
        return true;
    // The stronger pressure, held to 0 to 1, shortens the allowed age: maxAge 100 at 0.75 leaves
    // 25 frames. At full pressure the limit is 0, yet a page stamped with the current frame is
    // still kept, because the comparison is strict.
    float pressure = systemPressure > devicePressure ? systemPressure : devicePressure;
    pressure = pressure < 0.0f ? 0.0f : (pressure > 1.0f ? 1.0f : pressure);
    const int age = int(float(maxAge) * (1.0f - pressure));
    return frameStamp - mLastUse > age;
}

} // namespace Vyx::Text
