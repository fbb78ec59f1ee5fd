#pragma once

#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "foundation/Export.h"
#include "text/fonts/devices/FontRecords.h"
#include "text/fonts/engine/CacheKeys.h"
#include "text/fonts/geometry/GlyphInfoGeometry.h"
#include "text/fonts/outlines/TTGlyphOutline.h"

namespace Vyx::Text
{
class IFontDevice;
class IFontEngine;

// The glyph triangles, outlines and metrics of one geometry key (a face and
// style at one level-of-detail mode). Glyphs are built from the face at its
// full glyph size, whatever height asked first, so that every height sharing
// the set scales the same geometry. Glyph index 0xFFFF holds the default
// character, whose entries eviction keeps. The set owns what its maps hold,
// so it is not copied.
class VYX_GRAPHICS_API GlyphGeometrySet
{
public:
    static constexpr uint32_t kDefaultCharIndex = 0xFFFF;

    GlyphGeometrySet(uint32_t styleKey, int mode, IFontEngine* engine = nullptr);
    ~GlyphGeometrySet();
    GlyphGeometrySet(const GlyphGeometrySet&) = delete;
    GlyphGeometrySet& operator=(const GlyphGeometrySet&) = delete;

    // The font device at full size, the maps and the default character: false
    // when the device, its metrics or the default glyph cannot be had.
    bool Initialize();
    // 1 with the glyph's triangles (built on a miss), 0 when its outline
    // cannot be had (the info is then empty).
    uint32_t GetTriangles(uint32_t index, GlyphInfoGeometry& info, GlyphMetrics& metrics);
    // 1 with a deep copy of the glyph's outline (the caller's), 0 without one.
    uint32_t GetOutline(uint32_t index, TTGlyphOutline<float>*& outline, GlyphMetrics& metrics);
    // Erases glyph entries (not the default character's) older than maxAge,
    // then outlines, visiting at most `budget` entries.
    void Crawl(int budget, int frameStamp, int maxAge);
    // Drops every glyph-map entry except the default character's.
    void ClearGlyphs();

    int GlyphCount() const { return int(mGlyphs.size()); }
    int OutlineCount() const { return int(mOutlines.size()); }
    int Stamp() const { return mStamp; }
    int Mode() const { return mMode; }
    // The font height the set's geometry is built at.
    float BuildHeight() const { return mBuildHeight; }
    bool HasGlyph(uint32_t index) const { return mGlyphs.find(index) != mGlyphs.end(); }
    bool HasOutline(uint32_t index) const { return mOutlines.find(index) != mOutlines.end(); }
    // The stored entry of a glyph (null when none).
    const GlyphInfoGeometry* Entry(uint32_t index) const;

private:
    bool RawOutline(uint32_t index, GlyphMetrics& metrics, TTGlyphOutline<float>*& outline);

    google::dense_hash_map<uint32_t, GlyphInfoGeometry, IntegerKeyHash> mGlyphs;
    google::dense_hash_map<uint32_t, TTGlyphOutline<float>*, IntegerKeyHash> mOutlines;
    google::dense_hash_map<uint32_t, GlyphMetrics, IntegerKeyHash> mMetrics;
    uint32_t mStyleKey;
    uint32_t mBuildKey = 0;
    IFontDevice* mDevice = nullptr;
    IFontEngine* mEngine;
    int mStamp = 0;
    int mMode;
    float mBuildHeight = 0.0f;
};

} // namespace Vyx::Text
