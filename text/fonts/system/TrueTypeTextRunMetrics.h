#pragma once

#include "text/fonts/devices/FontRecords.h"
#include "text/model/ATextRunMetrics.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{
class FontEngine;

// Run metrics of TrueType styles, through the text system's font engine:
// glyph indices, metrics with kerning and character spacing, pen positions,
// extents with justification, carets and placed outlines. Horizontal and
// vertical glyphs; a reversed baseline direction reverses the glyph order.
class VYX_GRAPHICS_API TrueTypeTextRunMetrics : public ATextRunMetrics
{
public:
    TrueTypeTextRunMetrics(ATextRun* run, uint32_t styleKey) : ATextRunMetrics(run, styleKey) {}

    ATextRunMetrics* Clone() const override;
    int Type() const override { return 1; }
    uint32_t CalculateMetrics(bool unitScale, bool nodeKerning, bool tightSpacing) override;
    bool GetCaretPosition(uint32_t charIndex, bool inkEnd, float& position) override;
    uint32_t AcquireIndices() override;
    bool CalculateExtents(float justifiableSpace, float letterSpace, bool justify, bool trimTrailingSpaces) override;
    bool HasGlyph(int index) override;
    bool GenerateOutlines(bool unitScale, bool noOriginShift, Objects::ListOfCurves<float>& out) override;
    ATextRunMetrics* SplitTail(uint32_t from) override;
    // A shaped run placed by its shaping answers from the advances kept for
    // each character count; any other as every run does.
    float AdvanceOf(uint32_t count) const override;

    bool KerningOn() const { return mKerningOn; }
    int32_t RotationStamp() const { return mRotationStamp; }
    float Scale() const { return mScale; }
    const Objects::_ArrayList<uint16_t>& GlyphIndices() const { return mGlyphIndices; }
    const GlyphMetricsList& GlyphMetricsOf() const { return mGlyphMetrics; }
    const Objects::_ArrayList<int32_t>& Kerning() const { return mKerning; }

private:
    TrueTypeTextRunMetrics(const TrueTypeTextRunMetrics& other) = default;
    // The other's values without its lists.
    TrueTypeTextRunMetrics(const TrueTypeTextRunMetrics& other, ValuesOnly);
    // The style of the metrics' key, read once for the key; null when the
    // key has none.
    const TextStyle* Style();
    // Orientation check: 0 unsupported, 1 horizontal glyphs, 2 vertical.
    int GlyphDirection(const TextStyle& style) const;
    bool IsNormal(const TextStyle& style) const;
    int32_t CurrentStamp(const TextStyle& style) const;
    // The key of the style the metrics are read with, or kInvalidStyleKey.
    uint32_t MetricStyleKey(FontEngine& engine, const TextStyle& style, bool unitScale) const;
    // Turns horizontal metrics into those of glyphs set vertically.
    bool RotateForVertical(FontEngine& engine, uint32_t metricKey, const Objects::_ArrayList<uint16_t>& indices,
                           const FontMetrics& font, GlyphMetricsList& metrics) const;
    uint32_t Fail();
    // The glyphs of the run's leading tab (plain runs hold one glyph per
    // character, the tab's included; shaped runs none for the tab).
    int PlainTabGlyphs() const;
    // Whether character `i` of a plain run has no glyph of its own: the
    // second unit of a surrogate pair (the pair's glyph stands at the first)
    // and the breaks CR, LF, U+2028 and U+2029, which end lines and are
    // never drawn. These stand as the face's space, with no advance or ink.
    bool SilentUnit(int i) const;
    // Whether the computed metrics can be cut before glyph `at`.
    bool CanCut(uint32_t at) const;
    // SplitTail of a shaped run, where the shaper allows the cut.
    ATextRunMetrics* SplitShapedTail(uint32_t from);
    // The pens of glyphs [first, end) of the shaping, as a run of those
    // glyphs alone is placed.
    bool PlaceShaped(const ComplexScriptClusters& shaped, uint32_t first, uint32_t end,
                     Objects::_ArrayList<float>& positions, float& advance) const;
    // The advance of each count of characters after the tab of a shaped run
    // placed by its shaping, as ATextRunMetrics::AdvanceOf sums them, kept
    // when first asked for; empty when its clusters do not run one way
    // along its glyphs.
    void KeepCharacterAdvances() const;

    bool mKerningOn = false;
    int32_t mRotationStamp = 0;
    float mScale = 0.0f;
    Objects::_ArrayList<uint16_t> mGlyphIndices;
    GlyphMetricsList mGlyphMetrics;
    Objects::_ArrayList<int32_t> mKerning;
    TextStyle mStyle;
    uint32_t mStyleRead = 0xFFFFFFFFu;
    // The shaper's offset of each glyph from its pen position (shaped runs
    // only; empty otherwise).
    Objects::_ArrayList<vec2<float>> mGlyphOffsets;
    // How the last computation placed the glyphs, for SplitTail: pen units to
    // text units, spacing without kerning, positions of a plain horizontal
    // run, and the slant added to the advance.
    float mPenScale = 0.0f;
    bool mTightSpacing = false;
    bool mPlainPositions = false;
    float mSlantAdvance = 0.0f;
    // A shaped run placed by its shaping: the style's width and the spacing
    // added after each glyph.
    bool mShapedPositions = false;
    float mShapedWidth = 0.0f;
    float mShapedSpacing = 0.0f;
    mutable Objects::_ArrayList<float> mCharacterAdvances;
    mutable bool mCharacterAdvancesKept = false;
};

} // namespace Vyx::Text
