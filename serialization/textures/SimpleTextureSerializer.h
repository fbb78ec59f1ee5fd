#pragma once

#include "serialization/textures/RenderTextureSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Simple textures: array slices, mip levels, environment-map type, highest
// available level and priority, and the bytes of the image file the texture
// was made from (or, for a texture whose texels are not all its file's, of a
// file of the device's own texture format that keeps its kind, format,
// levels and layers) as a part of the scene or a binary stream of the host's
// scene storage, keyed injectively by the file's path; loading writes them
// into "Texture/" of the extraction folder and makes the texture again
// through the device's texture cache. On a host stream the simple-texture
// values come before the device-texture ones.
class VYX_GRAPHICS_API SimpleTextureSerializer : public RenderTextureSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new SimpleTextureSerializer(); }

    // The most array slices a stored texture may name.
    static constexpr int kMaxArraySlices = 2048;
};

} // namespace Serialization
} // namespace Vyx
