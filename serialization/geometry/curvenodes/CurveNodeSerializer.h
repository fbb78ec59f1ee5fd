#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Curve nodes: after the base layers' keys,
// the link "CurveList" to the node's list of curves.
template <class T> class VYX_GRAPHICS_API CurveNodeSerializer : public ALineNodeSerializer<T>
{
public:
    CurveNodeSerializer() = default;
    CurveNodeSerializer(const CurveNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new CurveNodeSerializer(); }
};

extern template class CurveNodeSerializer<float>;
extern template class CurveNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
