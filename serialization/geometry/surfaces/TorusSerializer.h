/*
 * Declares the torus serializer, which adds a torus's values to the common surface handling for
 * float and double.
 */
#pragma once

#include "serialization/geometry/base/SurfaceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Tori: "MajorRadius", "MinorRadius", "Center" and "AxisOfSymmetry".
template <class T> class VYX_GRAPHICS_API TorusSerializer : public SurfaceSerializer<T>
{
public:
    TorusSerializer() = default;
    TorusSerializer(const TorusSerializer& other) = default;

    using Serializer::Serialize;
    // Shares its name with further overloads in Serializer, which would be hidden here without the
    // using declaration.
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    // Returns a default-built serializer, so any state added to this class would not be cloned.
    Serializer* Clone() override { return new TorusSerializer(); }
};

extern template class TorusSerializer<float>;
extern template class TorusSerializer<double>;

} // namespace Serialization
} // namespace Vyx
