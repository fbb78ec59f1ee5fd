#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Polylines: "IsClosed", "Count" and "PointList" (Count points).
template <class T> class VYX_GRAPHICS_API PolylineSerializer : public CurveSerializer<T>
{
public:
    PolylineSerializer() = default;
    PolylineSerializer(const PolylineSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new PolylineSerializer(); }
};

extern template class PolylineSerializer<float>;
extern template class PolylineSerializer<double>;

} // namespace Serialization
} // namespace Vyx
