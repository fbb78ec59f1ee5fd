// The test binary's global allocation operators. Every block comes from
// malloc, whichever way it is allocated, so that blocks cross freely between
// routed and plain allocations: the foundation's default allocator is
// malloc-compatible, and so is the tests' CountingAllocator.

#include "tests/platform/devices/RoutedAllocation.h"

#include <cstdlib>
#include <new>

#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/IMemoryAllocator.h"

namespace
{
thread_local bool tRouted = false;

void* Allocate(size_t size)
{
    if (size == 0)
        size = 1;
    Vyx::Objects::IMemoryAllocator* allocator = Vyx::Objects::ObjModel::mDefaultAllocator;
    return tRouted && allocator ? allocator->Allocate(size) : std::malloc(size);
}

void Free(void* block)
{
    if (!block)
        return;
    Vyx::Objects::IMemoryAllocator* allocator = Vyx::Objects::ObjModel::mDefaultAllocator;
    if (tRouted && allocator)
        allocator->Free(block);
    else
        std::free(block);
}
} // namespace

namespace DeviceTests
{
RoutedAllocation::RoutedAllocation() : mOuter(!tRouted)
{
    tRouted = true;
}

RoutedAllocation::~RoutedAllocation()
{
    if (mOuter)
        tRouted = false;
}
} // namespace DeviceTests

void* operator new(size_t size)
{
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* block) noexcept
{
    Free(block);
}

void operator delete[](void* block) noexcept
{
    Free(block);
}

void operator delete(void* block, size_t) noexcept
{
    Free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    Free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Free(block);
}
