/*
 * Moves whole binary files into and out of storage in 4096-byte blocks and checks names for files
 * placed in a folder. Each direction exists twice, once for asset parts with data streams and once
 * for the Qs storage streams. The importers open the source before they touch the target, and the
 * exporters remove the destination file when a write or close fails. All of them count a failed
 * close as a failed copy.
 */
#include <filesystem>

#include "platform/os/OS.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
namespace
{
constexpr size_t kBlock = 4096;
namespace io = Data::core::io;

// Copies a readable data stream into a writable one; 4 when a write failed.
ESerializerState Copy(io::IDataReadStream& from, io::IDataWriteStream& to)
{
    uint8_t block[kBlock];
    for (;;)
    {
        const size_t n = from.read(block, sizeof block);
        // Zero bytes is taken as the end of the input, so an empty source copies successfully. A
        // 5000-byte source takes blocks of 4096 and 904, then a read of 0.
        if (n == 0)
            return eSerializerSuccess;
        if (!to.write(block, n))
            return eSerializerFailure;
    }
}

void RemoveFile(const wchar* path)
{
    // The error_code overload is used because a failed removal must not throw out of a path that
    // is already returning a failure.
    std::error_code ignored; // a file that cannot be removed was not made
    std::filesystem::remove(std::filesystem::path(OS::Utf16ToUtf8(path)), ignored);
}
} // namespace

ESerializerState GeneralSerializer::CreateResourceFromBinaryFile(SharedPtr<IResource>& out,
                                                                 SharedPtr<IAsset> asset, const wchar* name,
                                                                 const wchar* fileName,
                                                                 const wchar* sourcePath)
{
    // Cleared first, so that every early return leaves the caller with null rather than an old
    // resource.
    out = nullptr;
    if (!asset || !name || !sourcePath)
        return eSerializerFailure;
    io::FileDataReadStream file(sourcePath, 0);
    if (!file.open())
        return eSerializerFileNotOpened;
    // An existing part of this name is replaced. This comes after the source has opened, so a bad
    // source path leaves the old part in place.
    asset->removePart(name);
    SharedPtr<IResource> part =
        asset->createPart(name, fileName ? fileName : name, u"application/octet-stream");
    if (!part)
        return eSerializerFailure;
    std::unique_ptr<io::IDataWriteStream> stream = part->writeStream();
    if (!stream || !stream->open())
        return eSerializerFailure;
    const ESerializerState copied = Copy(file, *stream);
    // Both streams are closed whatever the copy returned, and the result of closing the target is
    // kept, since the last data may only fail to be written then.
    const bool closed = stream->close();
    file.close();
    if (copied != eSerializerSuccess || !closed)
    {
        // A part that was only partly filled must not stay in the asset under a valid name.
        asset->removePart(name);
        return eSerializerFailure;
    }
    out = part;
    return eSerializerSuccess;
}

ESerializerState GeneralSerializer::CreateResourceFromBinaryFile(Qs::IBinaryStreamBase*& out,
                                                                 Qs::IStorageBase* storage,
                                                                 const wchar* streamName, const wchar*,
                                                                 const wchar* sourcePath)
{
    out = nullptr;
    if (!storage || !streamName || !sourcePath)
        return eSerializerFailure;
    io::FileDataReadStream file(sourcePath, 0);
    if (!file.open())
        return eSerializerFileNotOpened;
    Qs::IBinaryWriteStream* stream = storage->OpenBinaryWriteStream(streamName);
    if (!stream || !stream->Rewind())
        return eSerializerFailure;
    uint8_t block[kBlock];
    bool ok = true;
    // The test of ok comes before the read, so nothing more is read after a failed write, and n is
    // used only once it has been assigned.
    for (size_t n; ok && (n = file.read(block, sizeof block)) != 0;)
        ok = stream->WriteBinary(block, n);
    // CloseBinary stands on the left so that it runs even when ok is already false.
    ok = stream->CloseBinary() && ok;
    if (!ok)
        return eSerializerFailure;
    out = stream;
    return eSerializerSuccess;
}

ESerializerState GeneralSerializer::CreateBinaryFileFromResource(const wchar* destinationPath,
                                                                 IDataReadStream* stream)
{
    if (!destinationPath || !stream)
        return eSerializerFailure;
    io::FileDataWriteStream file(destinationPath, 0);
    if (!file.open())
        return eSerializerFileNotOpened;
    ESerializerState result = eSerializerSuccess;
    if (stream->open())
    {
        result = Copy(*stream, file);
        stream->close();
    }
    // Closing comes first in the condition, so the file is closed before RemoveFile; some
    // platforms refuse to delete an open file.
    if (!file.close() || result != eSerializerSuccess)
    {
        RemoveFile(destinationPath);
        return eSerializerFailure;
    }
    return eSerializerSuccess;
}

ESerializerState GeneralSerializer::CreateBinaryFileFromResource(const wchar* destinationPath,
                                                                 Qs::IBinaryReadStream* stream)
{
    if (!destinationPath)
        return eSerializerFailure;
    io::FileDataWriteStream file(destinationPath, 0);
    if (!file.open())
        return eSerializerFileNotOpened;
    bool ok = true;
    // Here a null stream is allowed and yields an empty file, unlike the overload above, which
    // refuses null.
    if (stream)
    {
        uint8_t block[kBlock];
        for (size_t n; ok && (n = stream->ReadBinary(block, sizeof block)) != 0;)
            ok = file.write(block, n);
    }
    if (!file.close() || !ok)
    {
        RemoveFile(destinationPath);
        return eSerializerFailure;
    }
    return eSerializerSuccess;
}

bool GeneralSerializer::PathInFolder(const WideString& folder, const WideString& name, WideString& path)
{
    namespace fs = std::filesystem;
    path.clear();
    if (folder.empty() || !SafeFileName(name))
        return false;
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::path(OS::Utf16ToUtf8(folder)), ec);
    if (ec)
        return false;
    // A folder ending in a separator has no filename, and its path would not equal a target's
    // parent_path. For example, "/data/" becomes "/data", which matches the parent of
    // "/data/a.bin".
    if (!base.has_filename())
        base = base.parent_path();
    // Links are resolved for the parts that exist, so a plain name that is a link to another
    // folder gets a different parent and is refused by the next test.
    const fs::path target = fs::weakly_canonical(base / OS::Utf16ToUtf8(name), ec);
    if (ec || target.parent_path() != base || target.filename() == "..")
        return false;
    path = OS::Utf8ToUtf16(target.string());
    return true;
}

} // namespace Serialization
} // namespace Vyx
