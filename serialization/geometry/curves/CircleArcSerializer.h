#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Circular arcs: "value", twelve doubles in both precisions (radius,
// centre, normal, the arc's two angles, start point).
template <class T> class VYX_GRAPHICS_API CircleArcSerializer : public CurveSerializer<T>
{
public:
    CircleArcSerializer() = default;
    CircleArcSerializer(const CircleArcSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new CircleArcSerializer(); }
};

extern template class CircleArcSerializer<float>;
extern template class CircleArcSerializer<double>;

} // namespace Serialization
} // namespace Vyx
