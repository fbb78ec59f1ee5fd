#pragma once

#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/fonts/atlases/FontTextureAppender.h"
#include "text/fonts/atlases/GlyphInfoTexture.h"
#include "text/fonts/devices/FontRecords.h"
#include "text/fonts/engine/CacheKeys.h"
#include "text/styles/TextString.h"

namespace Vyx::Text
{
class GlyphTextureSubCache;
class IFontDevice;

// The glyphs of one font style in one sub-cache: where each glyph lies in
// which page, and its aligned box. Entries are added or replaced, never
// removed; glyph index 0xFFFF holds the font's default character.
class VYX_GRAPHICS_API FontTextureAtlas
{
public:
    static constexpr uint32_t kDefaultCharIndex = 0xFFFF;

    FontTextureAtlas(GlyphTextureSubCache* owner, uint32_t styleKey);
    FontTextureAtlas(const FontTextureAtlas&) = delete;
    FontTextureAtlas& operator=(const FontTextureAtlas&) = delete;

    // Finds the style's font device and glyph count and prepares the default
    // character: 1, or 0 when the font cannot be served.
    uint32_t Initialize();
    // One info and one metrics entry per position of `infos` (sized by the
    // caller), generating the glyphs not stored yet. Positions whose glyph
    // cannot be generated keep a null texture. Returns 1.
    uint32_t GetGlyphInfoArray(const Objects::_ArrayList<uint16_t>& glyphIndices, GlyphMetricsList& metrics,
                               Objects::_ArrayList<GlyphInfoTexture>& infos);
    // The same for the characters of a text, mapped by the atlas's device.
    uint32_t GetGlyphInfoArray(const TextString& text, GlyphMetricsList& metrics,
                               Objects::_ArrayList<GlyphInfoTexture>& infos);

    int GetGlyphCount() const { return int(mGlyphs.size()); }
    uint32_t StyleKey() const { return mStyleKey; }
    int GlyphsLeft() const { return mGlyphsLeft; }
    bool LargeFont() const { return mLargeFont; }
    const FontTextureAppender& Appender() const { return mAppender; }

private:
    uint32_t PrepareDefaultChar();
    uint32_t GenerateGlyphs(const uint32_t* indices, int count);
    uint32_t GenerateSpecialGlyph(uint32_t index);
    void Store(uint32_t index, const GlyphInfoTexture& info, const GlyphMetrics& metrics);
    bool Fill(uint32_t index, GlyphInfoTexture& info, GlyphMetrics& metrics);

    // A glyph's place and its box, found together by one lookup.
    struct GlyphEntry
    {
        GlyphInfoTexture Info;
        GlyphMetrics Metrics;
    };
    using GlyphMap = google::dense_hash_map<uint32_t, GlyphEntry, IntegerKeyHash>;
    GlyphMap mGlyphs;
    uint32_t mStyleKey;
    IFontDevice* mDevice = nullptr;
    char16_t mDefaultChar = 0;
    GlyphTextureSubCache* mOwner;
    FontTextureAppender mAppender;
    int mGlyphsLeft = 0;
    bool mLargeFont = false;
};

} // namespace Vyx::Text
