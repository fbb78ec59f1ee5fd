#pragma once

#include <cstddef>
#include <new>

#include "platform/objects/IFixedBlockAllocator.h"
#include "platform/objects/IFixedBlockAllocatorCreator.h"
#include "platform/objects/IMemoryAllocator.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

class VYX_OBJECTS_API HeapManager
{
public:
    // The handle pools are made from. Only passed through.
    static void* mDefaultHeapHandle;
};

// Gives a block of the default allocator back. Accepts null.
VYX_OBJECTS_API void VyxDelete(void* block);

// Class allocation operators that route to the default allocator. They do not
// throw: a failed allocation makes the new-expression answer null.
class VYX_OBJECTS_API HeapOperators
{
public:
    static void* operator new(size_t size) noexcept;
    static void* operator new[](size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
    static void* operator new(size_t size, const char* file, int line) noexcept;
    static void operator delete(void* block, const char* file, int line) noexcept;
    // The nothrow forms behave the same (these operators never throw).
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
    static void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new[](size); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
    static void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete[](block); }
    // Placement forms stay available to derived classes.
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void* operator new[](size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
    static void operator delete[](void*, void*) noexcept {}
};
} // namespace Vyx::Objects

// Allocation from a given allocator. Null on failure (also for a null
// allocator), never an exception. Arrays of classes with destructors get
// their element count in front of the first element from the compiler, so
// `delete[]` runs every destructor; a byte size that overflows reaches the
// allocator as the largest size, which it refuses.
VYX_OBJECTS_API void* operator new(size_t size, Vyx::Objects::IMemoryAllocator* allocator) noexcept;
VYX_OBJECTS_API void* operator new[](size_t size, Vyx::Objects::IMemoryAllocator* allocator) noexcept;
// Matching deletes, used when a constructor throws.
VYX_OBJECTS_API void operator delete(void* block, Vyx::Objects::IMemoryAllocator* allocator) noexcept;
VYX_OBJECTS_API void operator delete[](void* block, Vyx::Objects::IMemoryAllocator* allocator) noexcept;

#include "platform/objects/model/ObjModel.h"
