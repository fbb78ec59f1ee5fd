#pragma once

#include "platform/devices/effects/lines/ALineEffectInstance.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// The instance of "Stock_PatternedLineSegment": separate line segments
// dashed from their start ("DashLength" drawn, "GapLength" left out, in
// world units). Vertices as for solid segments: start, end, corner code.
class VYX_DEVICES_API PatternedLineSegmentEffectInstance : public ALineEffectInstance
{
public:
    explicit PatternedLineSegmentEffectInstance(ARenderEffect* effect);
    PatternedLineSegmentEffectInstance(const PatternedLineSegmentEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(PatternedLineSegmentEffectInstance); }
    static EffectInstance* Create(ARenderEffect* effect);
    // A new instance of the device's "Stock_PatternedLineSegment" (no reference taken yet:
    // a holder takes it), or null when the device has no such effect.
    static PatternedLineSegmentEffectInstance* Acquire(AVirtualDevice& device);
};

} // namespace Vyx::Devices
