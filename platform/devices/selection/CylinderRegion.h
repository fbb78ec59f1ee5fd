#pragma once

#include "platform/devices/selection/SelectionRegion3D.h"

namespace Vyx::Devices
{
// A cylinder in region space about the z axis, centred at the origin: its
// radius and its whole height (shape tests receive half the height first,
// then the radius).
class VYX_DEVICES_API CylinderRegion : public ISelectionRegion3D
{
public:
    CylinderRegion() = default;
    CylinderRegion(float radius, float height) : mRadius(radius), mHeight(height) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    int RegionType() const override { return eRegionCylinder; }
    bool IsConvex() const override { return true; }

    float Radius() const { return mRadius; }
    float Height() const { return mHeight; }

private:
    float mRadius = 1.0f;
    float mHeight = 1.0f;
};

} // namespace Vyx::Devices
