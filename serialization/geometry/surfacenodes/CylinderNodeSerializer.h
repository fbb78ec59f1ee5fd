#pragma once

#include "serialization/geometry/base/SurfaceNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Cylinder nodes: after the base layers' keys,
// "Radius", "BottomCenter", "HeightDir" and "Height".
template <class T> class VYX_GRAPHICS_API CylinderNodeSerializer : public SurfaceNodeSerializer<T>
{
public:
    CylinderNodeSerializer() = default;
    CylinderNodeSerializer(const CylinderNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new CylinderNodeSerializer(); }
};

extern template class CylinderNodeSerializer<float>;
extern template class CylinderNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
