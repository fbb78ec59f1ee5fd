/*
 * Copies files into a child asset or storage of the scene and writes stored files back to disk.
 * BeginPass opens the child and EndPass lets it go, so the other steps belong between the two.
 * Saving runs from Serialize through WriteFile to WriteRecord; reading finds a part with FindPart
 * and writes it with ExtractInto, either straight or by way of ExtractFresh. Both directions rely
 * on the key from RecordKey, which names the part and the record alike.
 */
#include "serialization/resources/FileResourceSerializer.h"

#include <filesystem>
#include <memory>

#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/os/OS.h"
#include "serialization/drivers/IDataDriver.h"

namespace Vyx
{
namespace Serialization
{

FileResourceSerializer::FileResourceSerializer(const FileResourceSerializer& other)
    : Serializer(other), mChildName(other.mChildName), mAsset(other.mAsset), mStorage(other.mStorage)
{
}

void FileResourceSerializer::BeginPass(SerializationContext& ctx)
{
    Serializer::BeginPass(ctx);
    // Kept because Resource gets no context of its own and needs one to report through.
    mPass = &ctx;
    // Without a driver both mAsset and mStorage stay null; WriteFile and FindPart then report a
    // failure instead of using them.
    if (!ctx.mDriver)
        return;
    if (ctx.mDriver->KSLDriver())
        ctx.mDriver->CreateSceneGraphAssetIfReqd(mAsset, mChildName);
    else
        ctx.mDriver->CreateSceneGraphAssetIfReqd(mStorage, mChildName);
}

void FileResourceSerializer::EndPass(SerializationContext& ctx)
{
    // The asset must be finished while it is still held, before the pointer is dropped. Clearing
    // mPass as well keeps a later Resource call from using the context of a pass that has ended.
    if (mAsset)
        mAsset->finish();
    mAsset = nullptr;
    mStorage = nullptr;
    mPass = nullptr;
    Serializer::EndPass(ctx);
}

WideString FileResourceSerializer::RecordKey(const Objects::KString& id)
{
    return GeneralSerializer::UniqueName(WideString(id.TextData(), static_cast<size_t>(id.Length())));
}

WideString FileResourceSerializer::Extension(const Objects::KString& id)
{
    // Taking the file name first keeps dots in folder names out of it: "maps.old/wood.dds" gives
    // ".dds" and "maps.old/wood" gives an empty string.
    const std::filesystem::path name(OS::Utf16ToUtf8(id.TextData()));
    return OS::Utf8ToUtf16(name.filename().extension().string());
}

ESerializerState FileResourceSerializer::Refuse(SerializationContext* ctx, const char* message,
                                                const WideString& what)
{
    // Any operation other than saving is reported as an input error. Without a driver the device's
    // error report is used, as happens when Resource is called outside a pass.
    if (ctx && ctx->mDriver)
    {
        if (ctx->mDriver->OperationType() == eSerializerSave)
            ctx->mDriver->SaveError(message, mChildName + u": " + what);
        else
            ctx->mDriver->InputError(message, mChildName + u": " + what);
    }
    else
        Devices::Sys::Error(OS::Utf8ToUtf16(message).c_str(), (mChildName + u": " + what).c_str());
    return eSerializerFailure;
}

FileDesc* FileResourceSerializer::Descriptor(Objects::IBaseInterface* object)
{
    // The cast from void* holds because GetInterface returns the pointer as the very type whose id
    // was asked for.
    return object ? static_cast<FileDesc*>(object->GetInterface(FileDesc::InterfaceID())) : nullptr;
}

ESerializerState FileResourceSerializer::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    FileDesc* desc = Descriptor(object);
    if (!desc)
        return eSerializerFailure;
    SharedPtr<IContainer> record;
    const ESerializerState written = WriteFile(*desc, parent, ctx, record);
    // A second descriptor with the same id counts as saved: the caller sees success, and the
    // record written first keeps its values.
    if (written != eSerializerSuccess)
        return written == eSerializerAlreadyDone ? eSerializerSuccess : written;
    WriteRecord(*desc, record.get(), ctx);
    return eSerializerSuccess;
}

ESerializerState FileResourceSerializer::WriteFile(FileDesc& desc, SharedPtr<IContainer>& parent,
                                                   SerializationContext& ctx, SharedPtr<IContainer>& record)
{
    record = nullptr;
    const WideString key = RecordKey(desc.FileID());
    if (key.empty())
        return Refuse(&ctx, "A file without an id cannot be saved.", desc.FilePath().TextData());
    if (parent && parent->find(key))
        return eSerializerAlreadyDone;
    // Starts as a failure so that a pass without an asset or storage ends in the "cannot be
    // stored" report below.
    ESerializerState copied = eSerializerFailure;
    if (ctx.mDriver && ctx.mDriver->KSLDriver())
    {
        SharedPtr<IResource> part;
        if (mAsset)
            copied = GeneralSerializer::CreateResourceFromBinaryFile(part, mAsset, key.c_str(), key.c_str(),
                                                                     desc.FilePath().TextData());
    }
    else
    {
        Qs::IBinaryStreamBase* stream = nullptr;
        if (mStorage)
            copied = GeneralSerializer::CreateResourceFromBinaryFile(stream, mStorage, key.c_str(),
                                                                     key.c_str(), desc.FilePath().TextData());
    }
    // An unreadable source is told apart from a failed store, so the message can name the path on
    // disk here and the key in the other case.
    if (copied == eSerializerFileNotOpened)
        return Refuse(&ctx, "A file named for the scene cannot be read; it is not saved.",
                      desc.FilePath().TextData());
    if (copied != eSerializerSuccess)
        return Refuse(&ctx, "A file cannot be stored in the scene.", key);
    if (parent)
    {
        record = parent->create(IContainer::eNODE, key, ctx.mSchema);
        if (!record)
        {
            // The part was copied before its record was made, so it is taken out again; otherwise
            // the asset would keep a part that no record names.
            if (mAsset)
                mAsset->removePart(key);
            return Refuse(&ctx, "The record of a file cannot be made.", key);
        }
    }
    GeneralSerializer::WriteInterfaceID(&desc, record.get(), ctx);
    return eSerializerSuccess;
}

// Works on request during a pass, using the context BeginPass kept. The descriptor's path changes
// only after the file has been written, so a failure leaves the old path in place.
ESerializerState FileResourceSerializer::Resource(FileDesc* descriptor)
{
    if (!descriptor)
        return eSerializerFailure;
    SharedPtr<IResource> part = FindPart(RecordKey(descriptor->FileID()), mPass);
    if (!part)
        return eSerializerFailure;
    WideString path;
    if (ExtractFresh(*part, Extension(descriptor->FileID()), path, mPass) != eSerializerSuccess)
        return eSerializerFailure;
    descriptor->FilePath(path.c_str());
    return eSerializerSuccess;
}

SharedPtr<FileResourceSerializer::IResource> FileResourceSerializer::FindPart(const WideString& key,
                                                                              SerializationContext* ctx)
{
    SharedPtr<IResource> part = mAsset ? mAsset->findPart(key) : nullptr;
    if (!part)
        Refuse(ctx,
               mAsset ? "No stored file has the record's name."
                      : "Files are read back from scene packages only.",
               key);
    return part;
}

WideString FileResourceSerializer::PreparedFolder(const wchar* sub, SerializationContext* ctx)
{
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    // The handler hands over a string that this method must free, hence the unique_ptr.
    std::unique_ptr<Objects::KString> base(files ? files->ExtractionFolder() : nullptr);
    if (!base)
    {
        Refuse(ctx, "The device library has no folder for extracted files.", sub);
        return {};
    }
    // The two are joined as they stand, so the handler's folder has to end in a separator:
    // "/tmp/vyx/" and "Texture/" give "/tmp/vyx/Texture/".
    const WideString folder = WideString(base->TextData()) + sub;
    if (!files->PrepareFolder(folder.c_str()))
    {
        Refuse(ctx, "The folder for extracted files cannot be made.", folder);
        return {};
    }
    return folder;
}

ESerializerState FileResourceSerializer::ExtractInto(const IResource& part, const WideString& folder,
                                                     const WideString& name, WideString& path,
                                                     SerializationContext* ctx)
{
    WideString target;
    // The name can come from the scene's own data, so it is checked before anything is opened for
    // writing. `path` is set only on success.
    if (!GeneralSerializer::PathInFolder(folder, name, target))
        return Refuse(ctx, "A stored file name is not a plain file name; the file is not written.", name);
    std::unique_ptr<Data::core::io::IDataReadStream> bytes = part.readStream(-1);
    if (GeneralSerializer::CreateBinaryFileFromResource(target.c_str(), bytes.get()) != eSerializerSuccess)
        return Refuse(ctx, "A stored file cannot be written out.", target);
    path = target;
    return eSerializerSuccess;
}

ESerializerState FileResourceSerializer::ExtractFresh(const IResource& part, const WideString& extension,
                                                      WideString& path, SerializationContext* ctx)
{
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    std::unique_ptr<Objects::KString> fresh(files ? files->FreshFileName() : nullptr);
    if (!fresh)
        return Refuse(ctx, "The device library cannot make a new file name.", part.name());
    // The reserved path is split so that the extension can be added to its name: "/tmp/vyx/a1"
    // with ".dds" is written as "/tmp/vyx/a1.dds" in the same folder.
    const std::filesystem::path reserved(OS::Utf16ToUtf8(fresh->TextData()));
    const WideString name = OS::Utf8ToUtf16(reserved.filename().string()) + extension;
    const WideString folder = OS::Utf8ToUtf16(reserved.parent_path().string());
    ESerializerState result = ExtractInto(part, folder, name, path, ctx);
    // With an empty extension the reserved file is itself the target and must stay. Otherwise it
    // is removed whether or not the extraction succeeded, and a failed removal does not change the
    // result.
    if (!extension.empty())
    {
        // The reserved name without the extension is not used.
        std::error_code ignored;
        std::filesystem::remove(reserved, ignored);
    }
    return result;
}

} // namespace Serialization
} // namespace Vyx
