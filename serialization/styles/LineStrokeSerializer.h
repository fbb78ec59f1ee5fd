#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// Line strokes (data store "line_stroke"): "Color", "LineWeight" (as set,
// millimetres or device units), "LineCap" (the start cap), "LineJoin" and
// "MiterLimit", in this order (on a host stream the values alone). Loading
// makes a default stroke and applies each stored value through its setter:
// the stored cap becomes both caps, a missing key keeps its default. A
// weight or miter limit that is not a finite number is refused.
class VYX_GRAPHICS_API LineStrokeSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new LineStrokeSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
