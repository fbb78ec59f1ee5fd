#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/devices/effects/SpecializationEffect.h"

namespace Vyx::Text
{

// An instance of the background effect: its draw-order switch and whether it
// draws translucent rectangles (set per instance by the generator).
class VYX_GRAPHICS_API TextBackgroundEffectInstance : public Devices::ASpecializationEffectInstance
{
public:
    explicit TextBackgroundEffectInstance(Devices::ARenderEffect* effect);
    TextBackgroundEffectInstance(const TextBackgroundEffectInstance& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(TextBackgroundEffectInstance); }

    bool UseDrawOrderZ() const;
    void UseDrawOrderZ(bool use);
    void Translucent(bool translucent) { mTranslucent = translucent; }
    bool IsTransparent(const Devices::ADrawContext&, const vec4<float>* = nullptr) const override
    {
        return mTranslucent;
    }
    // Equal values and equal translucency.
    bool ValueEquals(const Devices::EffectInstance* other) const;
    uint64_t ComputeSpecializationKey(const Devices::ADrawContext* context) const;

private:
    bool mTranslucent = false;
};

} // namespace Vyx::Text
