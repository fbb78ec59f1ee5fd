#pragma once

#include <cstddef>

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// A pool of blocks of one size. Thread-safe: many threads take and give back
// blocks at once. Allocate answers null when no memory is left.
class VYX_OBJECTS_API IFixedBlockAllocator
{
public:
    virtual ~IFixedBlockAllocator() = default;
    virtual void* Allocate() = 0;
    virtual void Free(void* block) = 0;
    virtual size_t BlockSize() const = 0;
};

} // namespace Vyx::Objects
