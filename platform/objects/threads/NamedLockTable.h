#pragma once

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Objects::Threads
{

// Exclusion by name: holders of one interned name (within one scope object,
// e.g. a device) exclude each other, and the holding thread may take the same
// name again. A null or empty name takes no lock at all.
class VYX_OBJECTS_API NamedLockTable
{
public:
    static void Acquire(const UString* name, const void* scope);
    static void Release(const UString* name, const void* scope);
};

} // namespace Vyx::Objects::Threads
