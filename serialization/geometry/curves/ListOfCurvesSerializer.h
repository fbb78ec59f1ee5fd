#pragma once

#include "serialization/geometry/base/CurveSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Lists of curves: "CurveCount" and one link per curve, named by its
// index ("0", "1", ...), each curve written by its own serializer.
template <class T> class VYX_GRAPHICS_API ListOfCurvesSerializer : public CurveSerializer<T>
{
public:
    ListOfCurvesSerializer() = default;
    ListOfCurvesSerializer(const ListOfCurvesSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ListOfCurvesSerializer(); }
};

extern template class ListOfCurvesSerializer<float>;
extern template class ListOfCurvesSerializer<double>;

} // namespace Serialization
} // namespace Vyx
