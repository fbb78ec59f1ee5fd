#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// What every device texture has (name, level of detail, kind, transparency,
// the size of its image), at the top level of the "raster" store. The base
// of the simple- and LOD-texture serializers; not registered itself.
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
};

} // namespace Serialization
} // namespace Vyx
