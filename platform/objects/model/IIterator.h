#pragma once

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// A restartable cursor.
class VYX_OBJECTS_API IIterator
{
public:
    virtual ~IIterator() = default;
    virtual void Reset() = 0;
    // Steps to the next element; false at the end.
    virtual bool MoveNext() = 0;
    // Steps and answers the element then current (null at the end).
    virtual void* Next() = 0;
    virtual void* Current() = 0;
};

} // namespace Vyx::Objects
