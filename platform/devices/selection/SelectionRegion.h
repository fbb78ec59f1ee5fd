#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class ADrawContext;
class SelectionContext;

// Kinds of selection regions, in the low 28 bits of RegionType(); the high
// bits carry flags.
enum ERegionType : int
{
    eRegionRectangle = 1,
    eRegionPoint = 2,
    eRegionPolygon = 4,
    eRegionPolyline = 8,
    eRegionCircle = 16,
    eRegionLasso = 32,
    eRegionCube = 64,
    eRegionSphere = 128,
    eRegionCylinder = 256,
};
constexpr int kRegionKindMask = 0x0fffffff;

// The region a selection query tests against; found per kind through
// GetInterface.
class VYX_DEVICES_API ISelectionRegion : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    virtual int RegionType() const = 0;
    // Prepares the region for one query on a draw context (the context's
    // camera is active); regions that need nothing of it keep the default.
    virtual void Initialize(ADrawContext& dc, const SelectionContext& sc);
};

} // namespace Vyx::Devices
