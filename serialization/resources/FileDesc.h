#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/strings/KString.h"

namespace Vyx
{
namespace Serialization
{

// The descriptor of one file outside the scene that a scene needs: the id
// under which the scene knows it, its name as stored or extracted, and its
// path on disk. Not reference counted: whoever makes one owns it.
class VYX_GRAPHICS_API FileDesc : public Objects::IBaseInterface
{
public:
    FileDesc(const wchar* id, const wchar* path);
    FileDesc(const wchar* id, const wchar* name, const wchar* path);
    FileDesc(const FileDesc& other) = default;
    FileDesc& operator=(const FileDesc& other) = default;
    ~FileDesc() override = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    void FileID(const wchar* id) { mFileID = Objects::KString(id); }
    void FileName(const wchar* name) { mFileName = Objects::KString(name); }
    void FilePath(const wchar* path) { mFilePath = Objects::KString(path); }
    const Objects::KString& FileID() const { return mFileID; }
    const Objects::KString& FileName() const { return mFileName; }
    const Objects::KString& FilePath() const { return mFilePath; }

protected:
    Objects::KString mFileID;
    Objects::KString mFileName;
    Objects::KString mFilePath;
};

// A descriptor of a compiled effect blob.
class VYX_GRAPHICS_API EffectBlobFileDesc : public FileDesc
{
public:
    using FileDesc::FileDesc;
    EffectBlobFileDesc(const EffectBlobFileDesc& other) = default;
    EffectBlobFileDesc& operator=(const EffectBlobFileDesc& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
};

} // namespace Serialization
} // namespace Vyx
