#pragma once

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class ADrawContext;

// Drawing that is collected and flushed after list drawing; optional.
class VYX_DEVICES_API IImmediateDrawHandler
{
public:
    virtual ~IImmediateDrawHandler() = default;
    // 0 or 2 ask the caller to reserve the dynamic buffer pool.
    virtual int Mode() const = 0;
    virtual void Flush(class ADrawContext& context, int argument) = 0;
};

} // namespace Vyx::Devices
