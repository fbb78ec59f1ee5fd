#pragma once

#include "platform/os/CriticalSection.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects::Threads
{

// A mutex (re-entrant for the holding thread, spin-then-block).
class VYX_OBJECTS_API Mutex
{
public:
    Mutex() : mSection(kSpinCount) {}
    // Copies and assignments make or keep an independent mutex: a lock is
    // never shared through a copy.
    Mutex(const Mutex&) : mSection(kSpinCount) {}
    Mutex& operator=(const Mutex&) { return *this; }

    void Acquire() { mSection.Enter(); }
    bool TryAcquire() { return mSection.TryEnter(); }
    void Release() { mSection.Leave(); }
    void lock() { Acquire(); }
    bool try_lock() { return TryAcquire(); }
    void unlock() { Release(); }

private:
    static constexpr unsigned kSpinCount = 1000;
    OS::CriticalSection mSection;
};

} // namespace Vyx::Objects::Threads
