/*
 * Routes a glyph request to the sub-cache that matches its antialias option, texture format and
 * mip-level count, and makes that sub-cache on first use. Acquire settles the format and the level
 * count before it searches the option's list, then hands over the style key. FreeCrawl walks the
 * same lists to drop old pages a portion at a time, with a cursor per option that persists between
 * calls.
 */
#include "text/fonts/atlases/GlyphTextureCache.h"

#include <cmath>
#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/Sys.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

GlyphTextureCache::GlyphTextureCache(Devices::AVirtualDevice* device, IFontEngine* engine)
    : mDevice(device), mEngine(engine)
{
}

GlyphTextureCache::~GlyphTextureCache() = default;

// A configured count is kept unless it is zero or too large for the maximum resolution; then the
// halvings of the resolution down to 1 are counted. At 256, a count of 10 becomes 8, because 2 to
// the 9th is 512 and exceeds 256; 0 also becomes 8, while 3 stays 3.
int GlyphTextureCache::MipLevelsFor(bool singleLevel)
{
    if (singleLevel)
        return 1;
    const RenderingSetting& settings = TextGlobalSetting::GetRenderingSetting();
    const uint32_t n0 = settings.MipmapLevels(), r = settings.MaximumResolution();
    int levels = int(n0);
    if (r > 1 && (n0 == 0 || (n0 - 1 < 32 && (uint64_t(1) << (n0 - 1)) > r)))
    {
        levels = 0;
        for (uint32_t v = r; v > 1; v >>= 1)
            ++levels;
    }
    return levels < 1 ? 1 : levels;
}

uint32_t GlyphTextureCache::Acquire(uint32_t styleKey, bool singleLevel, int antialiasOption,
                                    const Objects::_ArrayList<uint16_t>& glyphIndices, GlyphMetricsList& metrics,
                                    Objects::_ArrayList<GlyphInfoTexture>& infos)
{
    if (antialiasOption < 0 || antialiasOption > 2 || !mDevice)
        return 0;
    Objects::EFormat format = antialiasOption == 2 ? Objects::EFORMAT_B8G8R8A8_UNORM : Objects::EFORMAT_A8_UNORM;
    if (!mDevice->Caps().SupportsFormat(format, 8))
        format = mDevice->Caps().GetCompatibleFormat(format, 8, 1, 0);
    if (format == Objects::EFORMAT_UNKNOWN)
        return 0;
    TextStyleCache* styles = TextStyleCache::Instance();
    if (!styles->IsValidKey(styleKey))
        return 0;
    const TextStyle copy = styles->Value(styleKey);
    const uint32_t key = styles->Key(copy);
    const int levels = MipLevelsFor(singleLevel);
    std::vector<std::unique_ptr<GlyphTextureSubCache>>& list = mLists[antialiasOption];
    GlyphTextureSubCache* sub = nullptr;
    for (auto& s : list)
        if (s->TextureFormat() == format && s->MipmapLevel() == levels)
        {
            sub = s.get();
            break;
        }
    if (!sub)
    {
        std::unique_ptr<GlyphTextureSubCache> made(
            new (std::nothrow) GlyphTextureSubCache(mDevice, levels, format, antialiasOption, mEngine));
        if (!made)
            return 0;
        // This pointer stays valid when the list grows, because only the owning pointers move, not
        // the sub-caches.
        sub = made.get();
        try
        {
            list.push_back(std::move(made));
        }
        catch (...)
        {
            // Out of memory: the request fails.
            return 0;
        }
    }
    return sub->Acquire(key, glyphIndices, metrics, infos) != 0 ? 1 : 0;
}

uint32_t GlyphTextureCache::FreeCrawl(float fraction)
{
    return FreeCrawl(fraction, Devices::Sys::FrameStamp(), 0.0f, 0.0f);
}

uint32_t GlyphTextureCache::FreeCrawl(float fraction, int frameStamp, float systemPressure, float devicePressure)
{
    const int maxAge = mAgeLimit;
    for (int option = 0; option < 3; ++option)
    {
        std::vector<std::unique_ptr<GlyphTextureSubCache>>& list = mLists[option];
        if (list.empty())
            continue;
        int total = 0;
        for (auto& s : list)
            total += s->TextureCount();
        // The product is cut to a whole number: 10 pages at 0.25 give a budget of 2, while 3 pages
        // give 0 and nothing is visited.
        const int budget = int(float(total) * fraction);
        int visited = 0;
        // Each pass visits at least one sub-cache while budget is left, so the walk ends.
        while (visited < budget)
        {
            if (mCursors[option] >= list.size())
                mCursors[option] = 0;
            // A sub-cache is crawled whole, so a budget of 2 that meets one with 6 pages ends at
            // 6.
            GlyphTextureSubCache& sub = *list[mCursors[option]];
            visited += sub.TextureCount() > 0 ? sub.TextureCount() : 1;
            sub.FreeCrawl(frameStamp, maxAge, systemPressure, devicePressure);
            ++mCursors[option];
        }
    }
    return 1;
}

} // namespace Vyx::Text
