#pragma once

#include <cstdint>

// Results of text operations.
using Vyx_Text_Status = uint32_t;

namespace Vyx::Text
{
constexpr Vyx_Text_Status kTextFailure = 0;
constexpr Vyx_Text_Status kTextSuccess = 1;
constexpr Vyx_Text_Status kTextOutOfMemory = 2;
// The run keeps zero metrics and layout carries on.
constexpr Vyx_Text_Status kTextNoMetrics = 3;
// Glyphs are missing from the run's font: font substitution is needed.
constexpr Vyx_Text_Status kTextGlyphsMissing = 4;

// The key TextStyleCache::Key answers when it cannot store a style.
constexpr uint32_t kInvalidStyleKey = 0xFFFFFFFFu;

// TextFontType numbers.
enum TextFontType : int
{
    kTrueTypeFont = 1,
    kSHXFont = 2,
};
} // namespace Vyx::Text
