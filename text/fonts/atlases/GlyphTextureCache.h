#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Export.h"
#include "text/fonts/atlases/GlyphTextureSubCache.h"

namespace Vyx::Text
{

// The glyph atlases of one device: sub-caches per antialias option (0 and 1
// coverage, 2 four bytes per texel), format and mip-level count. The font
// engine makes it on the first texture request and serializes every call.
class VYX_GRAPHICS_API GlyphTextureCache
{
public:
    // The age, in frames, after which an unused page may be dropped.
    static constexpr int kDefaultAgeLimit = 600;

    // Font metrics for tiling come from `engine`, the engine that owns the
    // cache (the style's font device without one).
    explicit GlyphTextureCache(Devices::AVirtualDevice* device, IFontEngine* engine = nullptr);
    virtual ~GlyphTextureCache();
    GlyphTextureCache(const GlyphTextureCache&) = delete;
    GlyphTextureCache& operator=(const GlyphTextureCache&) = delete;

    // Entry i of `infos` and `metrics` (sized by the caller) describes glyph i.
    // 1 on success; 0 for an antialias option other than 0 to 2, a format the
    // device cannot sample, a style no font serves, or a failed generation.
    virtual uint32_t Acquire(uint32_t styleKey, bool singleLevel, int antialiasOption,
                             const Objects::_ArrayList<uint16_t>& glyphIndices, GlyphMetricsList& metrics,
                             Objects::_ArrayList<GlyphInfoTexture>& infos);
    // Visits about `fraction` of the pages of each option, resuming where the
    // last crawl stopped, and drops pages unused for longer than the age limit.
    uint32_t FreeCrawl(float fraction);
    uint32_t FreeCrawl(float fraction, int frameStamp, float systemPressure, float devicePressure);

    // The mip levels a request uses (1 for single-level text).
    static int MipLevelsFor(bool singleLevel);
    int AgeLimit() const { return mAgeLimit; }
    void AgeLimit(int frames) { mAgeLimit = frames; }
    const std::vector<std::unique_ptr<GlyphTextureSubCache>>& SubCaches(int option) const
    {
        return mLists[option < 0 || option > 2 ? 0 : option];
    }

private:
    std::vector<std::unique_ptr<GlyphTextureSubCache>> mLists[3];
    Devices::AVirtualDevice* mDevice;
    IFontEngine* mEngine;
    size_t mCursors[3] = {0, 0, 0};
    int mAgeLimit = kDefaultAgeLimit;
};

} // namespace Vyx::Text
