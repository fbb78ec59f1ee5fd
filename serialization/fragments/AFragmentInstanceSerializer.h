#pragma once

#include "serialization/fragments/AFragmentInstanceBaseSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Device fragment instances with the parameter that receives them
// ("TargetParamname"); the lighting data store.
class VYX_GRAPHICS_API AFragmentInstanceSerializer : public AFragmentInstanceBaseSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.lighting"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
};

} // namespace Serialization
} // namespace Vyx
