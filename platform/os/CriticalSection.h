#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/os/ObjectsExport.h"

namespace Vyx::OS
{
// Gives up the rest of the time slice (sched_yield).
VYX_OBJECTS_API void SwitchToThread();
// The processor's pause instruction, for spin loops.
inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A lock that spins `spinCount` times before it blocks. Entering again on the
// holding thread nests. Leaving may happen on any thread: the last Leave frees
// the lock for everybody, so a holder may hand it over to be released
// elsewhere (the Windows critical-section behaviour that the pipeline's
// hand-over between passes relies on).
class VYX_OBJECTS_API CriticalSection
{
public:
    explicit CriticalSection(unsigned spinCount = 0) : mSpinCount(spinCount) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    bool TryEnter();
    // Leaving a lock that nobody holds does nothing.
    void Leave();
    bool IsHeld() const { return mOwner.load(std::memory_order_acquire) != 0; }
    bool IsHeldByCurrentThread() const;
    unsigned SpinCount() const { return mSpinCount; }
    void SetSpinCount(unsigned spinCount) { mSpinCount = spinCount; }

protected:
    explicit CriticalSection(unsigned spinCount, bool reentrant)
        : mSpinCount(spinCount), mReentrant(reentrant)
    {
    }

private:
    bool TryAcquire(uintptr_t self);
    std::atomic<uintptr_t> mOwner{0};
    std::atomic<int> mDepth{0};
    std::atomic<int> mWaiters{0};
    std::mutex mMutex;
    std::condition_variable mWake;
    unsigned mSpinCount;
    bool mReentrant = true;
};

// A binary semaphore with a spin phase: Enter takes the baton (blocking while
// someone holds it, also when that is the calling thread), Leave gives it
// back from any thread.
class VYX_OBJECTS_API Baton : public CriticalSection
{
public:
    explicit Baton(unsigned spinCount = 4000) : CriticalSection(spinCount, false) {}
};

// Holds a critical section for a scope.
class CriticalSectionLock
{
public:
    explicit CriticalSectionLock(CriticalSection& section) : mSection(section) { mSection.Enter(); }
    ~CriticalSectionLock() { mSection.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& mSection;
};
} // namespace Vyx::OS

// The Windows names over the same class.
using CRITICAL_SECTION = Vyx::OS::CriticalSection;
VYX_OBJECTS_API bool InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, unsigned spinCount);
VYX_OBJECTS_API void EnterCriticalSection(CRITICAL_SECTION* section);
VYX_OBJECTS_API bool TryEnterCriticalSection(CRITICAL_SECTION* section);
VYX_OBJECTS_API void LeaveCriticalSection(CRITICAL_SECTION* section);
// The object itself is destroyed by its owner; this only checks it is free.
VYX_OBJECTS_API void DeleteCriticalSection(CRITICAL_SECTION* section);
VYX_OBJECTS_API bool SwitchToThread();
