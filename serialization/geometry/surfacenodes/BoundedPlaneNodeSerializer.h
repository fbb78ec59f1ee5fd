#pragma once

#include "serialization/geometry/base/SurfaceNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Bounded-plane nodes: after the base layers' keys,
// "VAxis", "UAxis" and "Origin"; the normal follows from the axes.
template <class T> class VYX_GRAPHICS_API BoundedPlaneNodeSerializer : public SurfaceNodeSerializer<T>
{
public:
    BoundedPlaneNodeSerializer() = default;
    BoundedPlaneNodeSerializer(const BoundedPlaneNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new BoundedPlaneNodeSerializer(); }
};

extern template class BoundedPlaneNodeSerializer<float>;
extern template class BoundedPlaneNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
