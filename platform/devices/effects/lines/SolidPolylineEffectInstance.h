#pragma once

#include "platform/devices/effects/lines/ALineEffectInstance.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// The instance of "Stock_SolidPolyline": the segments of polylines in one
// colour. Each segment's four vertices hold the point before it (position),
// its start and end and the point after it (texture sets 0 to 2, three
// floats each) and the corner code (texture set 3, one float): 13 floats.
class VYX_DEVICES_API SolidPolylineEffectInstance : public ALineEffectInstance
{
public:
    explicit SolidPolylineEffectInstance(ARenderEffect* effect);
    SolidPolylineEffectInstance(const SolidPolylineEffectInstance& other) = default;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();
    Vyx::Objects::IClone* Clone() override;
    const std::type_info& StampedClass() const override { return typeid(SolidPolylineEffectInstance); }
    static EffectInstance* Create(ARenderEffect* effect);
    // A new instance of the device's "Stock_SolidPolyline" (no reference taken yet:
    // a holder takes it), or null when the device has no such effect.
    static SolidPolylineEffectInstance* Acquire(AVirtualDevice& device);
};

} // namespace Vyx::Devices
