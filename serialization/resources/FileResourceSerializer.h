#pragma once

#include "platform/objects/model/ClassIdentity.h"
#include "serialization/core/Serializer.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/resources/FileDesc.h"

namespace Qs
{
class IStorageBase;
}

namespace Vyx
{
namespace Serialization
{

// The common work of the serializers that copy files named by descriptors
// into a child asset of the scene (or a child storage on a host stream) and
// write them out again into the device file handler's extraction folder.
// Records are keyed by the descriptor's id made injective (two ids never
// share a key) and safe as part, stream and file names.
class VYX_GRAPHICS_API FileResourceSerializer : public Serializer
{
public:
    using IResource = GeneralSerializer::IResource;
    using IAsset = GeneralSerializer::IAsset;

    void BeginPass(SerializationContext& ctx) override;
    void EndPass(SerializationContext& ctx) override;

    using Serializer::Serialize;
    // Copies the file of the descriptor the object answers under its key and
    // writes its record (WriteRecord); a file of a key written before is not
    // copied again. The base Serialize is not used: a file record has no
    // resource key.
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;

    // Writes the stored file of the descriptor's id into a new file with the
    // id's extension and sets the descriptor's path to it.
    ESerializerState Resource(FileDesc* descriptor);

    // The key of the record, part and stream of a file of that id; empty for
    // an empty id.
    static WideString RecordKey(const Objects::KString& id);

protected:
    explicit FileResourceSerializer(const wchar* childName) : mChildName(childName) {}
    FileResourceSerializer(const FileResourceSerializer& other);
    ~FileResourceSerializer() override = default;

    // The descriptor the object answers, or null: a FileDesc unless a
    // subclass asks for a kind of its own.
    virtual FileDesc* Descriptor(Objects::IBaseInterface* object);
    // The values of a new record after its class id (`record` is null on a
    // host stream); nothing unless a subclass writes some.
    virtual void WriteRecord(FileDesc&, IContainer*, SerializationContext&) {}

    // Copies the descriptor's file under its key and writes its record's
    // class id: 0 with `record` the new record (null on a host stream), 2
    // when a record of that key exists (nothing is copied), 4 when the file
    // cannot be read or stored (reported; nothing is left of it).
    ESerializerState WriteFile(FileDesc& desc, SharedPtr<IContainer>& parent, SerializationContext& ctx,
                               SharedPtr<IContainer>& record);
    // The part stored under the key; null, reported, when there is none or
    // the pass has no asset (host streams).
    SharedPtr<IResource> FindPart(const WideString& key, SerializationContext* ctx);
    // The extraction folder followed by `sub` (empty or ending in "/"),
    // prepared; empty, reported, when it cannot be made.
    WideString PreparedFolder(const wchar* sub, SerializationContext* ctx);
    // Writes the part into the file `name` directly inside `folder`: 0 with
    // `path` set; 4, reported, for a name that is not a safe file name or
    // leads out of the folder, or a file that cannot be written.
    ESerializerState ExtractInto(const IResource& part, const WideString& folder, const WideString& name,
                                 WideString& path, SerializationContext* ctx);
    // Writes the part into a new file of the extraction folder whose name
    // ends with the extension (a dot and letters, or empty).
    ESerializerState ExtractFresh(const IResource& part, const WideString& extension, WideString& path,
                                  SerializationContext* ctx);
    // Reports bad input of the current pass (or through the device's error
    // report outside of one); answers 4.
    ESerializerState Refuse(SerializationContext* ctx, const char* message, const WideString& what);
    // The extension of the id's file name, dot included, or empty.
    static WideString Extension(const Objects::KString& id);

    WideString mChildName;
    SharedPtr<IAsset> mAsset;
    Qs::IStorageBase* mStorage = nullptr;
    // The context of the pass begun last, for files extracted on request.
    SerializationContext* mPass = nullptr;
};

} // namespace Serialization
} // namespace Vyx
