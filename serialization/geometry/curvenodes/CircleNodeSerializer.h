/*
 * Declares the serializer that adds a circle's values to what the line-node base stores.
 * NewResourceInstance supplies the node and its circle, and DeSerialize then fills that circle in
 * place.
 */
#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Circle nodes: after the base layers' keys,
// "circle", seven doubles in both precisions (radius, centre, normal).
template <class T> class VYX_GRAPHICS_API CircleNodeSerializer : public ALineNodeSerializer<T>
{
public:
    CircleNodeSerializer() = default;
    CircleNodeSerializer(const CircleNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    // Gives a newly constructed serializer and copies nothing from this one, so a member added
    // later would start from its default in the clone.
    Serializer* Clone() override { return new CircleNodeSerializer(); }
};

extern template class CircleNodeSerializer<float>;
extern template class CircleNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
