#pragma once

#include <cstddef>

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// A source of raw memory. Allocate answers null when it cannot serve a request;
// it never throws. Free accepts null.
class VYX_OBJECTS_API IMemoryAllocator
{
public:
    virtual ~IMemoryAllocator() = default;
    virtual void* Allocate(size_t size) = 0;
    virtual void Free(void* block) = 0;
};

} // namespace Vyx::Objects
