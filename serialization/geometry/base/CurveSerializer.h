#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// The base of the curve serializers (data store "curve"): it writes a
// curve's "Sampling" and "Interval" and reads them back onto the curve that
// the class's NewResourceInstance made. It makes no curve of its own, so a
// record stored under its key does not load.
template <class T> class VYX_GRAPHICS_API CurveSerializer : public Serializer
{
public:
    CurveSerializer() = default;
    CurveSerializer(const CurveSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Serializer* Clone() override { return new CurveSerializer(); }
};

extern template class CurveSerializer<float>;
extern template class CurveSerializer<double>;

} // namespace Serialization
} // namespace Vyx
