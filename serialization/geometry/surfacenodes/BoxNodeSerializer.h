#pragma once

#include "serialization/nodes/RenderNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Box nodes: after the base layers' keys,
// "Center", "Axes" and "Length" (a box node is no surface node: it
// carries no surface-node keys).
template <class T> class VYX_GRAPHICS_API BoxNodeSerializer : public RenderNodeSerializer
{
public:
    BoxNodeSerializer() = default;
    BoxNodeSerializer(const BoxNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new BoxNodeSerializer(); }
};

extern template class BoxNodeSerializer<float>;
extern template class BoxNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
