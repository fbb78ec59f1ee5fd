#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Line segments: "Start" and "End".
template <class T> class VYX_GRAPHICS_API LineSegmentSerializer : public CurveSerializer<T>
{
public:
    LineSegmentSerializer() = default;
    LineSegmentSerializer(const LineSegmentSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LineSegmentSerializer(); }
};

extern template class LineSegmentSerializer<float>;
extern template class LineSegmentSerializer<double>;

} // namespace Serialization
} // namespace Vyx
