/*
 * Holds the lock for a name and scope pair during a C++ scope, blocking in the constructor until
 * NamedLockTable grants it.
 */
#pragma once

#include "platform/objects/threads/Lock.h"
#include "platform/objects/threads/NamedLockTable.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Objects::Threads
{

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
    // Kept so that the destructor releases the same pair.
    const UString* mName;
    const void* mScope;
};

} // namespace Vyx::Objects::Threads
