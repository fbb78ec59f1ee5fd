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
    int64_t bytes = 0;     // device memory the name holds

    // The name now holds `size` bytes of device memory; the process's memory
    // monitor counts the change.
    void Holds(int64_t size);
    // Queues the name for deletion by its owner, gives its memory back to the
    // monitor's count and clears the handle.
    void Release();
};

} // namespace Vyx::Devices
