#pragma once

#include <atomic>

#include "platform/devices/system/Sys.h"

namespace Vyx::Graphics
{
// The frame in which a shared resource was last used, for ageing. Many
// traversal threads touch one resource in a frame: the stamp is an atomic
// written only when the frame has moved on, so readers of a resource in use
// share its cache line instead of writing it on every call.
class LastUseStamp
{
public:
    LastUseStamp() : mFrame(Devices::Sys::FrameStamp()) {}
    explicit LastUseStamp(int frame) : mFrame(frame) {}
    LastUseStamp(const LastUseStamp& other) : mFrame(other.Frame()) {}
    LastUseStamp& operator=(const LastUseStamp& other)
    {
        mFrame.store(other.Frame(), std::memory_order_relaxed);
        return *this;
    }

    // Marks the resource used in the current frame.
    void Touch()
    {
        const int now = Devices::Sys::FrameStamp();
        if (mFrame.load(std::memory_order_relaxed) != now)
            mFrame.store(now, std::memory_order_relaxed);
    }
    int Frame() const { return mFrame.load(std::memory_order_relaxed); }

private:
    std::atomic<int> mFrame;
};
} // namespace Vyx::Graphics
