#include "foundation/PooledAllocation.h"

#include <mutex>

namespace Vyx::Objects
{

namespace
{
// Pools are made rarely (once per type and release count), so one lock for
// all of them is enough.
std::mutex& PoolCreationLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

IFixedBlockAllocator* MakePool(std::atomic<IFixedBlockAllocator*>& pool, std::atomic<int>& generation,
                               size_t blockSize, int blockCount)
{
    std::lock_guard<std::mutex> guard(PoolCreationLock());
    const int release = ObjModel::mReleaseCount.load(std::memory_order_relaxed);
    IFixedBlockAllocator* current = pool.load(std::memory_order_acquire);
    if (current)
    {
        const int g = generation.load(std::memory_order_relaxed);
        if (g == -1 || g == release)
            return current;
    }
    IFixedBlockAllocatorCreator* creator = ObjModel::mConcurrentFixedBlockAllocatorCreator;
    if (!creator)
        return nullptr;
    IFixedBlockAllocator* fresh = creator->Create(HeapManager::mDefaultHeapHandle, blockSize, blockCount, -1);
    if (!fresh)
        return nullptr;
    // The previous pool, if any, is left alone: the foundation changes its
    // release count only when no block of it is alive.
    generation.store(release, std::memory_order_relaxed);
    pool.store(fresh, std::memory_order_release);
    return fresh;
}

} // namespace Vyx::Objects
