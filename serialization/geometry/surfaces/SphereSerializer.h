/*
 * Declares the sphere serializer, a surface serializer with its own save, load and instance
 * creation, built for float and double.
 */
#pragma once

#include "serialization/geometry/base/SurfaceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Spheres: "Radius" and "Center".
template <class T> class VYX_GRAPHICS_API SphereSerializer : public SurfaceSerializer<T>
{
public:
    SphereSerializer() = default;
    SphereSerializer(const SphereSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    // The new instance does not depend on this one's state, because the default constructor is
    // used.
    Serializer* Clone() override { return new SphereSerializer(); }
};

// Code that includes this header links against one shared instantiation of each type instead of
// making its own.
extern template class SphereSerializer<float>;
extern template class SphereSerializer<double>;

} // namespace Serialization
} // namespace Vyx
