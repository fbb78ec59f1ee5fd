/*
 * Holds the numbers that the rich-text code shares: result codes with the test that splits them
 * into success and failure, and the values for particle kinds, units and location kinds.
 */
#pragma once

#include <cstdint>

namespace Vyx::RichText::Plexa
{

// Results of rich-text operations: values without the high bit are success,
// values with it are failures.
using Status = uint32_t;
// An ARGB colour.
using Color = uint32_t;

constexpr Status kOk = 0;
// This and kUpdated are successes other than kOk, so comparing a result with kOk is stricter than
// testing it with Failed.
constexpr Status kNothingToRemove = 4;
constexpr Status kUpdated = 5;
constexpr Status kWrongState = 0x80000001;
constexpr Status kInvalidArgument = 0x80000002;
constexpr Status kUniverseFull = 0x80000004;
constexpr Status kAlreadyRegistered = 0x80000005;
constexpr Status kNotRegistered = 0x80000006;
constexpr Status kBadMarkupArgument = 0x80000007;
constexpr Status kUnbalancedMarkup = 0x80000008;
constexpr Status kMissingTerminator = 0x80000009;
constexpr Status kUnknownOption = 0x8000000A;
constexpr Status kUnknownSeparator = 0x8000FFFD;
constexpr Status kNotSupported = 0x8000FFFF;
constexpr Status kAbandoned = 0x80010000;

constexpr bool Failed(Status s)
{
    // Only the top bit decides: 5 gives 0 and is a success, while 0x80000005 leaves 0x80000000 and
    // is a failure.
    return (s & 0x80000000u) != 0;
}

// Particle kinds.
enum ParticleKind : uint32_t
{
    // Values must stay unique across the style, location and transform groups, because Find,
    // Remove and the casts in the particle classes go by this number alone.
    kTypeface = 0x1001,
    kIsSHX = 0x1002,
    kPitchFamily = 0x1003,
    kCharacterSet = 0x1004,
    kHeight = 0x1006,
    kCapSize = 0x1007,
    kItalic = 0x1008,
    kUnderline = 0x1009,
    kOverline = 0x100A,
    kStrikethrough = 0x100B,
    kFontWeight = 0x100D,
    kFillColor = 0x100E,
    kTrackingAugment = 0x1012,
    kAdvanceAlignment = 0x1015,
    kJustification = 0x1016,
    kLineHeight = 0x1017,
    kReferenceExpansion = 0x101A,
    kBackgroundColor = 0x101B,

    kBookmark = 0x3000,
    kReturnToBookmark = 0x3001,
    kConditionalReturnToBookmark = 0x3002,
    kRelativeLocation = 0x3003,
    kLineBreakLocation = 0x3006,

    kScaleTransform = 1,
    kSkewTransform = 2,
};

// Units of measured style values.
enum Unit : int32_t
{
    kUnitNone = 0,
    kUnitAbsolute = 1,
    kUnitPoints = 3, // the writer divides by 72
    kUnitLineFraction = 4,
    kUnitRelative = 6,
};

// Location kinds.
enum LocationKind : uint32_t
{
    // Each location kind is a single bit of its own.
    kPlain = 1,
    kParagraph = 2,
    kLineBreak = 4,
    kColumnBreak = 0x4000,
};

} // namespace Vyx::RichText::Plexa
