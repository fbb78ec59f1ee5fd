#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// The GL object that stands for a device object on one device's context. Only the
// thread that owns that context touches it; an object destroyed elsewhere hands its
// name to the owner's release queue, which the owner empties on its own thread.
struct VYX_DEVICES_API GpuHandle
{
    uint64_t owner = 0;    // id of the device whose context made the name; 0 for none
    unsigned name = 0;     // GL object name
    uint64_t revision = 0; // revision of the CPU data last uploaded
    int kind = 0;          // what the name is (see GpuReleaseQueue)

    // Queues the name for deletion by its owner and clears the handle.
    void Release();
};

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
