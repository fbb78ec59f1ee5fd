#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Elliptical arcs: the ellipse keys, then "StartAngle" and "EndAngle".
template <class T> class VYX_GRAPHICS_API EllipseArcSerializer : public CurveSerializer<T>
{
public:
    EllipseArcSerializer() = default;
    EllipseArcSerializer(const EllipseArcSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new EllipseArcSerializer(); }
};

extern template class EllipseArcSerializer<float>;
extern template class EllipseArcSerializer<double>;

} // namespace Serialization
} // namespace Vyx
