#pragma once

#include <atomic>
#include <cstdint>

#include "platform/devices/DevicesExport.h"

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
// carry none of it. The statics work on a buffer's slot for its extras.
struct VYX_DEVICES_API BufferExtras
{
    static constexpr int kDefaultUsage = 0;
    static constexpr int kDefaultAccess = 3;
    static constexpr int kDefaultState = 2;
    using Slot = std::atomic<BufferExtras*>;

    static const BufferExtras* In(const Slot& slot) { return slot.load(std::memory_order_acquire); }
    // The extras in `slot`, made on the first call; null when out of memory.
    // A device thread asking for GL handles may make them while the host
    // sets a flag: the first one made stays.
    static BufferExtras* MakeIn(Slot& slot);
    // A new buffer's usage, access, state and device: false when they are
    // not the defaults and no extras could be made for them.
    static bool Start(Slot& slot, int usage, int access, int state, AVirtualDevice* device);
    // Sets the name (reported when out of memory).
    static void Name(Slot& slot, Vyx::Objects::UString* name);
    // The GL handle of a stream, of `streams` made on the first call; a
    // handle of the thread's own stands in when they do not fit in memory.
    static GpuHandle& Gpu(Slot& slot, int streams, int stream);
    // Whether a device made a GL name for one of the streams.
    static bool HasGpuName(const Slot& slot, int streams);
    // Gives back the GL handles and the extras.
    static void Free(Slot& slot, int streams);

    static Vyx::Objects::UString* NameOf(const Slot& s) { return In(s) ? In(s)->name : nullptr; }
    static int UsageOf(const Slot& s) { return In(s) ? In(s)->usage : kDefaultUsage; }
    static int AccessOf(const Slot& s) { return In(s) ? In(s)->access : kDefaultAccess; }
    static int StateOf(const Slot& s) { return In(s) ? In(s)->state : kDefaultState; }
    static AVirtualDevice* DeviceOf(const Slot& s) { return In(s) ? In(s)->device : nullptr; }

    Vyx::Objects::UString* name = nullptr;
    AVirtualDevice* device = nullptr;
    // A vertex buffer's instanced buffer (one reference, none on itself).
    AVertexBuffer* instanced = nullptr;
    // One handle per stream (one for indices) once a device asked for them;
    // made on the owning device's thread, read from others.
    std::atomic<GpuHandle*> gpu{nullptr};
    int usage = kDefaultUsage;
    int16_t access = kDefaultAccess;
    int16_t state = kDefaultState;
};

} // namespace Vyx::Devices
