#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// Clipping-plane sets (data store "primitive"): "PlaneCount" and, per plane,
// a child "P::<index>" holding "Enable" and "Plane" (in order on a host
// stream), read when the set is made.
template <class T> class VYX_GRAPHICS_API XPlaneSetSerializer : public Serializer
{
public:
    XPlaneSetSerializer() = default;
    XPlaneSetSerializer(const XPlaneSetSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new XPlaneSetSerializer(); }
};

extern template class XPlaneSetSerializer<float>;
extern template class XPlaneSetSerializer<double>;

} // namespace Serialization
} // namespace Vyx
