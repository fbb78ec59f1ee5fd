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

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    // Writes the record's file into "Texture/" under its stored name (a new
    // name when it has none); no object is made.
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Serializer* Clone() override { return new ImageFileSerializer(); }

    // Writes the stored file of the descriptor's id into a new file with the
    // id's extension and sets the descriptor's path to it.
    ESerializerState Resource(FileDesc* descriptor);
};

} // namespace Serialization
} // namespace Vyx
