#pragma once

#include "serialization/geometry/base/SurfaceNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Sphere nodes: after the base layers' keys,
// "Radius" and "Center".
template <class T> class VYX_GRAPHICS_API SphereNodeSerializer : public SurfaceNodeSerializer<T>
{
public:
    SphereNodeSerializer() = default;
    SphereNodeSerializer(const SphereNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new SphereNodeSerializer(); }
};

extern template class SphereNodeSerializer<float>;
extern template class SphereNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
