#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// One program text handed to a specializing effect: the text and its length,
// the entry points it defines, the effect's name, its kind (1 a whole effect
// file, 2 one program stage) and, for kind 2, the stage (1 vertex, 2
// geometry, 3 pixel, 4 hull, 5 domain). The record borrows its texts.
struct VYX_DEVICES_API ShaderSource
{
    ShaderSource();
    ~ShaderSource();

    const char* Text = nullptr;
    uint64_t Length = 0;
    std::vector<const char*> EntryPoints;
    const char* EffectName = nullptr;
    int32_t Kind = 0;
    int32_t Stage = 0;
};

} // namespace Vyx::Devices
