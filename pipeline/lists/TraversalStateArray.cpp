/*
 * Gives an array of owned state pointers its cleanup and its block allocation. Clear deletes the
 * non-null entries and the destructor runs it. Operator new and operator delete apply the same
 * size test to choose between a shared fixed-block pool and the general heap.
 */
#include "pipeline/lists/TraversalStateArray.h"

#include "core/states/TraversalState.h"
#include "platform/objects/IFixedBlockAllocator.h"
#include "platform/objects/IFixedBlockAllocatorCreator.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"

#include <mutex>

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::IFixedBlockAllocator* ArrayPool()
{
    static std::mutex mutex;
    static Objects::IFixedBlockAllocator* pool = nullptr;
    static int generation = 0;
    std::lock_guard<std::mutex> lock(mutex);
    int now = Objects::ObjModel::mReleaseCount.load();
    // A changed release count makes the pool be requested anew. A null pool is requested again on
    // the next call, so a failed creation is retried.
    if (!pool || now != generation)
    {
        Objects::IFixedBlockAllocatorCreator* creator =
            Objects::ObjModel::mConcurrentFixedBlockAllocatorCreator;
        pool = creator ? creator->Create(Objects::HeapManager::mDefaultHeapHandle,
                                         sizeof(TraversalStateArray), 64, -1)
                       : nullptr;
        generation = now;
    }
    return pool;
}

} // namespace

TraversalStateArray::~TraversalStateArray()
{
    Clear();
}

void TraversalStateArray::Clear()
{
    for (int i = 0; i < Count(); ++i)
        if (TraversalState* state = Data()[i])
            state->Delete();
    // With the count at zero, a second Clear, such as the destructor's, finds nothing to delete.
    SetCount(0);
}

void* TraversalStateArray::operator new(size_t size) noexcept
{
    Objects::IFixedBlockAllocator* pool = size == sizeof(TraversalStateArray) ? ArrayPool() : nullptr;
    if (pool)
        return pool->Allocate();
    return ::operator new(size, Objects::ObjModel::mDefaultAllocator);
}

void TraversalStateArray::operator delete(void* block, size_t size) noexcept
{
    if (!block)
        return;
    Objects::IFixedBlockAllocator* pool = size == sizeof(TraversalStateArray) ? ArrayPool() : nullptr;
    if (pool)
        pool->Free(block);
    else
        Objects::VyxDelete(block);
}
} // namespace Graphics
} // namespace Vyx
