#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// Surface styles: the view-type word and the effect instance, as a link.
class VYX_GRAPHICS_API SurfaceStyleSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    // A new style with the stored view type (0 when none is stored).
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new SurfaceStyleSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
