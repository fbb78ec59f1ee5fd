#pragma once

#include <cstdint>

#include "platform/objects/strings/KString.h"

namespace Vyx::Text
{

// A stretch of a string that needs a substitute face: the face and the
// characters [Start, End). The record owns its face name by value, so copies
// (lists grow by copying) never share or lose it.
struct FontSubstitutionInfo
{
    Objects::KString Face;
    uint32_t Start = 0;
    uint32_t End = 0;
};

} // namespace Vyx::Text
