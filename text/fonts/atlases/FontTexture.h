#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Export.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/Formats.h"
#include "platform/objects/strings/KString.h"
#include "text/fonts/atlases/FontTextureAppender.h"
#include "text/fonts/atlases/FontTextureTileInfo.h"
#include "text/fonts/atlases/GlyphInfoTexture.h"
#include "text/fonts/devices/FontRecords.h"

namespace Vyx::Devices
{
class AVirtualDevice;
}

namespace Vyx::Text
{
class IFontDevice;

// One atlas page: a texture of one or more mip levels into which glyphs of
// several styles are packed on shelves (in whole tiles per style on a tiled,
// single-level page). Glyphs are rasterized per level by a font device at the
// level's height, each box aligned to 2^levels level-0 pixels. The page owns
// its texture and tile record, so it is not copied.
class VYX_GRAPHICS_API FontTexture
{
public:
    enum APPEND_STATE : int
    {
        eAppended = 0,
        eNoPixels = 1,  // nothing at level 0; nothing stored
        eTooLarge = 2,  // the box does not fit in an empty tile or page
        eFull = 3,      // the page, or the style's tiles, are full
        eFailed = -1,
    };

    FontTexture() = default;
    virtual ~FontTexture();
    FontTexture(const FontTexture&) = delete;
    FontTexture& operator=(const FontTexture&) = delete;

    // A page of width x height with mipLevels levels in format 20, 46 or 52;
    // with data, the levels are filled from it. False for no device, another
    // format or a texture that cannot be made.
    virtual bool Initialize(Devices::AVirtualDevice* device, bool tiled, int width, int height, int mipLevels,
                            Objects::EFormat format, const Objects::KString& name, const void* data);
    // A style enters the page: it takes the next tile (on a tiled page) and
    // reserves `tiles` of the free ones. Returns 1.
    virtual int NewTextStyleInTexture(FontTextureAppender& appender, int tiles);
    // Locks every level for writing and fills `devices` with one font device
    // per level (the style's height halved per level). False without a
    // texture, when a lock fails or a device is missing.
    virtual bool BeginAppendTransaction(uint32_t styleKey, std::vector<IFontDevice*>& devices);
    virtual int AppendRasterizedGlyph(uint32_t glyphIndex, const std::vector<IFontDevice*>& devices,
                                      int antialiasOption, FontTextureAppender& appender, GlyphMetrics& metrics,
                                      GlyphInfoTexture& info);
    virtual void EndAppendTransaction();
    // Whether the page may go: its texture was last used more than the age
    // (shortened by memory pressure) before the stamp. A page without texture may.
    virtual bool DisposeOld(int frameStamp, int maxAge, float systemPressure, float devicePressure);

    Devices::ASimpleTexture* GetSimpleTexture() const { return mTexture; }
    const FontTextureTileInfo* TileInfo() const { return mTileInfo.get(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int MipLevels() const { return mMipLevels; }
    Objects::EFormat Format() const { return mFormat; }
    int BytesPerPixel() const { return mBytesPerPixel; }
    // The frame of the page's last use (set by the atlases that hand out its glyphs).
    int LastUse() const { return mLastUse; }
    void Stamp(int frame) { mLastUse = frame; }
    void Dump() const {}

protected:
    void NewAppender(FontTextureAppender& appender, int tilesLeft);
    int UpdateAppender(FontTextureAppender& appender, int& x, int& y, int width, int height, int border);

private:
    struct LevelRaster
    {
        bool locked = false;
        uint8_t* pixels = nullptr;
        int pitch = 0;
    };
    void Unlock();
    // One glyph's raster at one level, with its width and height in front.
    struct Raster
    {
        GlyphMetrics m;
        std::vector<uint8_t> buffer;
        int width = 0, height = 0;
    };

    Devices::ASimpleTexture* mTexture = nullptr;
    std::vector<LevelRaster> mLevels;
    int mWidth = 0;
    int mHeight = 0;
    int mMipLevels = 0;
    Objects::EFormat mFormat = Objects::EFORMAT_UNKNOWN;
    int mBytesPerPixel = 0;
    std::unique_ptr<FontTextureTileInfo> mTileInfo;
    int mLastUse = 0;
    bool mCleared = false;
    std::vector<Raster> mRasters;
};

} // namespace Vyx::Text
