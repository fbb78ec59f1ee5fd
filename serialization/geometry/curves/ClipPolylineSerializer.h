#pragma once

#include "serialization/geometry/curves/PolylineSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Clipping polylines: the polyline keys, then "Bound" (six doubles) and
// "Invert".
template <class T> class VYX_GRAPHICS_API ClipPolylineSerializer : public PolylineSerializer<T>
{
public:
    ClipPolylineSerializer() = default;
    ClipPolylineSerializer(const ClipPolylineSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ClipPolylineSerializer(); }
};

extern template class ClipPolylineSerializer<float>;
extern template class ClipPolylineSerializer<double>;

} // namespace Serialization
} // namespace Vyx
