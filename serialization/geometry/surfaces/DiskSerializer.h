/*
 * Declares the disk serializer, whose overrides add the disk's values to those of the surface
 * serializer.
 */
#pragma once

#include "serialization/geometry/base/SurfaceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Disks: "Radius", "Center" and "Normal".
template <class T> class VYX_GRAPHICS_API DiskSerializer : public SurfaceSerializer<T>
{
public:
    DiskSerializer() = default;
    DiskSerializer(const DiskSerializer& other) = default;

    using Serializer::Serialize;
    // Declaring this override would hide the other Serialize overloads of Serializer; the using
    // declaration above keeps them callable on a DiskSerializer.
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    // Gives back a separate heap object with default state.
    Serializer* Clone() override { return new DiskSerializer(); }
};

extern template class DiskSerializer<float>;
extern template class DiskSerializer<double>;

} // namespace Serialization
} // namespace Vyx
