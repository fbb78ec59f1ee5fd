#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// Texture instances: array index, shader type, texture transform, and links
// to the texture and the sampler state.
class VYX_GRAPHICS_API TextureInstanceSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.TextureInstance"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new TextureInstanceSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
