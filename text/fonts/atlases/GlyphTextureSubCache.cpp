/*
 * Keeps the atlases of styles that share one format, mip-level count and antialias option,
 * together with the pages their glyphs are packed into. Acquire finds or makes the atlas for a
 * style and passes the request on. The atlas calls back into AcquireFontTexture or
 * NewExtendedTexture when it needs room, and refers to normal pages by their index in mPages.
 */
#include "text/fonts/atlases/GlyphTextureSubCache.h"

#include <new>

#include "platform/devices/system/Sys.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/IFontEngine.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

GlyphTextureSubCache::GlyphTextureSubCache(Devices::AVirtualDevice* device, int mipLevels, Objects::EFormat format,
                                           int antialiasOption, IFontEngine* engine)
    : mDevice(device), mEngine(engine), mMipLevels(mipLevels), mFormat(format), mAntialiasOption(antialiasOption)
{
}

GlyphTextureSubCache::~GlyphTextureSubCache() = default;

uint32_t GlyphTextureSubCache::Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& glyphIndices,
                                       GlyphMetricsList& metrics, Objects::_ArrayList<GlyphInfoTexture>& infos)
{
    const GlyphTextureKey key(TextStyleCache::Instance()->Value(styleKey));
    for (auto& pair : mAtlases)
        if (pair.first == key && pair.second)
            return pair.second->GetGlyphInfoArray(glyphIndices, metrics, infos) != 0 ? 1 : 0;
    // Initialize already generates the default character, so it can add pages before the atlas is
    // listed. An atlas that fails is not kept, and the next request for the style tries again.
    std::unique_ptr<FontTextureAtlas> atlas(new (std::nothrow) FontTextureAtlas(this, styleKey));
    if (!atlas || atlas->Initialize() != 1)
        return 0;
    // Taken before the move, which leaves the local owner null.
    FontTextureAtlas* made = atlas.get();
    try
    {
        mAtlases.emplace_back(key, std::move(atlas));
    }
    catch (...)
    {
        // Out of memory: the request fails and nothing is kept.
        return 0;
    }
    return made->GetGlyphInfoArray(glyphIndices, metrics, infos) != 0 ? 1 : 0;
}

// Chooses between a tiled page, which several styles can share, and a new untiled one. Tiles need
// a single mip level, a font that is not large, and a cell that fits a tile with a border on both
// sides.
uint32_t GlyphTextureSubCache::AcquireFontTexture(uint32_t styleKey, bool largeFont, int glyphsLeft, int& pageIndex,
                                                  int& tiles)
{
    const RenderingSetting& settings = TextGlobalSetting::GetRenderingSetting();
    const int S = int(settings.TextureSize()), T = int(settings.TileSize()), B = int(settings.BorderSize());
    const int C = int(settings.CountOfBasicGlyphs());
    bool tiled = mMipLevels == 1 && !largeFont && T > 0;
    tiles = 0;
    if (tiled)
    {
        FontMetrics font;
        bool ok = false;
        if (mEngine)
            ok = mEngine->Acquire(styleKey, font) == 1;
        else if (IFontDevice* device = FontDeviceCache::Instance()->Acquire(styleKey))
            ok = device->QueryFontMetrics(font) != IFontDevice::kFailure;
        if (!ok)
        {
            tiles = -1;
            tiled = false;
        }
        else
        {
            const int h = font.CellAscent - font.CellDescent, w = font.MaxCharWidth;
            if (h > T - 2 * B || w > T - 2 * B)
            {
                tiles = 0;
                tiled = false;
            }
            else
            {
                // Counts the cells that fit one tile, borders included: tile size 256, border 1
                // and a 30 by 30 cell give 8 * 8 = 64.
                const int g = (T / (w + 2 * B)) * (T / (h + 2 * B));
                if (g < 1)
                {
                    tiles = -1;
                    tiled = false;
                }
                else
                {
                    const int basic = C < glyphsLeft ? C : glyphsLeft;
                    // Rounds up to whole tiles: 100 glyphs at 64 per tile give (99 + 64) / 64 = 2.
                    // With no glyphs left the result is 0, and the page is untiled.
                    tiles = (basic - 1 + g) / g;
                    if (tiles < 1 || tiles > (S / T) * (S / T))
                        tiled = false;
                }
            }
        }
        // Only a tiled request can reuse a page; any other goes straight to a new one.
        if (tiled)
            for (size_t i = 0; i < mPages.size(); ++i)
            {
                const FontTexture* page = mPages[i].get();
                // A page whose tiles are all handed out has no room, whatever is reserved.
                if (page && page->TileInfo() && page->TileInfo()->FreeTiles > tiles &&
                    page->TileInfo()->NextTile < page->TileInfo()->TotalTiles)
                {
                    pageIndex = int(i);
                    return 1;
                }
            }
    }
    Objects::KString name(u"FontTexture_M");
    name += mMipLevels;
    name += u"_A";
    name += mAntialiasOption;
    name += u"_I";
    name += int(mPages.size());
    std::unique_ptr<FontTexture> page(new (std::nothrow) FontTexture());
    if (!page || !page->Initialize(mDevice, tiled, S, S, mMipLevels, mFormat, name, nullptr))
        return 0;
    try
    {
        mPages.push_back(std::move(page));
    }
    catch (...)
    {
        // Out of memory: no page.
        return 0;
    }
    pageIndex = int(mPages.size()) - 1;
    return 1;
}

// Extended pages are untiled and kept in a list of their own, so adding one does not affect the
// indices of mPages. The list owns the page behind the returned pointer.
ExtendedFontTexture* GlyphTextureSubCache::NewExtendedTexture()
{
    const int S = int(TextGlobalSetting::GetRenderingSetting().TextureSize());
    Objects::KString name(u"FontTexture_E_M");
    name += mMipLevels;
    name += u"_F";
    name += int(mFormat);
    name += u"_I";
    name += int(mExtended.size());
    std::unique_ptr<ExtendedFontTexture> page(new (std::nothrow) ExtendedFontTexture());
    if (!page || !page->Initialize(mDevice, false, S, S, mMipLevels, mFormat, name, nullptr))
        return nullptr;
    try
    {
        mExtended.push_back(std::move(page));
    }
    catch (...)
    {
        // Out of memory: no page.
        return nullptr;
    }
    return mExtended.back().get();
}

uint32_t GlyphTextureSubCache::FreeCrawl(int frameStamp, int maxAge, float systemPressure, float devicePressure)
{
    // The reset leaves a null slot in place. Erasing it would shift the later pages, and the
    // PageIndex in an atlas's cursor would then name a different page.
    for (auto& page : mPages)
        if (page && page->DisposeOld(frameStamp, maxAge, systemPressure, devicePressure))
            page.reset();
    for (auto& page : mExtended)
        if (page && page->DisposeOld(frameStamp, maxAge, systemPressure, devicePressure))
            page.reset();
    return 1;
}

} // namespace Vyx::Text
