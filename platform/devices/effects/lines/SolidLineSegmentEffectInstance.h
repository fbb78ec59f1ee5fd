#pragma once

#include "platform/devices/effects/lines/ALineEffectInstance.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// The instance of "Stock_SolidLineSegment": separate line segments in one
// colour. A segment's four vertices each hold its start (position), its end
// (texture set 0, three floats) and the corner code (texture set 1, one
// float): seven floats.
class VYX_DEVICES_API SolidLineSegmentEffectInstance : public ALineEffectInstance
{
public:
    explicit SolidLineSegmentEffectInstance(ARenderEffect* effect);
    SolidLineSegmentEffectInstance(const SolidLineSegmentEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(SolidLineSegmentEffectInstance); }
    static EffectInstance* Create(ARenderEffect* effect);
    // A new instance of the device's "Stock_SolidLineSegment" (no reference taken yet:
    // a holder takes it), or null when the device has no such effect.
    static SolidLineSegmentEffectInstance* Acquire(AVirtualDevice& device);
};

} // namespace Vyx::Devices
