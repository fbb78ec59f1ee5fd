#pragma once

#include "serialization/geometry/base/SurfaceNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Cone nodes: after the base layers' keys,
// "Radius", "BottomCenter", "HeightDir" and "Height".
template <class T> class VYX_GRAPHICS_API ConeNodeSerializer : public SurfaceNodeSerializer<T>
{
public:
    ConeNodeSerializer() = default;
    ConeNodeSerializer(const ConeNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ConeNodeSerializer(); }
};

extern template class ConeNodeSerializer<float>;
extern template class ConeNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
