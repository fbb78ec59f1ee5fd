#pragma once

#include "serialization/geometry/base/SurfaceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Infinite planes: the surface keys, then "Plane" (four coefficients).
template <class T> class VYX_GRAPHICS_API XPlaneSerializer : public SurfaceSerializer<T>
{
public:
    XPlaneSerializer() = default;
    XPlaneSerializer(const XPlaneSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new XPlaneSerializer(); }
};

extern template class XPlaneSerializer<float>;
extern template class XPlaneSerializer<double>;

} // namespace Serialization
} // namespace Vyx
