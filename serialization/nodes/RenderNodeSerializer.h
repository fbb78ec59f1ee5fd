#pragma once

#include "serialization/core/Serializer.h"
#include "serialization/nodes/RenderNodeTrait.h"

namespace Vyx
{
namespace Serialization
{

// The keys every render node carries: its world matrix, clipping planes,
// style graph, billboard, local graphic scheme and entity. The node
// serializers derive from it and write their own keys after these.
class VYX_GRAPHICS_API RenderNodeSerializer : public Serializer
{
public:
    RenderNodeSerializer() = default;
    RenderNodeSerializer(const RenderNodeSerializer& other) = default;

    void BeginPass(SerializationContext& ctx) override;
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.node.render"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Serializer* Clone() override { return new RenderNodeSerializer(); }

protected:
    Objects::AutoPtr<RenderNodeTrait> mTrait;
    bool mFlag = false;
};

} // namespace Serialization
} // namespace Vyx
