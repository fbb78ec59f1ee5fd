/*
 * Declares the metrics object that CreateMetrics in TextSystem.cpp makes for runs of the
 * shape-font type. The run and style key go to the base class, and the overrides measure for them.
 * The const accessors compute nothing and hand back stored members, so their answers are only as
 * current as the last call that wrote those members.
 */
#pragma once

#include <vector>

#include "text/fonts/devices/FontRecords.h"
#include "text/model/ATextRunMetrics.h"

namespace Vyx::Text
{

// Run metrics of shape-font styles, through the style's shape-font device:
// character validity, advances along the baseline or down a vertical line,
// carets, extents with justification and the characters' strokes placed as
// curves.
class VYX_GRAPHICS_API SHXTextRunMetrics : public ATextRunMetrics
{
public:
    SHXTextRunMetrics(ATextRun* run, uint32_t styleKey) : ATextRunMetrics(run, styleKey) {}

    ATextRunMetrics* Clone() const override;
    int Type() const override { return 2; }
    uint32_t CalculateMetrics(bool unitScale, bool nodeKerning, bool tightSpacing) override;
    bool GetCaretPosition(uint32_t charIndex, bool inkEnd, float& position) override;
    uint32_t AcquireIndices() override;
    bool CalculateExtents(float justifiableSpace, float letterSpace, bool justify, bool trimTrailingSpaces) override;
    bool HasGlyph(int index) override;
    bool GenerateOutlines(bool unitScale, bool noOriginShift, Objects::ListOfCurves<float>& out) override;

    bool HorizontalStamp() const { return mHorizontalStamp; }
    float Scale() const { return mScale; }
    float AdvanceScale() const { return mAdvanceScale; }
    float HeightScale() const { return mHeightScale; }
    // The three list accessors return references into this object, so a caller must not keep them
    // beyond its life.
    const WideCharList& Characters() const { return mCharacters; }
    const std::vector<bool>& CharacterValid() const { return mCharacterValid; }
    const GlyphMetricsList& GlyphMetricsOf() const { return mGlyphMetrics; }

private:
    SHXTextRunMetrics(const SHXTextRunMetrics& other) = default;
    bool Horizontal() const;
    uint32_t Fail();

    // Before anything is measured the scales are 0 and the lists empty.
    bool mHorizontalStamp = true;
    float mScale = 0.0f;
    float mAdvanceScale = 0.0f;
    float mHeightScale = 0.0f;
    WideCharList mCharacters;
    // Packed bits, so there is no bool pointer to hand out.
    std::vector<bool> mCharacterValid;
    GlyphMetricsList mGlyphMetrics;
};

} // namespace Vyx::Text
