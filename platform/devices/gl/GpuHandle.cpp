/*
 * Keeps the memory monitor's count in step with what a GL name holds, and hands names to the
 * release queue instead of deleting them.
 */
#include "platform/devices/gl/GpuHandle.h"
#include "platform/devices/gl/GpuReleaseQueue.h"
#include "platform/objects/model/AMemoryMonitor.h"
#include "platform/objects/model/ObjModel.h"

#include <mutex>
#include <vector>

namespace Vyx::Devices
{

// Reports the difference alone: a change from 100 to 250 bytes counts 150 more.
void GpuHandle::Holds(int64_t size)
{
    if (size == bytes)
        return;
    Vyx::Objects::AMemoryMonitor& monitor = *Vyx::Objects::ObjModel::mMemoryMonitor;
    if (size > bytes)
        monitor.DeviceMemoryAllocated(size - bytes);
    else
        monitor.DeviceMemoryFreed(bytes - size);
    bytes = size;
}

void GpuHandle::Release()
{
    if (owner && name)
        GpuReleaseQueue::Push(owner, kind, name);
    Holds(0);
    owner = 0;
    name = 0;
    revision = 0;
}

} // namespace Vyx::Devices
