#pragma once

#include "platform/devices/effects/EffectInstance.h"

namespace Vyx::Devices
{
class AFragmentEffect;

// The instance of a fragment effect: the values of its fragments' inputs.
class VYX_DEVICES_API AFragmentEffectInstance : public EffectInstance
{
public:
    explicit AFragmentEffectInstance(ARenderEffect* effect);
    AFragmentEffectInstance(const AFragmentEffectInstance& other) = default;

    // "AFragmentEffectInstance".
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(AFragmentEffectInstance); }

    // The instance's effect seen as a fragment effect (null for another kind).
    AFragmentEffect* FragmentEffect() const;

    static EffectInstance* Create(ARenderEffect* effect);
};

} // namespace Vyx::Devices
