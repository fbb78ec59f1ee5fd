#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Rays: "Origin" and "Direction".
template <class T> class VYX_GRAPHICS_API RaySerializer : public CurveSerializer<T>
{
public:
    RaySerializer() = default;
    RaySerializer(const RaySerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new RaySerializer(); }
};

extern template class RaySerializer<float>;
extern template class RaySerializer<double>;

} // namespace Serialization
} // namespace Vyx
