#pragma once

#include "serialization/textures/RenderTextureSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Simple textures: the bytes of the image file the texture was made from
// (or, for a texture made in memory, of a file of the device's own texture
// format that keeps its format and texels) travel as a part of the scene,
// keyed injectively by the file's path; loading writes them into "Texture/"
// of the extraction folder and makes the texture again through the device's
// texture cache. Scene packages only.
class VYX_GRAPHICS_API SimpleTextureSerializer : public RenderTextureSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new SimpleTextureSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
