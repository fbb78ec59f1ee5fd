#pragma once

#include "serialization/fragments/AFragmentInstanceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Environment instances: on or off, whether they are physical lights, and
// the frame of the world they light. Loading is all or nothing.
class VYX_GRAPHICS_API EnvironmentInstanceSerializer : public AFragmentInstanceSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new EnvironmentInstanceSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
