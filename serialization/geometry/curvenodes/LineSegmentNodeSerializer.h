#pragma once

#include "serialization/geometry/base/ALineNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Line-segment nodes: after the base layers' keys,
// "Start" and "End".
template <class T> class VYX_GRAPHICS_API LineSegmentNodeSerializer : public ALineNodeSerializer<T>
{
public:
    LineSegmentNodeSerializer() = default;
    LineSegmentNodeSerializer(const LineSegmentNodeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LineSegmentNodeSerializer(); }
};

extern template class LineSegmentNodeSerializer<float>;
extern template class LineSegmentNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
