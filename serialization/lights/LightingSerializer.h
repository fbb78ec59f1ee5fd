#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// A graphic scheme: its fragment instances (lights, environment instances
// and others), each linked and written by its own serializer.
class VYX_GRAPHICS_API LightingSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.lighting"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    // A new scheme without the instances a scheme is made with.
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LightingSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
