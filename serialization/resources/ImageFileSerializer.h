#pragma once

#include "serialization/resources/FileResourceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Image files that fragments use: copied into the scene's "ImageFiles"
// asset with a record holding the file's name ("Name"), and written back
// into the "Texture/" folder of the extraction folder under that name.
class VYX_GRAPHICS_API ImageFileSerializer : public FileResourceSerializer
{
public:
    ImageFileSerializer() : FileResourceSerializer(u"ImageFiles") {}
    ImageFileSerializer(const ImageFileSerializer& other) = default;

    VYX_CLASS_IDENTITY(ImageFileSerializer, u"ImageFileSerializer", Serializer)

    // Writes the record's file into "Texture/" under its stored name (a new
    // name when it has none); no object is made.
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Serializer* Clone() override { return new ImageFileSerializer(); }

protected:
    // The record's "Name": the file's name.
    void WriteRecord(FileDesc& desc, IContainer* record, SerializationContext& ctx) override;
};

} // namespace Serialization
} // namespace Vyx
