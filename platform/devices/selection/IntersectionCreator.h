#pragma once

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class IIntersection;

// Makes hit records; the scene graph installs one that makes its own kinds.
class VYX_DEVICES_API IIntersectionCreator
{
public:
    virtual IIntersection* NewItemIntersection() = 0;
    virtual IIntersection* NewVertexIntersection() = 0;
    virtual IIntersection* NewFacetIntersection() = 0;
    virtual IIntersection* NewEdgeIntersection() = 0;
    virtual ~IIntersectionCreator() = default;
};

} // namespace Vyx::Devices
