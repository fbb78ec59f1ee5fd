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

    // The folder into which resources taken out of packages are written, as a
    // new KString ending in "/" that the caller deletes; a folder of its own
    // under the system's temporary folder until one is set.
    virtual Vyx::Objects::KString* ExtractionFolder() = 0;
    virtual void ExtractionFolder(const wchar* folder) = 0;
    // The full path of a new, empty file of a name no other file has, in the
    // extraction folder, as a new KString the caller deletes; null when no
    // file could be made.
    virtual Vyx::Objects::KString* FreshFileName() = 0;
    // Makes the folder and its parents; false when it does not exist afterwards.
    virtual bool PrepareFolder(const wchar* folder) = 0;
};

} // namespace Vyx::Devices
