#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// Vertex buffers: the dynamic flag, the vertex format, the stream count and
// the record of the bytes in the mesh pages.
class VYX_GRAPHICS_API AVertexBufferSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new AVertexBufferSerializer(); }
};

// Vertex-buffer sets: the set's format and, for each stream, a link to its
// buffer ("VertexBuffer:%d") and the name the set holds it under
// ("Channel:%d"), so that channels are found again by name.
class VYX_GRAPHICS_API VertexBufferSetSerializer : public AVertexBufferSerializer
{
public:
    // More streams than any set has: a count above it is refused.
    static constexpr int kMaxStreams = 256;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new VertexBufferSetSerializer(); }
};

// Index buffers: the dynamic flag and the record of the bytes.
class VYX_GRAPHICS_API AIndexBufferSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new AIndexBufferSerializer(); }
};

// Vertex formats: their fields, six values each, handed to the format cache
// so that equal formats are shared.
class VYX_GRAPHICS_API VertexFormatSerializer : public Serializer
{
public:
    // More fields than any format has: a count above it is refused.
    static constexpr int kMaxFields = 64;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.format.vertex"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new VertexFormatSerializer(); }

    // Usage codes of files older than revision 5.
    static int ConvertEVertexFieldUsage(int stored);
};

} // namespace Serialization
} // namespace Vyx
