#pragma once

#include "serialization/lights/EnvironmentInstanceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Lights: the shadower, the type, and each property's value with the name
// of the light parameter bound to it. Loading applies the properties only
// when every value is there.
class VYX_GRAPHICS_API LightInstanceSerializer : public EnvironmentInstanceSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    // Longest bound-parameter name that is read, in UTF-16 units.
    static constexpr size_t kMaxParameterName = 1023;

    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LightInstanceSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
