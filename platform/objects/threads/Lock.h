#pragma once

#include "platform/objects/threads/Mutex.h"

namespace Vyx::Objects::Threads
{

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

} // namespace Vyx::Objects::Threads
