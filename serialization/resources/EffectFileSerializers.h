#pragma once

#include "serialization/resources/FileResourceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Effect source files: copied into the scene's "EffectFiles" asset with a
// record holding the descriptor's id ("ID"), and written back into new files
// of the extraction folder. The host hands descriptors to it through the
// driver's serializer cache.
class VYX_GRAPHICS_API EffectFileSerializer : public FileResourceSerializer
{
public:
    // Longest stored id that is read, in UTF-16 units.
    static constexpr size_t kMaxFileID = 135;

    EffectFileSerializer() : FileResourceSerializer(u"EffectFiles") {}
    EffectFileSerializer(const EffectFileSerializer& other) = default;

    VYX_CLASS_IDENTITY(EffectFileSerializer, u"EffectFileSerializer", Serializer)

    // Leaves a new FileDesc (the stored id, the new file's path) as the
    // context's object; the caller owns it.
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Serializer* Clone() override { return new EffectFileSerializer(); }

protected:
    // The record's "ID": the descriptor's id.
    void WriteRecord(FileDesc& desc, IContainer* record, SerializationContext& ctx) override;
};

// Compiled effect blobs: copied into the scene's "EffectBlobs" asset and
// written back as "<id>.vyxo" into the "EffectBlobs/" folder of the
// extraction folder.
class VYX_GRAPHICS_API EffectBlobSerializer : public FileResourceSerializer
{
public:
    EffectBlobSerializer() : FileResourceSerializer(u"EffectBlobs") {}
    EffectBlobSerializer(const EffectBlobSerializer& other) = default;

    VYX_CLASS_IDENTITY(EffectBlobSerializer, u"EffectBlobSerializer", Serializer)

    // Leaves a new EffectBlobFileDesc (the record's key as id, "<key>.vyxo"
    // as name, the written file's path) as the context's object; the caller
    // owns it.
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Serializer* Clone() override { return new EffectBlobSerializer(); }

    // Writes the stored blob of the descriptor's id into "<id>.vyxo" of the
    // blob folder and sets the descriptor's path to it.
    ESerializerState Resource(EffectBlobFileDesc* descriptor);

protected:
    // Blobs are named by EffectBlobFileDesc descriptors.
    FileDesc* Descriptor(Objects::IBaseInterface* object) override;
};

} // namespace Serialization
} // namespace Vyx
