#pragma once

#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/fonts/geometry/GlyphGeometryKey.h"
#include "text/fonts/geometry/GlyphGeometrySet.h"

namespace Vyx::Devices
{
class AVirtualDevice;
}

namespace Vyx::Text
{

// The glyph geometry of one device: one set per face, style and mode, shared
// by every height. The font engine makes it on first use and serializes every
// call. It owns its sets, so it is not copied.
class VYX_GRAPHICS_API GlyphGeometryCache
{
public:
    static constexpr int kDefaultAgeLimit = 600;

    explicit GlyphGeometryCache(Devices::AVirtualDevice* device, IFontEngine* engine = nullptr);
    virtual ~GlyphGeometryCache();
    GlyphGeometryCache(const GlyphGeometryCache&) = delete;
    GlyphGeometryCache& operator=(const GlyphGeometryCache&) = delete;

    // Position i of the lists (sized by the caller) describes glyph i. 1 when
    // every glyph was served; 0 when the style has no set or a glyph's outline
    // cannot be had (later glyphs are not touched).
    virtual uint32_t Acquire(int mode, uint32_t styleKey, const Objects::_ArrayList<uint16_t>& glyphIndices,
                             GlyphMetricsList& metrics, Objects::_ArrayList<GlyphInfoGeometry>& infos);
    // Appends one deep-copied outline per glyph (mode 0 sets).
    virtual uint32_t Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& glyphIndices,
                             GlyphMetricsList& metrics, TTGlyphOutlineList<float>& outlines);
    uint32_t FreeCrawl(float fraction);
    uint32_t FreeCrawl(float fraction, int frameStamp);

    int AgeLimit() const { return mAgeLimit; }
    void AgeLimit(int frames) { mAgeLimit = frames; }
    int SetCount() const { return int(mSets.size()); }
    // The set of a style and mode (null until requested).
    GlyphGeometrySet* Set(int mode, uint32_t styleKey) const;

private:
    GlyphGeometrySet* AcquireSet(int mode, uint32_t styleKey);

    Devices::AVirtualDevice* mDevice;
    IFontEngine* mEngine;
    google::dense_hash_map<GlyphGeometryKey, GlyphGeometrySet*, GlyphGeometryKeyHash> mSets;
    GlyphGeometryKey mCursor;
    int mAgeLimit = kDefaultAgeLimit;
};

} // namespace Vyx::Text
