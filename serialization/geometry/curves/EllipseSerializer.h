#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Ellipses: "Center", "MinorRadius", "MajorRadius", "MinorAxis" and
// "MajorAxis".
template <class T> class VYX_GRAPHICS_API EllipseSerializer : public CurveSerializer<T>
{
public:
    EllipseSerializer() = default;
    EllipseSerializer(const EllipseSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new EllipseSerializer(); }
};

extern template class EllipseSerializer<float>;
extern template class EllipseSerializer<double>;

} // namespace Serialization
} // namespace Vyx
