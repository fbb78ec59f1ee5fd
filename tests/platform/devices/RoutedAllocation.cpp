// The test binary's global allocation operators. Every block comes from
// malloc in the end, whichever way it is allocated, so that blocks cross
// freely between routed and plain allocations. A routed allocation goes to
// the foundation's default allocator (a CountingAllocator while a test
// counts), which serves from the global operators again: calls made from
// inside the default allocator, routed or not, take malloc directly, so that
// each allocation is counted once.

#include "tests/platform/devices/RoutedAllocation.h"

#include <cstdlib>
#include <new>

#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/IMemoryAllocator.h"
#include "tests/platform/objects/TestSupport.h"

namespace
{
thread_local bool tRouted = false;
// Set while a routed call is in the foundation's allocator.
thread_local bool tInAllocator = false;

void* Allocate(size_t size)
{
    if (size == 0)
        size = 1;
    Vyx::Objects::IMemoryAllocator* allocator = Vyx::Objects::ObjModel::mDefaultAllocator;
    if (!tRouted || tInAllocator || VyxTest::CountingAllocator::IsForwarding() || !allocator)
        return std::malloc(size);
    tInAllocator = true;
    void* block = allocator->Allocate(size);
    tInAllocator = false;
    return block;
}

void Free(void* block)
{
    if (!block)
        return;
    Vyx::Objects::IMemoryAllocator* allocator = Vyx::Objects::ObjModel::mDefaultAllocator;
    if (!tRouted || tInAllocator || VyxTest::CountingAllocator::IsForwarding() || !allocator)
    {
        std::free(block);
        return;
    }
    tInAllocator = true;
    allocator->Free(block);
    tInAllocator = false;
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
