#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/strings/KString.h"

namespace Vyx::Text
{

// The metrics of one glyph (ink box, its origin, advance, A, B and C widths).
struct GlyphMetrics
{
    GlyphMetrics() = default;
    explicit GlyphMetrics(int) {}
    float BlackBoxX = 0.0f;
    float BlackBoxY = 0.0f;
    float GlyphOriginX = 0.0f;
    float GlyphOriginY = 0.0f;
    float CellIncX = 0.0f;
    float CellIncY = 0.0f;
    float AWidth = 0.0f;
    float BWidth = 0.0f;
    float CWidth = 0.0f;

    bool operator==(const GlyphMetrics& o) const
    {
        const float* a = &BlackBoxX;
        const float* b = &o.BlackBoxX;
        for (int i = 0; i < 9; ++i)
            if (!(std::fabs(a[i] - b[i]) < 1e-6f))
                return false;
        return true;
    }
    GlyphMetrics& operator*=(float s)
    {
        float* a = &BlackBoxX;
        for (int i = 0; i < 9; ++i)
            a[i] *= s;
        return *this;
    }
};
static_assert(sizeof(GlyphMetrics) == 36);

using GlyphMetricsList = Objects::_ArrayList<GlyphMetrics>;

// Font-wide metrics: fourteen values and four characters (see the field
// names for what the text system reads).
struct FontMetrics
{
    FontMetrics() = default;
    explicit FontMetrics(int) {}
    int32_t ReferenceHeight = 0;
    int32_t CapBase = 0;
    int32_t CapHeight = 0;
    int32_t Field3 = 0;
    int32_t CellAscent = 0;
    int32_t CellDescent = 0;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Field8 = 0;
    int32_t Field9 = 0;
    int32_t Field10 = 0;
    int32_t VerticalAdvance = 0;
    int32_t MaxCharWidth = 0;
    int32_t VerticalWidth = 0;
    char16_t Char0 = 0;
    char16_t Char1 = 0;
    char16_t DefaultChar = 0;
    char16_t Char3 = 0;

    // Scales fields 1 to 9 and 11 to 13, rounding; the reference height,
    // field 10 and the characters stay.
    FontMetrics& operator*=(float s)
    {
        int32_t* v = &ReferenceHeight;
        for (int i = 1; i < 14; ++i)
            if (i != 10)
                v[i] = int32_t(std::floor(float(v[i]) * s + 0.5f));
        return *this;
    }
};
static_assert(sizeof(FontMetrics) == 64);

struct KerningPair
{
    uint16_t First = 0;
    uint16_t Second = 0;
    int32_t Amount = 0;
};

struct UnicodeRange
{
    uint16_t First = 0;
    uint16_t Last = 0;
};

// The characters a face maps: its glyph count, a value (the number of
// characters covered) and the ranges, owned.
struct FontUnicodeRanges
{
    uint32_t GlyphCount = 0;
    uint32_t CharactersCovered = 0;
    Objects::_ArrayList<UnicodeRange> Ranges;
};

// A face the system lists: family, style, file and full name, and weight.
struct FontBasicInfo
{
    Objects::KString Family;
    Objects::KString Style;
    Objects::KString File;
    Objects::KString FullName;
    int32_t Weight = 400;
};

using FontBasicInfoList = Objects::_ArrayList<FontBasicInfo>;
using WideCharList = Objects::_ArrayList<char16_t>;

} // namespace Vyx::Text
