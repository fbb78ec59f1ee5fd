#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// What every device texture has (name, resize method, physical scale, alpha
// flags, compressibility, level of detail, kind, the size of its image and
// its atlas), at the top level of the "raster" store. Values a texture
// cannot hold are refused naming their key. The base of the simple- and
// LOD-texture serializers; not registered itself.
class VYX_GRAPHICS_API RenderTextureSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.render.texture"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&) override
    {
        return nullptr;
    }
    Serializer* Clone() override { return new RenderTextureSerializer(); }

    // The largest level of detail and image side a stored texture may name.
    static constexpr int kMaxStoredLOD = 31;
    static constexpr int kMaxStoredSide = 16384;
};

} // namespace Serialization
} // namespace Vyx
