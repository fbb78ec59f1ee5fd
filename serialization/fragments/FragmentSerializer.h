#pragma once

#include "serialization/core/Serializer.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Qs
{
class IStorageBase;
}

namespace Vyx
{
namespace Devices
{
class AFragment;
} // namespace Devices
namespace Serialization
{

// Device fragments (usually script fragments) in a scene package with what
// their text refers to: the fragment's XML, its effect files, the headers
// those include and the images they name. Loading writes effect files and
// headers into the "Shader/" folder of the file handler's extraction folder
// (images go to "Texture/" through the image-file serializer) and registers
// the fragment as a class-factory prototype of its internal name, unless a
// prototype of that name is registered already: package input never
// replaces what the process holds. Scene packages only: host streams are
// refused both ways.
class VYX_GRAPHICS_API FragmentSerializer : public Serializer
{
public:
    using IAsset = GeneralSerializer::IAsset;

    // The token that stands for "." in stored header names.
    static const wchar* HeaderDotToken() { return u"_95784gbhyz30162df_"; }
    // Longest line of an effect file that is scanned, in characters.
    static constexpr size_t kMaxLine = 1023;

    FragmentSerializer() = default;
    FragmentSerializer(const FragmentSerializer& other) = default;

    void BeginPass(SerializationContext& ctx) override;
    void EndPass(SerializationContext& ctx) override;
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.fragment"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    // A new script fragment of creation type 1.
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new FragmentSerializer(); }

protected:
    // What a subclass writes on a host stream between a fragment's header
    // and its XML, and reads back before the fragment is made (a graph's
    // fragments, which its XML names).
    virtual ESerializerState SerializeStreamParts(Devices::AFragment*, SerializationContext&)
    {
        return eSerializerSuccess;
    }
    virtual ESerializerState DeSerializeStreamParts(SerializationContext&) { return eSerializerSuccess; }

    // One effect file's includes and image names; the counter numbers the
    // headers and images of the file together.
    ESerializerState ParseShaderFile(const WideString& folder, const WideString& path,
                                     SharedPtr<IContainer>& fileContainer, SharedPtr<IAsset>& effects,
                                     SharedPtr<IAsset>& images, SerializationContext& ctx);
    ESerializerState ParseLine(const WideString& folder, const WideString& path,
                               SharedPtr<IContainer>& fileContainer, SharedPtr<IAsset>& effects,
                               SharedPtr<IAsset>& images, const WideString& line, int& counter,
                               bool skipIncludes, SerializationContext& ctx);
    ESerializerState SearchHeadFile(const WideString& folder, const WideString& path,
                                    SharedPtr<IContainer>& fileContainer, SharedPtr<IAsset>& effects,
                                    const WideString& line, int& counter, size_t position,
                                    SerializationContext& ctx);
    ESerializerState SearchImageFile(const WideString& folder, const WideString& path,
                                     SharedPtr<IContainer>& fileContainer, SharedPtr<IAsset>& images,
                                     const WideString& line, int& counter, size_t position,
                                     SerializationContext& ctx);

    // Writes an image file through the image-file serializer (a record of
    // its own store, keyed by the file's path); its key, for the stored
    // fragment to name.
    ESerializerState SerializeImage(const WideString& located, const WideString& name, WideString& key,
                                    SerializationContext& ctx);
    // Loads the image record of that key from the image-file store.
    ESerializerState DeSerializeImage(const WideString& key, SerializationContext& ctx);
    // Writes the effect files and headers of one stored effect file into
    // the shader folder.
    ESerializerState ExtractEffectFile(SharedPtr<IContainer>& fileContainer, SharedPtr<IAsset>& effects,
                                       const WideString& shaderFolder, SerializationContext& ctx);
    // The prototype of that name, cloned, held and made current; 4 when no
    // clone can be made.
    ESerializerState CloneRegistered(Objects::UString* name, SerializationContext& ctx);

    // The host-stream forms of Serialize and DeSerialize.
    ESerializerState SerializeToStream(Devices::AFragment* fragment, const WideString& name,
                                       SerializationContext& ctx);
    ESerializerState DeSerializeFromStream(SerializationContext& ctx);

    SharedPtr<IAsset> mFragments;
    Qs::IStorageBase* mFragmentStorage = nullptr;
};

} // namespace Serialization
} // namespace Vyx
