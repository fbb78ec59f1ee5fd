#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// Memory the device may use: a preparatory call, then the byte count of a query.
class VYX_DEVICES_API IMemoryQueryHandler
{
public:
    virtual ~IMemoryQueryHandler() = default;
    virtual void Prepare(int argument) = 0;
    virtual uint64_t Query(int query) const = 0;
};

} // namespace Vyx::Devices
