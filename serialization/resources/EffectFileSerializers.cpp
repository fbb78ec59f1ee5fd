#include "serialization/resources/EffectFileSerializers.h"

#include "serialization/drivers/IDataDriver.h"

namespace Vyx
{
namespace Serialization
{
namespace
{
constexpr const wchar* kBlobFolder = u"EffectBlobs/";
constexpr const wchar* kBlobExtension = u".vyxo";
} // namespace

// --- effect files ---------------------------------------------------------

Objects::UString* EffectFileSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"effect_file");
    return id;
}

void EffectFileSerializer::WriteRecord(FileDesc& desc, IContainer* record, SerializationContext& ctx)
{
    GeneralSerializer::SetProperty(record, u"ID", desc.FileID().TextData(), ctx);
}

ESerializerState EffectFileSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    if (!container)
        return Refuse(&ctx, "Files are read back from scene packages only.", u"");
    SharedPtr<IResource> part = FindPart(container->name(), &ctx);
    if (!part)
        return eSerializerFailure;
    WideString id;
    if (GeneralSerializer::GetProperty(container.get(), u"ID", id, ctx) != eSerializerSuccess)
        return Refuse(&ctx, "An effect file's record has no id.", container->name());
    if (id.size() > kMaxFileID)
        return Refuse(&ctx, "An effect file's id is longer than any this library reads.", container->name());
    WideString path;
    if (ExtractFresh(*part, u"", path, &ctx) != eSerializerSuccess)
        return eSerializerFailure;
    ctx.mObject = new FileDesc(id.c_str(), path.c_str());
    return eSerializerSuccess;
}

// --- effect blobs ---------------------------------------------------------

Objects::UString* EffectBlobSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"EffectBlobs");
    return id;
}

FileDesc* EffectBlobSerializer::Descriptor(Objects::IBaseInterface* object)
{
    return object ? static_cast<EffectBlobFileDesc*>(object->GetInterface(EffectBlobFileDesc::InterfaceID()))
                  : nullptr;
}

ESerializerState EffectBlobSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    if (!container)
        return Refuse(&ctx, "Files are read back from scene packages only.", u"");
    const WideString id = container->name();
    SharedPtr<IResource> part = FindPart(id, &ctx);
    if (!part)
        return eSerializerFailure;
    const WideString folder = PreparedFolder(kBlobFolder, &ctx);
    if (folder.empty())
        return eSerializerFailure;
    const WideString name = id + kBlobExtension;
    WideString path;
    if (ExtractInto(*part, folder, name, path, &ctx) != eSerializerSuccess)
        return eSerializerFailure;
    ctx.mObject = new EffectBlobFileDesc(id.c_str(), name.c_str(), path.c_str());
    return eSerializerSuccess;
}

ESerializerState EffectBlobSerializer::Resource(EffectBlobFileDesc* descriptor)
{
    if (!descriptor)
        return eSerializerFailure;
    SharedPtr<IResource> part = FindPart(RecordKey(descriptor->FileID()), mPass);
    if (!part)
        return eSerializerFailure;
    const WideString folder = PreparedFolder(kBlobFolder, mPass);
    if (folder.empty())
        return eSerializerFailure;
    WideString path;
    if (ExtractInto(*part, folder, WideString(descriptor->FileID().TextData()) + kBlobExtension, path,
                    mPass) != eSerializerSuccess)
        return eSerializerFailure;
    descriptor->FilePath(path.c_str());
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
