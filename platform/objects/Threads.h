#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/os/CriticalSection.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class UString;

namespace Threads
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

// Holds a Mutex (or a SpinMutex) for a scope.
class Lock
{
public:
    explicit Lock(Mutex& mutex) : mMutex(&mutex) { mMutex->Acquire(); }
    explicit Lock(Mutex* mutex) : mMutex(mutex)
    {
        if (mMutex)
            mMutex->Acquire();
    }
    ~Lock()
    {
        if (mMutex)
            mMutex->Release();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    Mutex* mMutex;
};

class SpinLock
{
public:
    explicit SpinLock(SpinMutex& mutex) : mMutex(mutex) { mMutex.Acquire(); }
    ~SpinLock() { mMutex.Release(); }
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

private:
    SpinMutex& mMutex;
};

// A fixed set of mutexes shared by many objects; an object picks one by its
// address. The factor sets the pool's size: factor mutexes per hardware
// thread, rounded up, at least 8.
template <class M> class MutexPool
{
public:
    explicit MutexPool(float factor)
    {
        unsigned threads = std::thread::hardware_concurrency();
        if (threads == 0)
            threads = 4;
        double wanted = std::ceil(double(factor) * double(threads));
        if (!(wanted >= 8.0)) // also catches NaN
            wanted = 8.0;
        if (wanted > 4096.0)
            wanted = 4096.0;
        mSize = size_t(wanted);
        mMutexes = new (std::nothrow) M[mSize];
        if (!mMutexes)
        {
            static M fallback;
            mMutexes = &fallback;
            mSize = 1;
            mOwned = false;
        }
    }
    ~MutexPool()
    {
        if (mOwned)
            delete[] mMutexes;
    }
    MutexPool(const MutexPool&) = delete;
    MutexPool& operator=(const MutexPool&) = delete;

    size_t Size() const { return mSize; }
    M& operator[](size_t index) { return mMutexes[index % mSize]; }
    // The mutex of an object: its address rotated right by 16 bits, modulo
    // the pool's size.
    M& ForAddress(const void* address)
    {
        uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(address));
        uint64_t rotated = (a >> 16) | (a << 48);
        return mMutexes[rotated % mSize];
    }

private:
    M* mMutexes = nullptr;
    size_t mSize = 0;
    bool mOwned = true;
};

// Exclusion by name: holders of one interned name (within one scope object,
// e.g. a device) exclude each other, and the holding thread may take the same
// name again. A null or empty name takes no lock at all.
class VYX_OBJECTS_API NamedLockTable
{
public:
    static void Acquire(const UString* name, const void* scope);
    static void Release(const UString* name, const void* scope);
};

template <class L = Lock> class NamedLock
{
public:
    explicit NamedLock(const UString* name, const void* scope = nullptr) : mName(name), mScope(scope)
    {
        NamedLockTable::Acquire(mName, mScope);
    }
    ~NamedLock() { NamedLockTable::Release(mName, mScope); }
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

private:
    const UString* mName;
    const void* mScope;
};
} // namespace Threads
} // namespace Vyx::Objects
