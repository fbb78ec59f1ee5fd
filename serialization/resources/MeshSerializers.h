#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Devices
{
class AVertexFormat;
}
namespace Serialization
{

// The common part of every render geometry: its model box and vertex format.
class VYX_GRAPHICS_API RenderGeomSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.render.geom"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;

protected:
    // The vertex format the last DeSerialize loaded (for inline vertex data).
    Devices::AVertexFormat* mLoadedFormat = nullptr;
};

// Simple meshes: primitive type, vertex buffer and index buffer.
class VYX_GRAPHICS_API SimpleMeshSerializer : public RenderGeomSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new SimpleMeshSerializer(); }
};

// Meshes with levels of detail: the LOD value of each sub-mesh and the
// sub-meshes, on both channels.
class VYX_GRAPHICS_API LODMeshSerializer : public RenderGeomSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LODMeshSerializer(); }
};

// Render items, never shared: world matrix, geometry and effect instance.
class VYX_GRAPHICS_API RenderItemSerializer : public Serializer
{
public:
    RenderItemSerializer() { mCacheResources = false; }
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new RenderItemSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
