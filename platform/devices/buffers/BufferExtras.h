#pragma once

#include <atomic>
#include <cstdint>
#include <new>

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{
class AVertexBuffer;
class AVirtualDevice;
struct GpuHandle;

// What a vertex or an index buffer holds beside its data and format, made
// only once one of them is asked for or differs from its default: most
// buffers are made with the defaults and drawn by no GL device, and so
// carry none of it.
struct BufferExtras
{
    static constexpr int kDefaultUsage = 0;
    static constexpr int kDefaultAccess = 3;
    static constexpr int kDefaultState = 2;

    static bool AreDefaults(int usage, int access, int state, AVirtualDevice* device)
    {
        return usage == kDefaultUsage && access == kDefaultAccess && state == kDefaultState && !device;
    }

    // The extras a buffer holds in `slot`, made on the first call; null when
    // out of memory. A device thread asking for GL handles may make them
    // while the host sets a flag: the first one made stays.
    static BufferExtras* In(std::atomic<BufferExtras*>& slot)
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

    Vyx::Objects::UString* name = nullptr;
    AVirtualDevice* device = nullptr;
    // A vertex buffer's instanced buffer (one reference, none on itself).
    AVertexBuffer* instanced = nullptr;
    // One handle per stream (one for indices) once a device asked for them.
    // Made on the owning device's thread, read from others (IsHwBuffer).
    std::atomic<GpuHandle*> gpu{nullptr};
    int usage = kDefaultUsage;
    int16_t access = kDefaultAccess;
    int16_t state = kDefaultState;
};

} // namespace Vyx::Devices
