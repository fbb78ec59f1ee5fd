#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/math/Vector.h"
#include "text/model/ComplexScriptClusters.h"

namespace Vyx::Objects
{
template <class T> class ListOfCurves;
}

namespace Vyx::Text
{
class ATextRun;

// The measurement results of a run: glyph positions, ascent, descent,
// advance and extent, and the state bits of the computation. The font
// subsystem derives the TrueType and shape-font forms, which compute them.
class VYX_GRAPHICS_API ATextRunMetrics
{
public:
    enum Flag : uint32_t
    {
        IndicesAcquired = 0x001,
        AllGlyphsPresent = 0x002,
        MetricsComputed = 0x004,
        MetricsValid = 0x008,
        PositionsPresent = 0x010,
        PositionsFromMetrics = 0x020,
        PositionsFixed = 0x040,
        ExtentsComputed = 0x080,
        ExtentsValid = 0x100,
    };

    ATextRunMetrics(ATextRun* run, uint32_t styleKey) : mStyleKey(styleKey), mRun(run) {}
    virtual ~ATextRunMetrics() = default;

    // A new copy, or null when out of memory.
    virtual ATextRunMetrics* Clone() const = 0;
    // TextFontType of the metrics: 1 TrueType, 2 shape font.
    virtual int Type() const = 0;
    virtual uint32_t CalculateMetrics(bool unitScale, bool nodeKerning, bool tightSpacing) = 0;
    virtual bool GetCaretPosition(uint32_t charIndex, bool inkEnd, float& position) = 0;
    virtual uint32_t AcquireIndices() = 0;
    virtual bool CalculateExtents(float justifiableSpace, float letterSpace, bool justify,
                                  bool trimTrailingSpaces) = 0;
    virtual bool HasGlyph(int index) = 0;
    // Appends the run's glyph outlines at their places.
    virtual bool GenerateOutlines(bool unitScale, bool noOriginShift, Objects::ListOfCurves<float>& out) = 0;

    uint32_t StyleKey() const { return mStyleKey; }
    void StyleKey(uint32_t key) { mStyleKey = key; }
    float InlineOffset() const { return mInlineOffset; }
    void InlineOffset(float v) { mInlineOffset = v; }
    float CrossOffset() const { return mCrossOffset; }
    void CrossOffset(float v) { mCrossOffset = v; }
    const vec2<float>& OutlineOffset() const { return mOutlineOffset; }
    void OutlineOffset(const vec2<float>& v) { mOutlineOffset = v; }
    Objects::_Box2& ExtentBox() { return mExtentBox; }
    const Objects::_Box2& ExtentBox() const { return mExtentBox; }
    float Ascent() const { return mAscent; }
    void Ascent(float v) { mAscent = v; }
    float Descent() const { return mDescent; }
    void Descent(float v) { mDescent = v; }
    float Advance() const { return mAdvance; }
    void Advance(float v) { mAdvance = v; }

    uint32_t Flags() const { return mFlags; }
    bool TestFlags(uint32_t bits) const { return (mFlags & bits) != 0; }
    void SetFlags(uint32_t bits, bool on) { mFlags = on ? (mFlags | bits) : (mFlags & ~bits); }

    // The pen position after the first `count` characters of the run (its
    // whole advance from the last character on). Needs computed positions.
    // For a shaped run, the advances of the glyphs of the clusters those
    // characters begin.
    virtual float AdvanceOf(uint32_t count) const;

    // Cuts the metrics before glyph `from`, when the computed metrics allow
    // it without asking the fonts again: these keep the first glyphs as if
    // measured alone (the run is then shortened to them), and the answer is
    // new metrics of the glyphs from `from` on, as if measured alone (for the
    // rest of the run cut there, which holds the same characters in the same
    // style; it belongs to no run yet). Null leaves the metrics as they were,
    // to be computed anew for both parts.
    virtual ATextRunMetrics* SplitTail(uint32_t from)
    {
        (void)from;
        return nullptr;
    }

    // What the line layout hands down for the run's extents: the space each
    // justifiable character gains, the space each character gains, whether
    // the run lies at or after the line's tab run (its characters spread)
    // and whether it lies at or after the line's last run with text (its
    // trailing spaces do not spread). A change makes the extents stale.
    void SetJustification(float gapStep, float characterStep, bool spread, bool trimTrailingSpaces)
    {
        if (gapStep != mGapStep || characterStep != mCharacterStep || spread != mSpread ||
            trimTrailingSpaces != mTrimTrailingSpaces)
            SetFlags(ExtentsValid, false);
        mGapStep = gapStep;
        mCharacterStep = characterStep;
        mSpread = spread;
        mTrimTrailingSpaces = trimTrailingSpaces;
    }
    float GapStep() const { return mGapStep; }
    float CharacterStep() const { return mCharacterStep; }
    bool Spread() const { return mSpread; }
    bool TrimTrailingSpaces() const { return mTrimTrailingSpaces; }
    // Extents with the justification handed down.
    bool CalculateJustifiedExtents() { return CalculateExtents(mGapStep, mCharacterStep, mSpread, mTrimTrailingSpaces); }

    // The tab the layout resolved for the run's leading TAB: its kind (0
    // left, 1 centre, 2 right) and the width of its gap.
    int32_t TabType() const { return mTabType; }
    float TabWidth() const { return mTabWidth; }
    void SetTab(int32_t type, float width)
    {
        mTabType = type;
        mTabWidth = width;
    }

    ATextRun* Run() const { return mRun; }
    void Run(ATextRun* run) { mRun = run; }
    Objects::_ArrayList<float>& Positions() { return mPositions; }
    Objects::_ArrayList<vec2<float>>& GlyphOrigins() { return mGlyphOrigins; }
    // The cluster record of a shaped complex-script run (null for plain
    // runs); CreateComplexScript makes it (null when out of memory). A copy
    // of the metrics starts without one.
    ComplexScriptClusters* ComplexScript() const { return mComplexScript.Get(); }
    ComplexScriptClusters* CreateComplexScript() { return mComplexScript.Acquire(); }
    void DropComplexScript() { mComplexScript.Reset(); }

    // What the run's changes of characters, tab or style make stale.
    static constexpr uint32_t kStaleOnChange = IndicesAcquired | MetricsComputed | PositionsPresent | ExtentsComputed;

protected:
    ATextRunMetrics(const ATextRunMetrics& other) = default;
    ATextRunMetrics& operator=(const ATextRunMetrics&) = default;
    // A copy of the other's values but none of its positions, glyph origins
    // or cluster record (for a copy that takes a part of them).
    struct ValuesOnly
    {
    };
    ATextRunMetrics(const ATextRunMetrics& other, ValuesOnly)
        : mStyleKey(other.mStyleKey), mInlineOffset(other.mInlineOffset), mCrossOffset(other.mCrossOffset),
          mOutlineOffset(other.mOutlineOffset), mExtentBox(other.mExtentBox), mAscent(other.mAscent),
          mDescent(other.mDescent), mAdvance(other.mAdvance), mFlags(other.mFlags), mRun(other.mRun),
          mGapStep(other.mGapStep), mCharacterStep(other.mCharacterStep), mSpread(other.mSpread),
          mTrimTrailingSpaces(other.mTrimTrailingSpaces), mTabType(other.mTabType), mTabWidth(other.mTabWidth)
    {
    }

    uint32_t mStyleKey = 0;
    float mInlineOffset = 0.0f;
    float mCrossOffset = 0.0f;
    vec2<float> mOutlineOffset{0.0f, 0.0f};
    Objects::_Box2 mExtentBox;
    float mAscent = 0.0f;
    float mDescent = 0.0f;
    float mAdvance = 0.0f;
    uint32_t mFlags = 0;
    ATextRun* mRun = nullptr;
    float mGapStep = 0.0f;
    float mCharacterStep = 0.0f;
    bool mSpread = false;
    bool mTrimTrailingSpaces = false;
    int32_t mTabType = 0;
    float mTabWidth = 0.0f;
    Objects::_ArrayList<float> mPositions;
    Objects::_ArrayList<vec2<float>> mGlyphOrigins;
    ComplexScriptSlot mComplexScript;
};

} // namespace Vyx::Text
