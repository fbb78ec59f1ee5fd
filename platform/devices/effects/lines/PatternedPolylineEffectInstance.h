#pragma once

#include "platform/devices/effects/lines/ALineEffectInstance.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// The instance of "Stock_PatternedPolyline": polylines dashed along their
// length ("DashLength" drawn, "GapLength" left out, in world units). Each
// segment's four vertices hold the point before it, its start and end and
// the point after it (position, texture sets 0 to 2), the distance along the
// polyline at its start and at its end (texture set 3, two floats) and the
// corner code (texture set 4): 15 floats.
class VYX_DEVICES_API PatternedPolylineEffectInstance : public ALineEffectInstance
{
public:
    explicit PatternedPolylineEffectInstance(ARenderEffect* effect);
    PatternedPolylineEffectInstance(const PatternedPolylineEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(PatternedPolylineEffectInstance); }
    static EffectInstance* Create(ARenderEffect* effect);
    // A new instance of the device's "Stock_PatternedPolyline" (no reference taken yet:
    // a holder takes it), or null when the device has no such effect.
    static PatternedPolylineEffectInstance* Acquire(AVirtualDevice& device);
};

} // namespace Vyx::Devices
