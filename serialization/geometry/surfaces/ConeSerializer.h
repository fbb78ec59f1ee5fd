/*
 * Declares the cone serializer, which extends the surface serializer and is instantiated for float
 * and double alone.
 */
#pragma once

#include "serialization/geometry/base/SurfaceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Cones: "Radius", "BottomCenter", "HeightDir" and "Height".
template <class T> class VYX_GRAPHICS_API ConeSerializer : public SurfaceSerializer<T>
{
public:
    ConeSerializer() = default;
    ConeSerializer(const ConeSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    // The clone is default-constructed, so it carries nothing over from this instance.
    Serializer* Clone() override { return new ConeSerializer(); }
};

// These stop including files from instantiating the members themselves; another scalar type needs
// its own explicit instantiation beside the definitions.
extern template class ConeSerializer<float>;
extern template class ConeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
