#pragma once

#include "serialization/geometry/base/SurfaceNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Disk nodes: after the base layers' keys,
// "Radius", "Center" and "Normal".
template <class T> class VYX_GRAPHICS_API DiskNodeSerializer : public SurfaceNodeSerializer<T>
{
public:
    DiskNodeSerializer() = default;
    DiskNodeSerializer(const DiskNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new DiskNodeSerializer(); }
};

extern template class DiskNodeSerializer<float>;
extern template class DiskNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
