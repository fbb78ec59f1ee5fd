#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// The base of the surface serializers (data store "surface"): it writes a
// surface's "SamplingU", "SamplingV", "IntervalU" and "IntervalV" and reads
// them back onto the surface that the class's NewResourceInstance made. It
// is never registered and has no clone of its own.
template <class T> class VYX_GRAPHICS_API SurfaceSerializer : public Serializer
{
public:
    SurfaceSerializer() = default;
    SurfaceSerializer(const SurfaceSerializer& other) = default;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
};

extern template class SurfaceSerializer<float>;
extern template class SurfaceSerializer<double>;

} // namespace Serialization
} // namespace Vyx
