/*
 * Waits for a taken byte lock by backing off and trying again until it gets it.
 */
#include "platform/objects/threads/SpinMutex.h"

#include <thread>

#include "platform/os/CriticalSection.h"

namespace Vyx::Objects::Threads
{

void SpinMutex::AcquireSlow()
{
    int pauses = 1;
    for (;;)
    {
        if (pauses <= 16)
        {
            for (int i = 0; i < pauses; ++i)
                OS::Pause();
            pauses *= 2;
        }
        else
            OS::SwitchToThread();
        // The load keeps waiters from writing the shared byte while it is taken.
        if (mLocked.load(std::memory_order_relaxed) == 0 && !mLocked.exchange(1, std::memory_order_acquire))
            return;
    }
}

} // namespace Vyx::Objects::Threads
