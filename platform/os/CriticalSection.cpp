/*
 * A blocking lock built on an atomic owner tag, with the Windows function names as thin wrappers
 * over it. Enter nests when a reentrant lock already belongs to this thread; otherwise it spins
 * for up to mSpinCount rounds and at last sleeps on mWake until TryAcquire succeeds. Leave counts
 * the nesting down, and the last one clears the owner and wakes one sleeper.
 */
#include "platform/os/CriticalSection.h"

#include <sched.h>

namespace Vyx::OS
{
namespace
{
// A non-zero tag per thread.
uintptr_t CurrentThreadTag()
{
    // Each live thread has its own copy of this variable, so its address tells threads apart and
    // is never 0, the mark of a free lock.
    static thread_local char tag;
    return reinterpret_cast<uintptr_t>(&tag);
}
} // namespace

void SwitchToThread()
{
    sched_yield();
}

bool CriticalSection::IsHeldByCurrentThread() const
{
    return mOwner.load(std::memory_order_acquire) == CurrentThreadTag();
}

bool CriticalSection::TryAcquire(uintptr_t self)
{
    uintptr_t expected = 0;
    if (mOwner.compare_exchange_strong(expected, self, std::memory_order_acquire))
    {
        mDepth.store(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool CriticalSection::TryEnter()
{
    uintptr_t self = CurrentThreadTag();
    if (mReentrant && mOwner.load(std::memory_order_relaxed) == self)
    {
        mDepth.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    return TryAcquire(self);
}

void CriticalSection::Enter()
{
    uintptr_t self = CurrentThreadTag();
    if (mReentrant && mOwner.load(std::memory_order_relaxed) == self)
    {
        mDepth.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    for (unsigned i = 0; i < mSpinCount; ++i)
    {
        // The load keeps a spinning thread from writing to the shared owner while it is taken.
        if (mOwner.load(std::memory_order_relaxed) == 0 && TryAcquire(self))
            return;
        Pause();
    }
    if (TryAcquire(self))
        return;
    std::unique_lock<std::mutex> lock(mMutex);
    // Registering as a waiter before the last try means a Leave that comes
    // after the failed try sees the waiter and wakes it.
    mWaiters.fetch_add(1, std::memory_order_seq_cst);
    while (!TryAcquire(self))
        mWake.wait(lock);
    mWaiters.fetch_sub(1, std::memory_order_relaxed);
}

void CriticalSection::Leave()
{
    if (mOwner.load(std::memory_order_relaxed) == 0)
        return;
    // fetch_sub gives the old depth: 2 means an outer Enter still holds the lock, 1 means this is
    // the last Leave.
    if (mDepth.fetch_sub(1, std::memory_order_relaxed) > 1)
        return;
    mDepth.store(0, std::memory_order_relaxed);
    mOwner.store(0, std::memory_order_seq_cst);
    if (mWaiters.load(std::memory_order_seq_cst) > 0)
    {
        // Taking the mutex orders this wake after the waiter's wait.
        {
            std::lock_guard<std::mutex> lock(mMutex);
        }
        // The mutex is free again here, so the woken thread does not run straight into it.
        mWake.notify_one();
    }
}
} // namespace Vyx::OS

bool InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, unsigned spinCount)
{
    if (!section)
        return false;
    section->SetSpinCount(spinCount);
    return true;
}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    if (section)
        section->Enter();
}

bool TryEnterCriticalSection(CRITICAL_SECTION* section)
{
    return section && section->TryEnter();
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    if (section)
        section->Leave();
}

void DeleteCriticalSection(CRITICAL_SECTION*) {}

bool SwitchToThread()
{
    Vyx::OS::SwitchToThread();
    return true;
}
