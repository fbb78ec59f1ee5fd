#pragma once

#include "foundation/Export.h"
#include "platform/devices/effects/ResourceFile.h"

namespace Vyx
{
namespace Graphics
{
// A resource file found by a script fragment's scan of its commands.
class VYX_GRAPHICS_API ScriptFragmentResourceFile : public Devices::AResourceFile
{
public:
    using AResourceFile::AResourceFile;
    bool IsAvailable() const override { return true; }
};

// A string variable a script declared, seen while scanning for resources.
struct DeclareInfo
{
    Objects::UString* name = nullptr;
    Objects::UString* value = nullptr;
};
} // namespace Graphics
} // namespace Vyx
