#pragma once

#include "serialization/nodes/RenderNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// The base of the curve-node serializers: after the render-node keys it
// writes the curve model's "Sampling" and "Interval" and links the node's
// effect instance under "EffectInstance". It makes no node of its own, so
// a record stored under its key does not load.
template <class T> class VYX_GRAPHICS_API ALineNodeSerializer : public RenderNodeSerializer
{
public:
    ALineNodeSerializer() = default;
    ALineNodeSerializer(const ALineNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Serializer* Clone() override { return new ALineNodeSerializer(); }
};

extern template class ALineNodeSerializer<float>;
extern template class ALineNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
