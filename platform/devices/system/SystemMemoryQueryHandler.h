#pragma once

#include <cstdint>

#include "platform/devices/system/MemoryQueryHandler.h"

namespace Vyx::Devices
{

// The default handler: the rasterizer runs on the processor, so its memory is the
// machine's physical memory.
class VYX_DEVICES_API SystemMemoryQueryHandler : public IMemoryQueryHandler
{
public:
    void Prepare(int argument) override;
    uint64_t Query(int query) const override;

private:
    uint64_t mBytes = 0;
};

} // namespace Vyx::Devices
