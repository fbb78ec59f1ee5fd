#pragma once

#include <cstdint>

namespace Vyx::Text
{

// The kinds of style change; the numbers are fixed.
enum class TextStyleType : int32_t
{
    Typeface = 0,
    Charset = 1,
    Pitch = 2,
    Family = 3,
    IsSHX = 4,
    Color = 5,
    Height = 6,
    Width = 7,
    Weight = 8,
    Italic = 9,
    ObliqueAngle = 10,
    Underline = 11,
    Strikethrough = 12,
    Overline = 13,
    CharacterSpace = 14,
    BaselineOffset = 15,
    BackgroundColor = 16,
    Orientation = 17,
};

constexpr int kTextStyleTypeCount = 18;

} // namespace Vyx::Text
