#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Ray nodes: after the base layers' keys,
// "Origin" and "Direction".
template <class T> class VYX_GRAPHICS_API RayNodeSerializer : public ALineNodeSerializer<T>
{
public:
    RayNodeSerializer() = default;
    RayNodeSerializer(const RayNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new RayNodeSerializer(); }
};

extern template class RayNodeSerializer<float>;
extern template class RayNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
