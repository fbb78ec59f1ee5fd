/*
 * Holds a spin mutex for a scope: the constructor waits until it has the lock, the destructor
 * frees it.
 */
#pragma once

#include "platform/objects/threads/SpinMutex.h"

namespace Vyx::Objects::Threads
{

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

} // namespace Vyx::Objects::Threads
