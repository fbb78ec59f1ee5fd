#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// Effect instances: the name of the effect and the values of its
// parameters; loading asks the device's effect cache for the effect of that
// name and makes a new instance of it.
class VYX_GRAPHICS_API EffectInstanceSerializer : public Serializer
{
public:
    // Longest effect name that is read.
    static constexpr size_t kMaxEffectName = 511;

    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.effect.instance"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new EffectInstanceSerializer(); }

protected:
    // The instance whose values NewResourceInstance has read already (a host
    // stream that holds them before what makes the instance), or null.
    Objects::IBaseInterface* mValuesRead = nullptr;
};

// Sampler states: name, address modes, sRGB and multisample flags and the
// filter; loading returns the device's cached sampler of equal settings.
class VYX_GRAPHICS_API SamplerStateSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.devices.samplerstate"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new SamplerStateSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
