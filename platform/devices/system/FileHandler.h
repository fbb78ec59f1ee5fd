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
    // Flag bits of Find.
    static constexpr unsigned kFindEffect = 4;
    // With kFindEffect: only inside the effect folders. An absolute path, a
    // drive letter or a path that climbs above the folder finds nothing; the
    // path is not tried as it is given.
    static constexpr unsigned kFindInsideEffectFolders = 64;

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

    // The path of the default fragment library, as a new KString the caller
    // deletes: the one set, else "VyxFragmentsLibrary.vyxf" of the first
    // folder that holds one (the data folder, the search paths, the build
    // tree's data folder), else the data folder's; null when none is known.
    // Setting null goes back to the search.
    virtual Vyx::Objects::KString* DefaultFragmentLibraryPath() = 0;
    virtual void DefaultFragmentLibraryPath(const wchar* path) = 0;
    // The folder into which compiled effect blobs are placed, as a new
    // KString ending in "/" that the caller deletes: the one set, else
    // "EffectBlobCache/" of the extraction folder.
    virtual Vyx::Objects::KString* EffectBlobFolder() = 0;
    virtual void EffectBlobFolder(const wchar* folder) = 0;
    // Makes sure the blob folder exists and takes files; false otherwise.
    virtual bool CheckEffectBlobFolder(const wchar* folder) = 0;
    // Places the file at `from` at the path `to`, replacing a file there;
    // the file at `from` is gone afterwards unless both name one file.
    // False, and nothing changed at `to`, when it could not be placed.
    virtual bool PlaceFile(const wchar* from, const wchar* to) = 0;
};

} // namespace Vyx::Devices
