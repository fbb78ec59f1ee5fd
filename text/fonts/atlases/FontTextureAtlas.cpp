/*
 * Serves the glyphs of one font style: a request is answered from a hash map, and glyphs the map
 * lacks are rasterized into the sub-cache's pages and then looked up again. Initialize has to
 * succeed first, since it finds the font device used to map text and the glyph count that helps
 * size tile reservations. Generation keeps one packing cursor, mAppender, and moves to another
 * page when the current one is full. A glyph too large for a page goes to the sub-cache's extended
 * pages instead.
 */
#include "text/fonts/atlases/FontTextureAtlas.h"

#include <vector>

#include "platform/devices/system/Sys.h"
#include "text/fonts/atlases/GlyphTextureSubCache.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontCaches.h"
#include "text/fonts/engine/FontDeviceCache.h"

namespace Vyx::Text
{

FontTextureAtlas::FontTextureAtlas(GlyphTextureSubCache* owner, uint32_t styleKey)
    : mGlyphs(32), mStyleKey(styleKey), mOwner(owner)
{
    // dense_hash_map needs its empty key before the first insertion, and neither marker may serve
    // as a real key. Glyph indices start as 16-bit values, so the largest key, kDefaultCharIndex,
    // stays far below both.
    mGlyphs.set_empty_key(0xFFFFFFFEu);
    mGlyphs.set_deleted_key(0xFFFFFFFFu);
    mGlyphs.set_resizing_parameters(0.2f, 0.5f);
}

uint32_t FontTextureAtlas::Initialize()
{
    mDevice = FontDeviceCache::Instance()->Acquire(mStyleKey);
    if (!mDevice)
        return 0;
    FontUnicodeRanges ranges;
    if (mDevice->QueryUnicodeRanges(ranges) == -1)
        return 0;
    mGlyphsLeft = int(ranges.GlyphCount);
    // A font with 10000 glyphs still counts as small, one with 10001 as large; large fonts get
    // untiled pages.
    mLargeFont = ranges.GlyphCount > 10000;
    return PrepareDefaultChar();
}

uint32_t FontTextureAtlas::PrepareDefaultChar()
{
    FontMetrics font;
    if (mDevice->QueryFontMetrics(font) == IFontDevice::kFailure)
        return 0;
    mDefaultChar = font.DefaultChar;
    uint16_t index = 0;
    // Index 65535 is replaced by glyph 0, as after a failed query; as a key it belongs to the
    // default character's entry.
    if (mDevice->QueryGlyphIndices(&mDefaultChar, 1, &index) != 0 || index > 65534)
        index = 0;
    const uint32_t glyph = index;
    // A default character that cannot be generated does not fail Initialize; its entry is just
    // left out.
    if (GenerateGlyphs(&glyph, 1) != 1)
        return 1;
    GlyphMap::const_iterator it = mGlyphs.find(glyph);
    if (it == mGlyphs.end())
        return 1;
    // The entry is copied because Store may insert, and an insertion can rehash the map and
    // invalidate the iterator.
    const GlyphEntry entry = it->second;
    Store(kDefaultCharIndex, entry.Info, entry.Metrics);
    return 1;
}

void FontTextureAtlas::Store(uint32_t index, const GlyphInfoTexture& info, const GlyphMetrics& metrics)
{
    GlyphEntry& entry = mGlyphs[index];
    entry.Info = info;
    entry.Metrics = metrics;
}

bool FontTextureAtlas::Fill(uint32_t index, GlyphInfoTexture& info, GlyphMetrics& metrics)
{
    GlyphMap::const_iterator it = mGlyphs.find(index);
    if (it == mGlyphs.end())
        return false;
    info = it->second.Info;
    metrics = it->second.Metrics;
    return true;
}

uint32_t FontTextureAtlas::GetGlyphInfoArray(const Objects::_ArrayList<uint16_t>& glyphIndices,
                                             GlyphMetricsList& metrics, Objects::_ArrayList<GlyphInfoTexture>& infos)
{
    int count = infos.Count();
    if (glyphIndices.Count() < count)
        count = glyphIndices.Count();
    if (metrics.Count() < count)
        count = metrics.Count();
    // Every position is cleared, even those past count, so a null texture later marks what still
    // has to be filled. With 5 indices, 3 infos and 4 metrics, count is 3.
    for (int i = 0; i < infos.Count(); ++i)
        infos.Data()[i].SetTexture(nullptr);
    std::vector<uint32_t> missing;
    const int frame = Devices::Sys::FrameStamp();
    for (int i = 0; i < count; ++i)
    {
        const uint32_t index = glyphIndices.Data()[i];
        if (Fill(index, infos.Data()[i], metrics.Data()[i]))
            continue;
        bool listed = false;
        for (uint32_t m : missing)
            listed = listed || m == index;
        if (!listed)
        {
            try
            {
                missing.push_back(index);
            }
            catch (...)
            {
                // Out of memory: the glyph stays without texture this time.
            }
        }
    }
    if (!missing.empty())
    {
        // A failed batch may still have stored some glyphs, so the second pass runs whatever the
        // result. Glyphs without pixels also have a null texture and are simply looked up again.
        GenerateGlyphs(missing.data(), int(missing.size()));
        for (int i = 0; i < count; ++i)
            if (!infos.Data()[i].Texture)
                Fill(glyphIndices.Data()[i], infos.Data()[i], metrics.Data()[i]);
    }
    // The pages handed out are in use this frame.
    for (int p = 0; p < mOwner->PageCount(); ++p)
        if (FontTexture* page = (*mOwner)[p])
            for (int i = 0; i < count; ++i)
                if (infos.Data()[i].Texture == page->GetSimpleTexture())
                {
                    page->Stamp(frame);
                    break;
                }
    for (int p = 0; p < mOwner->TextureCount() - mOwner->PageCount(); ++p)
        if (ExtendedFontTexture* page = mOwner->ExtendedTexture(p))
            for (int i = 0; i < count; ++i)
                if (infos.Data()[i].Texture == page->GetSimpleTexture())
                {
                    page->Stamp(frame);
                    break;
                }
    return 1;
}

uint32_t FontTextureAtlas::GetGlyphInfoArray(const TextString& text, GlyphMetricsList& metrics,
                                             Objects::_ArrayList<GlyphInfoTexture>& infos)
{
    Objects::_ArrayList<uint16_t> indices;
    if (!indices.SetCapacity(text.Length()))
        return 0;
    indices.SetCount(text.Length());
    if (text.Length() > 0 &&
        mDevice->QueryGlyphIndices(text.TextData(), uint32_t(text.Length()), indices.Data()) != 0)
        return 0;
    return GetGlyphInfoArray(indices, metrics, infos);
}

// Works through the indices page by page. The position moves only past a finished glyph, so the
// one that met a full page is tried again on the next page. When 0 is returned, glyphs finished
// earlier stay stored.
uint32_t FontTextureAtlas::GenerateGlyphs(const uint32_t* indices, int count)
{
    int next = 0;
    while (next < count)
    {
        // The page is looked up by index each round, since FreeCrawl may have emptied its slot
        // between requests.
        FontTexture* page = (*mOwner)[mAppender.PageIndex];
        if (!page)
        {
            int pageIndex = -1, tiles = 0;
            if (mOwner->AcquireFontTexture(mStyleKey, mLargeFont, mGlyphsLeft, pageIndex, tiles) != 1)
                return 0;
            page = (*mOwner)[pageIndex];
            if (!page)
                return 0;
            mAppender.PageIndex = pageIndex;
            page->NewTextStyleInTexture(mAppender, tiles);
        }
        std::vector<IFontDevice*> devices;
        if (!page->BeginAppendTransaction(mStyleKey, devices))
            return 0;
        int done = 0;
        bool failed = false, full = false;
        for (; next < count; ++next)
        {
            GlyphInfoTexture info;
            GlyphMetrics metrics;
            const int state = page->AppendRasterizedGlyph(indices[next], devices, mOwner->AntialiasOption(),
                                                          mAppender, metrics, info);
            if (state == FontTexture::eAppended || state == FontTexture::eNoPixels)
            {
                info.RasterSize = devices.empty() ? 0 : int32_t(devices[0]->TextStyle().Height);
                Store(indices[next], info, metrics);
                ++done;
            }
            else if (state == FontTexture::eTooLarge)
            {
                // This runs while the current page's transaction is still open. A glyph dropped
                // there also yields 1 and counts as done, so it does not stop the batch.
                if (GenerateSpecialGlyph(indices[next]) != 1)
                {
                    failed = true;
                    break;
                }
                ++done;
            }
            else
            {
                failed = state != FontTexture::eFull;
                full = state == FontTexture::eFull;
                break;
            }
        }
        // Failures inside the loop leave by break, not return, so that the page's levels are
        // unlocked here on those paths too.
        page->EndAppendTransaction();
        mGlyphsLeft -= done;
        if (failed)
            return 0;
        if (full)
            mAppender.PageIndex = -1; // the next round takes a new page
    }
    return 1;
}

// Tries the last extended page, then a new one. A dropped glyph gets no map entry, so a later
// request for it tries again.
uint32_t FontTextureAtlas::GenerateSpecialGlyph(uint32_t index)
{
    // At most one new extended page per glyph: a glyph that does not fit an
    // empty one is dropped.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ExtendedFontTexture* page = attempt == 0 ? mOwner->LastExtendedTexture() : mOwner->NewExtendedTexture();
        if (!page)
        {
            if (attempt == 0)
                continue;
            return 0;
        }
        std::vector<IFontDevice*> devices;
        if (!page->BeginAppendTransaction(mStyleKey, devices))
            return 0;
        GlyphInfoTexture info;
        GlyphMetrics metrics;
        // The qualified name selects FontTexture's own version without virtual dispatch. The
        // cursor comes from the extended page, so mAppender keeps its place on the normal page.
        const int state = page->FontTexture::AppendRasterizedGlyph(index, devices, mOwner->AntialiasOption(),
                                                                   page->Appender(), metrics, info);
        if (state == FontTexture::eAppended || state == FontTexture::eNoPixels)
        {
            info.RasterSize = devices.empty() ? 0 : int32_t(devices[0]->TextStyle().Height);
            Store(index, info, metrics);
        }
        page->EndAppendTransaction();
        if (state == FontTexture::eFailed)
            return 0;
        if (state != FontTexture::eFull)
            return 1;
    }
    return 1;
}

} // namespace Vyx::Text
