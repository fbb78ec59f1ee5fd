#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/strings/KString.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{

// Finds files for the library: a path and a set of flags (5 effects, 33 images,
// 3 plain files and packages) give a new KString with the resolved path, or null.
// The caller deletes the result.
class VYX_DEVICES_API IFileHandler
{
public:
    virtual ~IFileHandler() = default;
    virtual Vyx::Objects::KString* Find(const Vyx::Objects::KString& path, unsigned flags) = 0;
    virtual bool ContainsSearchPath(const wchar* folder) = 0;
    virtual void AddSearchPath(const wchar* folder) = 0;
};

} // namespace Vyx::Devices
