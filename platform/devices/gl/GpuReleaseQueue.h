#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// Names waiting to be deleted on the thread of their owning device.
class VYX_DEVICES_API GpuReleaseQueue
{
public:
    enum EKind
    {
        eBuffer = 1,
        eTexture = 2,
        eProgram = 3,
        eFramebuffer = 4,
        eQuery = 5,
        eSampler = 6,
    };
    static void Push(uint64_t owner, int kind, unsigned name);
    // Takes the names queued for an owner; calls `release` for each.
    static void Drain(uint64_t owner, void (*release)(int kind, unsigned name));
    // Forgets the names of an owner whose context is gone (they died with it).
    static void Forget(uint64_t owner);
};

} // namespace Vyx::Devices
