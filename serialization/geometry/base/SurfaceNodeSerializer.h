#pragma once

#include "serialization/nodes/RenderNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// The base of the surface-node serializers: after the render-node keys it
// writes the surface model's "SamplingU", "SamplingV", "IntervalU" and
// "IntervalV" and links the node's effect instance ("EffectInstance") and
// surface style ("SurfaceStyle"). It makes no node of its own.
template <class T> class VYX_GRAPHICS_API SurfaceNodeSerializer : public RenderNodeSerializer
{
public:
    SurfaceNodeSerializer() = default;
    SurfaceNodeSerializer(const SurfaceNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Serializer* Clone() override { return new SurfaceNodeSerializer(); }
};

extern template class SurfaceNodeSerializer<float>;
extern template class SurfaceNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
