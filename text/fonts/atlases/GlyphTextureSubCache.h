#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/Export.h"
#include "platform/objects/Formats.h"
#include "platform/objects/containers/ListBase.h"
#include "text/fonts/atlases/ExtendedFontTexture.h"
#include "text/fonts/atlases/FontTextureAtlas.h"
#include "text/fonts/atlases/GlyphTextureKey.h"

namespace Vyx::Devices
{
class AVirtualDevice;
}

namespace Vyx::Text
{
class IFontEngine;

// The atlases and pages of one antialias option, texture format and mip-level
// count on one device. It owns its atlases and pages; a page dropped by
// FreeCrawl leaves a null entry, so page indices stay stable.
class VYX_GRAPHICS_API GlyphTextureSubCache
{
public:
    // Font metrics for tiling come from `engine` (the style's device without one).
    GlyphTextureSubCache(Devices::AVirtualDevice* device, int mipLevels, Objects::EFormat format,
                         int antialiasOption, IFontEngine* engine = nullptr);
    ~GlyphTextureSubCache();
    GlyphTextureSubCache(const GlyphTextureSubCache&) = delete;
    GlyphTextureSubCache& operator=(const GlyphTextureSubCache&) = delete;

    uint32_t Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& glyphIndices, GlyphMetricsList& metrics,
                     Objects::_ArrayList<GlyphInfoTexture>& infos);
    // A page for a style: an existing tiled page with room for `tiles`, or a
    // new page. 1 with its index, 0 when no page can be made.
    uint32_t AcquireFontTexture(uint32_t styleKey, bool largeFont, int glyphsLeft, int& pageIndex, int& tiles);
    ExtendedFontTexture* NewExtendedTexture();
    uint32_t FreeCrawl(int frameStamp, int maxAge, float systemPressure = 0.0f, float devicePressure = 0.0f);

    int MipmapLevel() const { return mMipLevels; }
    Objects::EFormat TextureFormat() const { return mFormat; }
    int AntialiasOption() const { return mAntialiasOption; }
    FontTexture* operator[](int i) const
    {
        return i >= 0 && i < int(mPages.size()) ? mPages[size_t(i)].get() : nullptr;
    }
    int PageCount() const { return int(mPages.size()); }
    int TextureCount() const { return int(mPages.size() + mExtended.size()); }
    ExtendedFontTexture* LastExtendedTexture() const
    {
        return mExtended.empty() ? nullptr : mExtended.back().get();
    }
    ExtendedFontTexture* ExtendedTexture(int i) const
    {
        return i >= 0 && i < int(mExtended.size()) ? mExtended[size_t(i)].get() : nullptr;
    }
    bool SupportTiles() const { return mMipLevels == 1; }
    Devices::AVirtualDevice* Device() const { return mDevice; }
    int AtlasCount() const { return int(mAtlases.size()); }

private:
    std::vector<std::pair<GlyphTextureKey, std::unique_ptr<FontTextureAtlas>>> mAtlases;
    std::vector<std::unique_ptr<FontTexture>> mPages;
    std::vector<std::unique_ptr<ExtendedFontTexture>> mExtended;
    Devices::AVirtualDevice* mDevice;
    IFontEngine* mEngine;
    int mMipLevels;
    Objects::EFormat mFormat;
    int mAntialiasOption;
};

} // namespace Vyx::Text
