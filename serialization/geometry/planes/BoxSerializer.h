#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// Oriented boxes (data store "misc"): "Center", "Axes" (three vectors) and
// "Length" (three numbers), read when the box is made.
template <class T> class VYX_GRAPHICS_API BoxSerializer : public Serializer
{
public:
    BoxSerializer() = default;
    BoxSerializer(const BoxSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new BoxSerializer(); }
};

extern template class BoxSerializer<float>;
extern template class BoxSerializer<double>;

} // namespace Serialization
} // namespace Vyx
