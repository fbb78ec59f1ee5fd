#include "platform/devices/buffers/BufferExtras.h"

#include <new>

#include "platform/devices/gl/GpuHandle.h"
#include "platform/devices/system/Sys.h"

namespace Vyx::Devices
{

BufferExtras* BufferExtras::MakeIn(Slot& slot)
{
    BufferExtras* extras = slot.load(std::memory_order_acquire);
    if (extras)
        return extras;
    extras = new (std::nothrow) BufferExtras();
    if (!extras)
        return nullptr;
    BufferExtras* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, extras, std::memory_order_acq_rel))
    {
        delete extras;
        return expected;
    }
    return extras;
}

bool BufferExtras::Start(Slot& slot, int usage, int access, int state, AVirtualDevice* device)
{
    if (usage == kDefaultUsage && access == kDefaultAccess && state == kDefaultState && !device)
        return true;
    BufferExtras* extras = MakeIn(slot);
    if (!extras)
        return false;
    extras->usage = usage;
    extras->access = static_cast<int16_t>(access);
    extras->state = static_cast<int16_t>(state);
    extras->device = device;
    return true;
}

void BufferExtras::Name(Slot& slot, Vyx::Objects::UString* name)
{
    if (!name && !In(slot))
        return;
    if (BufferExtras* extras = MakeIn(slot))
        extras->name = name;
    else
        Sys::Error("out of memory: the buffer keeps no name", "BufferExtras::Name");
}

GpuHandle& BufferExtras::Gpu(Slot& slot, int streams, int stream)
{
    BufferExtras* extras = MakeIn(slot);
    GpuHandle* gpu = extras ? extras->gpu.load(std::memory_order_acquire) : nullptr;
    if (extras && !gpu && (gpu = new (std::nothrow) GpuHandle[static_cast<size_t>(streams)]))
        extras->gpu.store(gpu, std::memory_order_release);
    if (!gpu)
    {
        thread_local GpuHandle standIn;
        standIn.Release();
        return standIn;
    }
    return gpu[stream];
}

bool BufferExtras::HasGpuName(const Slot& slot, int streams)
{
    const BufferExtras* extras = In(slot);
    const GpuHandle* gpu = extras ? extras->gpu.load(std::memory_order_acquire) : nullptr;
    if (!gpu)
        return false;
    for (int s = 0; s < streams; ++s)
        if (gpu[s].name)
            return true;
    return false;
}

void BufferExtras::Free(Slot& slot, int streams)
{
    BufferExtras* extras = slot.exchange(nullptr, std::memory_order_acq_rel);
    if (!extras)
        return;
    if (GpuHandle* gpu = extras->gpu.load(std::memory_order_acquire))
    {
        for (int s = 0; s < streams; ++s)
            gpu[s].Release();
        delete[] gpu;
    }
    delete extras;
}

} // namespace Vyx::Devices
