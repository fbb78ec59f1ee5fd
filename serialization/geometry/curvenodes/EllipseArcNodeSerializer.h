#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Elliptical-arc nodes: after the base layers' keys,
// "Center", "MinorRadius", "MajorRadius", "MinorAxis", "MajorAxis",
// "StartAngle" and "EndAngle".
template <class T> class VYX_GRAPHICS_API EllipseArcNodeSerializer : public ALineNodeSerializer<T>
{
public:
    EllipseArcNodeSerializer() = default;
    EllipseArcNodeSerializer(const EllipseArcNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new EllipseArcNodeSerializer(); }
};

extern template class EllipseArcNodeSerializer<float>;
extern template class EllipseArcNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
