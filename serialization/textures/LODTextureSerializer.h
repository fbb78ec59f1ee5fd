/*
 * Derives the level-of-detail serializer from the render-texture one, whose Serialize and
 * DeSerialize run first inside the overrides here; NewResourceInstance must be overridden as well,
 * because the base version returns null and would leave loading without a texture to fill.
 */
#pragma once

#include "serialization/textures/RenderTextureSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Textures in levels of detail: a link to each level's texture.
class VYX_GRAPHICS_API LODTextureSerializer : public RenderTextureSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LODTextureSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
