#include "platform/devices/gl/GpuHandle.h"
#include "platform/devices/gl/GpuReleaseQueue.h"

#include <mutex>
#include <vector>

namespace Vyx::Devices
{

void GpuHandle::Release()
{
    if (owner && name)
        GpuReleaseQueue::Push(owner, kind, name);
    owner = 0;
    name = 0;
    revision = 0;
}

} // namespace Vyx::Devices
