/*
 * Declares the cylinder serializer, a separate child of the surface serializer rather than of the
 * cone's, although both use the same keys.
 */
#pragma once

#include "serialization/geometry/base/SurfaceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Cylinders: the cone's keys, "Radius", "BottomCenter", "HeightDir" and
// "Height".
template <class T> class VYX_GRAPHICS_API CylinderSerializer : public SurfaceSerializer<T>
{
public:
    CylinderSerializer() = default;
    CylinderSerializer(const CylinderSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    // Builds a new default instance instead of calling the copy constructor, and returns it as a
    // raw pointer from new.
    Serializer* Clone() override { return new CylinderSerializer(); }
};

// Must stay paired with explicit instantiation definitions for the same two types, or linking
// fails.
extern template class CylinderSerializer<float>;
extern template class CylinderSerializer<double>;

} // namespace Serialization
} // namespace Vyx
