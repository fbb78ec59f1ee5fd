#pragma once

#include <cstdint>

namespace Vyx::Text
{

// What a host tells a parse about the text's frame: its defined width and
// height (0 when not given), a switch and a value nothing here reads.
struct TextAmbient
{
    float DefinedWidth = 0.0f;
    float DefinedHeight = 0.0f;
    bool Flag = false;
    uintptr_t Value = 0;
};

} // namespace Vyx::Text
