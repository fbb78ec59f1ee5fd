#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects::Threads
{

// A byte lock with back-off: 1, 2, 4, 8 and 16 pauses between the first
// attempts, then a yield before every further attempt.
class VYX_OBJECTS_API SpinMutex
{
public:
    SpinMutex() = default;
    // A copy is a new, free lock.
    SpinMutex(const SpinMutex&) {}
    SpinMutex& operator=(const SpinMutex&) { return *this; }

    void Acquire()
    {
        if (!mLocked.exchange(1, std::memory_order_acquire))
            return;
        AcquireSlow();
    }
    bool TryAcquire() { return !mLocked.exchange(1, std::memory_order_acquire); }
    void Release() { mLocked.store(0, std::memory_order_release); }
    // Standard names, for std::lock_guard and friends.
    void lock() { Acquire(); }
    bool try_lock() { return TryAcquire(); }
    void unlock() { Release(); }

private:
    void AcquireSlow();
    std::atomic<uint8_t> mLocked{0};
};

} // namespace Vyx::Objects::Threads
