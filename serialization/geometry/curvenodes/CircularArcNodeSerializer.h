#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Circular-arc nodes: after the base layers' keys,
// "arc", twelve doubles in both precisions (radius, centre, normal, the
// two angles, start point).
template <class T> class VYX_GRAPHICS_API CircularArcNodeSerializer : public ALineNodeSerializer<T>
{
public:
    CircularArcNodeSerializer() = default;
    CircularArcNodeSerializer(const CircularArcNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new CircularArcNodeSerializer(); }
};

extern template class CircularArcNodeSerializer<float>;
extern template class CircularArcNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
