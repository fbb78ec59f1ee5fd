#pragma once

#include "serialization/geometry/base/SurfaceNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Plane nodes: after the base layers' keys,
// "Plane", the four coefficients.
template <class T> class VYX_GRAPHICS_API PlaneNodeSerializer : public SurfaceNodeSerializer<T>
{
public:
    PlaneNodeSerializer() = default;
    PlaneNodeSerializer(const PlaneNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new PlaneNodeSerializer(); }
};

extern template class PlaneNodeSerializer<float>;
extern template class PlaneNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
