#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Infinite lines: "Point" and "Direction".
template <class T> class VYX_GRAPHICS_API XLineSerializer : public CurveSerializer<T>
{
public:
    XLineSerializer() = default;
    XLineSerializer(const XLineSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new XLineSerializer(); }
};

extern template class XLineSerializer<float>;
extern template class XLineSerializer<double>;

} // namespace Serialization
} // namespace Vyx
