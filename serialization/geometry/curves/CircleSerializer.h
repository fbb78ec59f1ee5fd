#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Circles: "value", seven doubles in both precisions (radius, centre,
// normal).
template <class T> class VYX_GRAPHICS_API CircleSerializer : public CurveSerializer<T>
{
public:
    CircleSerializer() = default;
    CircleSerializer(const CircleSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new CircleSerializer(); }
};

extern template class CircleSerializer<float>;
extern template class CircleSerializer<double>;

} // namespace Serialization
} // namespace Vyx
