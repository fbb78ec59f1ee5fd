#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Infinite-line nodes: after the base layers' keys,
// "Point" and "Direction".
template <class T> class VYX_GRAPHICS_API XLineNodeSerializer : public ALineNodeSerializer<T>
{
public:
    XLineNodeSerializer() = default;
    XLineNodeSerializer(const XLineNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new XLineNodeSerializer(); }
};

extern template class XLineNodeSerializer<float>;
extern template class XLineNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
