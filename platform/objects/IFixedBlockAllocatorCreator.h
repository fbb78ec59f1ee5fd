#pragma once

#include <cstddef>

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class IFixedBlockAllocator;

// Makes pools: (heap handle, block size, blocks per chunk, chunk limit; -1 = no
// limit). Answers null when the pool cannot be made.
class VYX_OBJECTS_API IFixedBlockAllocatorCreator
{
public:
    virtual ~IFixedBlockAllocatorCreator() = default;
    virtual IFixedBlockAllocator* Create(void* heapHandle, size_t blockSize, int blocksPerChunk,
                                         int maxChunks) = 0;
};

} // namespace Vyx::Objects
