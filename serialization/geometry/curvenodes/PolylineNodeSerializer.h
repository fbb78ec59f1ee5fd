#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Polyline nodes: after the base layers' keys,
// "IsClosed", "Count" and "PointList".
template <class T> class VYX_GRAPHICS_API PolylineNodeSerializer : public ALineNodeSerializer<T>
{
public:
    PolylineNodeSerializer() = default;
    PolylineNodeSerializer(const PolylineNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new PolylineNodeSerializer(); }
};

extern template class PolylineNodeSerializer<float>;
extern template class PolylineNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
