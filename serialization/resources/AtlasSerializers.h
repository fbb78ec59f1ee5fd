#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// Texture atlases: the atlas's size, guard band, base raster (a link) and
// clear colour, then the child "Charts" with "ChartCount" and one child per
// chart named by its index ("origin", "size", "userID", and "name" for a
// named chart). Loading adds the charts again in index order and lets the
// atlas place them. On a host stream every chart carries all four values,
// its name as a text empty for an unnamed chart, so that both sides read
// alike.
class VYX_GRAPHICS_API AtlasSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.devices.atlas"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Serializer* Clone() override { return nullptr; }
};

// Uniform atlases: "size" is the cell size.
class VYX_GRAPHICS_API UniformAtlasSerializer : public AtlasSerializer
{
public:
    // An empty atlas of zero cell size, filled by DeSerialize.
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new UniformAtlasSerializer(); }
};

class VYX_GRAPHICS_API NonUniformAtlasSerializer : public AtlasSerializer
{
public:
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new NonUniformAtlasSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
