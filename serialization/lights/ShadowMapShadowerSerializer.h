#pragma once

#include "serialization/lights/AShadowerSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Shadow-map shadowers: the shadow map's texture instance, as a link, and
// the world-to-map transform.
class VYX_GRAPHICS_API ShadowMapShadowerSerializer : public AShadowerSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ShadowMapShadowerSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
