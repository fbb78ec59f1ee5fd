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

// The platform data of a shaped glyph that also carries the shaper's
// flags: its placement first, then the flags.
struct ShapedGlyphData
{
    ShapedGlyphPlacement Placement;
    uint32_t Flags = 0;
};
// Flag of a glyph: cutting the text before the glyph's cluster would shape
// one side or the other differently.
constexpr uint32_t kShapedUnsafeToBreak = 0x1;

// Where a shaped run may be cut without shaping its two sides again: the
// glyphs of the characters before the cut and of those from it on, as
// ranges [first, end) of the visual order.
struct ClusterCut
{
    uint32_t HeadFirst = 0, HeadEnd = 0;
    uint32_t TailFirst = 0, TailEnd = 0;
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

    // Whether the run may be cut before character c (0 < c < characters)
    // keeping the glyphs and placements of both sides as they are: c starts
    // a cluster, the clusters run one way along the glyphs (left to right
    // or right to left), and the shaper flagged none of the glyphs of c's
    // cluster unsafe to break. `cut` then tells each side's glyphs.
    bool CutBefore(uint32_t c, ClusterCut& cut) const
    {
        const size_t n = ClusterMap.size();
        if (c == 0 || c >= n || GlyphDataSize < sizeof(ShapedGlyphData) ||
            size_t(GlyphCount) * GlyphDataSize > GlyphData.size() || ClusterMap[c - 1] == ClusterMap[c])
            return false;
        const bool forward = ClusterMap[c - 1] < ClusterMap[c];
        for (size_t i = 1; i < n; ++i)
            if (ClusterMap[i - 1] != ClusterMap[i] && (ClusterMap[i - 1] < ClusterMap[i]) != forward)
                return false;
        // The glyphs of c's cluster: from its first glyph to the next
        // cluster's along the glyphs.
        uint32_t first = ClusterMap[c], end = GlyphCount;
        if (forward)
        {
            for (size_t i = c + 1; i < n; ++i)
                if (ClusterMap[i] != ClusterMap[c])
                {
                    end = ClusterMap[i];
                    break;
                }
        }
        else
            end = ClusterMap[c - 1];
        if (first >= end || end > GlyphCount)
            return false;
        for (uint32_t g = first; g < end; ++g)
        {
            ShapedGlyphData data;
            std::memcpy(&data, GlyphData.data() + size_t(g) * GlyphDataSize, sizeof(data));
            if (data.Flags & kShapedUnsafeToBreak)
                return false;
        }
        // Left to right the characters before c hold the glyphs before its
        // cluster; right to left those after the cluster of c - 1's start.
        const uint32_t split = forward ? ClusterMap[c] : ClusterMap[c - 1];
        if (split == 0 || split >= GlyphCount)
            return false;
        cut = forward ? ClusterCut{0, split, split, GlyphCount} : ClusterCut{split, GlyphCount, 0, split};
        return true;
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
