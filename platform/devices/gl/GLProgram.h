#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/effects/EffectFile.h"

#include <string>
#include <vector>

namespace Vyx::Devices
{

// Compiles and links the GLSL program of one effect pass. Runs on the thread that
// owns the GL context. Returns the program name, or 0 with the compiler's or
// linker's message in error.
VYX_DEVICES_INTERNAL unsigned CompileGLProgram(const EffectFile& file, const EffectFilePass& pass,
                                               const std::vector<EffectMacroText>& macros,
                                               std::string& error);

VYX_DEVICES_INTERNAL void DeleteGLProgram(unsigned program);

} // namespace Vyx::Devices
