#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Ellipse nodes: after the base layers' keys,
// "Center", "MajorRadius", "MinorRadius", "MajorAxis" and "MinorAxis".
template <class T> class VYX_GRAPHICS_API EllipseNodeSerializer : public ALineNodeSerializer<T>
{
public:
    EllipseNodeSerializer() = default;
    EllipseNodeSerializer(const EllipseNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new EllipseNodeSerializer(); }
};

extern template class EllipseNodeSerializer<float>;
extern template class EllipseNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
