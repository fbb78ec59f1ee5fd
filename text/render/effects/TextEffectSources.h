#pragma once

#include <cstddef>

namespace Vyx::Text::TextEffectSources
{

// The program texts of the text and text-background effects for the OpenGL
// core device, in the device layer's effect format; each variant is this text
// compiled with its key's macros. Other devices have no text here.
const char* GLSLText();
size_t GLSLTextLength();
const char* GLSLBackground();
size_t GLSLBackgroundLength();

} // namespace Vyx::Text::TextEffectSources
