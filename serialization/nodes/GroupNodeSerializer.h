#pragma once

#include "serialization/nodes/RenderNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Group nodes: the render-node keys and a link "World" to the group's own
// world, whose nodes are loaded as the group's children.
class VYX_GRAPHICS_API GroupNodeSerializer : public RenderNodeSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.node.group"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new GroupNodeSerializer(); }
};

// Geometry nodes: the render-node keys, the render geometry, the world box
// and the effect instance.
class VYX_GRAPHICS_API GeometryNodeSerializer : public RenderNodeSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new GeometryNodeSerializer(); }
};

// Double-precision geometry nodes: the geometry-node keys and the geometry
// offset.
class VYX_GRAPHICS_API GeometryNodeDoubleSerializer : public GeometryNodeSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new GeometryNodeDoubleSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
