#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "text/model/OwnedArray.h"

namespace Vyx::Text
{

// Where the shaper puts a glyph: the pen's advance after it and the glyph's
// offset from the pen, in pixels at the run's text height (y up). Each
// glyph's platform data begins with one.
struct ShapedGlyphPlacement
{
    float AdvanceX = 0, AdvanceY = 0, OffsetX = 0, OffsetY = 0;
};

// The shaping result of a complex-script run, kept by its metrics: the
// glyphs in visual order, for each character the first glyph of its cluster
// (characters of one cluster share the value), and the platform's data of
// each glyph (GlyphDataSize bytes a glyph).
struct ComplexScriptClusters
{
    uint32_t GlyphCount = 0;
    uint32_t Second = 1;
    OwnedArray<uint16_t> Glyphs;
    OwnedArray<uint16_t> ClusterMap; // one entry per character
    OwnedArray<uint8_t> GlyphData;
    uint32_t GlyphDataSize = 0;

    // The placement of glyph g; false when the glyph data holds none.
    bool Placement(uint32_t g, ShapedGlyphPlacement& out) const
    {
        if (GlyphDataSize < sizeof(out) || g >= GlyphCount || size_t(g + 1) * GlyphDataSize > GlyphData.size())
            return false;
        std::memcpy(&out, GlyphData.data() + size_t(g) * GlyphDataSize, sizeof(out));
        return true;
    }

    // Whether characters i and i + 1 belong to one cluster.
    bool SameCluster(uint32_t i) const
    {
        return i + 1 < ClusterMap.size() && ClusterMap[i] == ClusterMap[i + 1];
    }
};

// The owning slot of the metrics' cluster record. A copy starts empty: the
// record belongs to the shaping that made it.
class ComplexScriptSlot
{
public:
    ComplexScriptSlot() = default;
    ComplexScriptSlot(const ComplexScriptSlot&) {}
    ComplexScriptSlot& operator=(const ComplexScriptSlot&)
    {
        mRecord.reset();
        return *this;
    }

    ComplexScriptClusters* Get() const { return mRecord.get(); }
    // The record, made when missing; null when out of memory.
    ComplexScriptClusters* Acquire()
    {
        if (!mRecord)
            mRecord.reset(new (std::nothrow) ComplexScriptClusters());
        return mRecord.get();
    }
    void Reset() { mRecord.reset(); }

private:
    std::unique_ptr<ComplexScriptClusters> mRecord;
};

} // namespace Vyx::Text
