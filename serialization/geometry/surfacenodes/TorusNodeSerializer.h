#pragma once

#include "serialization/geometry/base/SurfaceNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Torus nodes: after the base layers' keys,
// "MajorRadius", "MinorRadius", "Center" and "AxisOfSymmetry".
template <class T> class VYX_GRAPHICS_API TorusNodeSerializer : public SurfaceNodeSerializer<T>
{
public:
    TorusNodeSerializer() = default;
    TorusNodeSerializer(const TorusNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new TorusNodeSerializer(); }
};

extern template class TorusNodeSerializer<float>;
extern template class TorusNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
