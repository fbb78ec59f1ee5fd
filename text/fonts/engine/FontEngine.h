#pragma once

#include <memory>
#include <vector>

#include "platform/objects/model/IFreeCrawlable.h"
#include "platform/objects/threads/Mutex.h"
#include "text/fonts/engine/FontCaches.h"
#include "text/fonts/engine/IFontEngine.h"

namespace Vyx::Devices
{
class AVirtualDevice;
}

namespace Vyx::Text
{
class GlyphTextureCache;
class GlyphGeometryCache;
struct GlyphInfoTexture;
struct GlyphInfoGeometry;

// The font engine: owns the font metrics, glyph metrics, kerning and glyph
// index caches, makes each on first use and enters each under its own mutex
// (the font-metrics mutex is always taken last). Heights above 10000 that a
// cache cannot serve are measured at the face's full glyph size and scaled
// back. Engines own their caches, so they are not copied. The memory
// scheduler's FreeCrawl reaches only caches of device memory (glyph
// textures and geometry); the metric, kerning and index caches live as long
// as the engine.
class VYX_GRAPHICS_API FontEngine : public IFontEngine, public Objects::IFreeCrawlable
{
public:
    static constexpr float kLargeHeight = 10000.0f;

    explicit FontEngine(Devices::AVirtualDevice* device = nullptr);
    ~FontEngine() override;
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    uint32_t AcquireGlyphFullSize(uint32_t styleKey, int& size) override;
    // Ages out atlas pages and glyph geometry (the caches of device memory):
    // `percent` of each is visited. The metric, kerning and index caches are
    // never trimmed.
    void FreeCrawl(float percent) override;
    // Outlines are made from the device's raw glyphs on each call.
    uint32_t Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics,
                     TTGlyphOutlineList<float>& outlines) override;
    uint32_t Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, int* kerning) override;
    uint32_t Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics) override;
    uint32_t Acquire(uint32_t styleKey, FontMetrics& metrics) override;
    uint32_t AcquireTTRawGlyph(uint32_t styleKey, uint16_t glyphIndex, TTRawGlyph& glyph) override;
    uint32_t GetGlyphIndicesW(uint32_t styleKey, const TextString& text, uint16_t* indices) override;
    // Shape-font character metrics and validation, through the style's
    // shape-font device.
    uint32_t Acquire(const uint32_t& styleKey, WideCharList& characters, const std::vector<bool>& valid, int count,
                     GlyphMetricsList& metrics, bool vertical);
    uint32_t SHXCharacterValidation(const uint32_t& styleKey, const TextString& text, WideCharList& characters,
                                    std::vector<bool>& valid, bool& allValid);

    // Glyph images from the device's atlases (the cache made on first use;
    // 0 without a device).
    uint32_t Acquire(uint32_t styleKey, bool singleLevel, int antialiasOption,
                     const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics,
                     Objects::_ArrayList<GlyphInfoTexture>& infos);
    // Glyph triangles of a level-of-detail mode (the cache made on first use).
    uint32_t Acquire(int mode, uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices,
                     GlyphMetricsList& metrics, Objects::_ArrayList<GlyphInfoGeometry>& infos);

    Devices::AVirtualDevice* Device() const { return mDevice; }
    GlyphTextureCache* GlyphTextureCacheOf() const { return mGlyphTextures.get(); }
    GlyphGeometryCache* GlyphGeometryCacheOf() const { return mGlyphGeometry.get(); }
    // The caches, null until first used (for tests and statistics).
    FontMetricsCache* FontMetricsCacheOf() const { return mFontMetrics.get(); }
    GlyphMetricsCache* GlyphMetricsCacheOf() const { return mGlyphMetrics.get(); }
    FontKerningCache* KerningCacheOf() const { return mKerning.get(); }
    GlyphIndexCache* GlyphIndexCacheOf() const { return mGlyphIndex.get(); }

private:
    // The key of the style of a key with another height, or kInvalidStyleKey.
    static uint32_t WithHeight(uint32_t styleKey, float height, float* original);

    uint32_t CachedGlyphMetrics(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics);
    uint32_t CachedFontMetrics(uint32_t styleKey, FontMetrics& metrics);
    uint32_t CachedKerning(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, int* kerning);
    uint32_t CachedIndices(uint32_t styleKey, const TextString& text, uint16_t* indices);

    std::unique_ptr<FontMetricsCache> mFontMetrics;
    std::unique_ptr<GlyphMetricsCache> mGlyphMetrics;
    std::unique_ptr<FontKerningCache> mKerning;
    std::unique_ptr<GlyphIndexCache> mGlyphIndex;
    std::unique_ptr<GlyphTextureCache> mGlyphTextures;
    std::unique_ptr<GlyphGeometryCache> mGlyphGeometry;
    Devices::AVirtualDevice* mDevice;
    Objects::Threads::Mutex mFontMetricsLock;
    Objects::Threads::Mutex mGlyphMetricsLock;
    Objects::Threads::Mutex mKerningLock;
    Objects::Threads::Mutex mGlyphIndexLock;
    Objects::Threads::Mutex mGlyphTextureLock;
    Objects::Threads::Mutex mGlyphGeometryLock;
};

} // namespace Vyx::Text
