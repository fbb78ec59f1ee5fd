#pragma once

#include "serialization/geometry/base/SurfaceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Bounded planes: "VAxis", "UAxis" and "Origin".
template <class T> class VYX_GRAPHICS_API BoundedPlaneSerializer : public SurfaceSerializer<T>
{
public:
    BoundedPlaneSerializer() = default;
    BoundedPlaneSerializer(const BoundedPlaneSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new BoundedPlaneSerializer(); }
};

extern template class BoundedPlaneSerializer<float>;
extern template class BoundedPlaneSerializer<double>;

} // namespace Serialization
} // namespace Vyx
