/*
 * Keeps one process-wide list of raw pointers to node caches, so that one call can invalidate
 * stylized data in each of them. The manager does not own the caches. A cache stores its own slot
 * number, with -1 meaning unlisted, and Add and Remove keep that number equal to its real
 * position, which makes removal possible without a search. One spin lock covers both of them and
 * the invalidation walk.
 */
#include "core/nodes/AttributeResourceManager.h"

#include "core/nodes/AttributeCache.h"

#include <atomic>
#include <cstring>
#include <new>

namespace Vyx
{
namespace Graphics
{
namespace
{
std::atomic<AttributeResourceManager*> gManager{nullptr};
} // namespace

AttributeResourceManager& AttributeResourceManager::Instance()
{
    AttributeResourceManager* manager = gManager.load(std::memory_order_acquire);
    if (manager)
        return *manager;
    AttributeResourceManager* made = new AttributeResourceManager();
    // When two threads both find no manager, one exchange succeeds. The loser's call loads the
    // winner's pointer into manager, so it deletes its own instance and returns the shared one.
    if (gManager.compare_exchange_strong(manager, made, std::memory_order_acq_rel))
        return *made;
    delete made;
    return *manager;
}

bool AttributeResourceManager::Exists()
{
    return gManager.load() != nullptr;
}

void AttributeResourceManager::Release()
{
    AttributeResourceManager* manager = gManager.exchange(nullptr);
    delete manager;
}

AttributeResourceManager::~AttributeResourceManager()
{
    // Listed caches may outlive the manager, so they are told they are unlisted but are not
    // deleted.
    for (int i = mCount - 1; i >= 0; --i)
        mCaches[i]->CacheIndex(-1);
    delete[] mCaches;
}

void AttributeResourceManager::Add(AttributeCache* cache)
{
    if (!cache)
        return;
    tbb::spin_mutex::scoped_lock lock(mMutex);
    if (cache->CacheIndex() >= 0)
        return;
    if (mCount >= mCapacity)
    {
        // Starting from empty, the capacity goes 0, 2, 6, 14.
        int capacity = mCount * 2 + 2;
        AttributeCache** grown = new (std::nothrow) AttributeCache*[capacity];
        if (!grown)
            return; // stays unlisted with index -1
        if (mCount > 0)
            std::memcpy(grown, mCaches, sizeof(AttributeCache*) * mCount);
        delete[] mCaches;
        mCaches = grown;
        mCapacity = capacity;
    }
    cache->CacheIndex(mCount);
    mCaches[mCount++] = cache;
}

void AttributeResourceManager::Remove(AttributeCache* cache)
{
    if (!cache)
        return;
    tbb::spin_mutex::scoped_lock lock(mMutex);
    int i = cache->CacheIndex();
    cache->CacheIndex(-1);
    if (i < 0 || i >= mCount || mCaches[i] != cache)
        return;
    // The last cache fills the gap, so list order is not preserved. Removing slot 1 of 4 moves
    // slot 3 to slot 1 and gives that cache index 1. If the removed cache was itself last, i
    // equals the new count and no index is rewritten.
    mCaches[i] = mCaches[mCount - 1];
    --mCount;
    if (i < mCount)
        mCaches[i]->CacheIndex(i);
}
} // namespace Graphics
} // namespace Vyx

namespace Vyx::Graphics
{
void AttributeResourceManager::InvalidateAllStylizedData(Devices::FragmentGraph* graph)
{
    if (!graph)
        return;
    // The spin lock is not recursive and is held for the whole walk, so a cache must not call Add
    // or Remove from inside its invalidation.
    tbb::spin_mutex::scoped_lock lock(mMutex);
    for (int i = 0; i < mCount; ++i)
        if (mCaches[i])
            mCaches[i]->InvalidateAllStylizedData(graph);
}
} // namespace Vyx::Graphics
