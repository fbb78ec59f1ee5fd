#pragma once

#include <cstdint>

#include "text/richtext/Status.h"

namespace Vyx::Text
{

// The 257 colours (ARGB) of multi-line-text colour indexes 0 to 256.
extern const RichText::Plexa::Color kMTextPalette[257];

// The index of a colour in the palette (a zero alpha byte counts as 0xFF),
// searched from 0 to 256; -1 when it is not there.
int MTextPaletteIndex(RichText::Plexa::Color color);

} // namespace Vyx::Text
