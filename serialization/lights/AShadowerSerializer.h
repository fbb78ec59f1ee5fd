#pragma once

#include "serialization/fragments/AFragmentInstanceSerializer.h"

namespace Vyx
{
namespace Serialization
{

// The base of shadower serializers: the shader fragment that makes the
// shadows, as a link.
class VYX_GRAPHICS_API AShadowerSerializer : public AFragmentInstanceSerializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Serializer* Clone() override = 0;
};

} // namespace Serialization
} // namespace Vyx
