#pragma once

#include "serialization/resources/EffectSerializers.h"

namespace Vyx
{
namespace Serialization
{

// Instances of fragment effects: what the effect-instance serializer
// writes (the effect's name and the instance's values), then the effect's
// fifteen fragments as links. Loading takes the effect of that name from
// the device's effect cache, or builds it from the stored fragments and adds
// it there; a name the cache holds for an effect of another kind is refused,
// never replaced.
class VYX_GRAPHICS_API FragmentEffectInstanceSerializer : public EffectInstanceSerializer
{
public:
    using EffectInstanceSerializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new FragmentEffectInstanceSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
