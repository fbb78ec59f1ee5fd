/*
 * Hands out free traversal states and takes them back, creating a new one when no free one is at
 * hand. With concurrent pooling on, a thread keeps its free states in a slot of its own holding
 * two batches, and surplus batches pass between threads through a shared queue. With it off, one
 * list under a spin lock serves all threads. The two stores do not feed each other, so a state
 * released in one mode is not found by a request made in the other. The pool is made on first use
 * and destroyed by the shutdown callback.
 */
#include "core/states/TraversalStatePool.h"

#include "core/states/TraversalState.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/IFixedBlockAllocator.h"
#include "platform/objects/IFixedBlockAllocatorCreator.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"

#include <atomic>
#include <mutex>
#include <new>

namespace Vyx
{
namespace Graphics
{
namespace
{
std::atomic<TraversalStatePool*> gPool{nullptr};
// Held while the pool is made, while it is destroyed and while an ending thread detaches its slot,
// so that none of these overlap.
std::mutex gPoolCreation;

// Batches come from one fixed-block pool, made again when the foundation's
// release count has changed since it was made.
Objects::IFixedBlockAllocator* gBatchAllocator = nullptr;
int gBatchAllocatorGeneration = 0;
std::mutex gBatchAllocatorMutex;

// Null when no allocator creator is installed. The null pointer then makes the next call try
// again, even if the release count has not changed.
Objects::IFixedBlockAllocator* BatchAllocator()
{
    std::lock_guard<std::mutex> lock(gBatchAllocatorMutex);
    int generation = Objects::ObjModel::mReleaseCount.load();
    if (!gBatchAllocator || generation != gBatchAllocatorGeneration)
    {
        Objects::IFixedBlockAllocatorCreator* creator =
            Objects::ObjModel::mConcurrentFixedBlockAllocatorCreator;
        gBatchAllocator = creator ? creator->Create(Objects::HeapManager::mDefaultHeapHandle,
                                                    sizeof(TraversalStatePooledArrayList), 32, -1)
                                  : nullptr;
        gBatchAllocatorGeneration = generation;
    }
    return gBatchAllocator;
}
} // namespace

// Null when there is no allocator or no block to be had; ReleaseImp then destroys the state
// instead of pooling it.
TraversalStatePooledArrayList* TraversalStatePooledArrayList::New()
{
    Objects::IFixedBlockAllocator* allocator = BatchAllocator();
    void* block = allocator ? allocator->Allocate() : nullptr;
    if (!block)
        return nullptr;
    return ::new (block) TraversalStatePooledArrayList();
}

// Ends the batch alone, not the states it lists: callers have emptied it or destroyed its states
// before. The destructor is called by hand because the object was built by placement new in a
// block of the allocator.
void TraversalStatePooledArrayList::Destroy(TraversalStatePooledArrayList* batch)
{
    if (!batch)
        return;
    batch->~TraversalStatePooledArrayList();
    if (Objects::IFixedBlockAllocator* allocator = BatchAllocator())
        allocator->Free(batch);
}

TraversalStatePool& TraversalStatePool::Instance()
{
    // Fast path without the lock. The acquire load pairs with the release store below, so a thread
    // that sees the pointer also sees the finished pool.
    TraversalStatePool* pool = gPool.load(std::memory_order_acquire);
    if (pool)
        return *pool;
    std::lock_guard<std::mutex> lock(gPoolCreation);
    // Looked at again under the lock, since another thread may have made the pool while this one
    // waited.
    pool = gPool.load();
    if (!pool)
    {
        pool = new TraversalStatePool();
        gPool.store(pool, std::memory_order_release);
        Devices::Sys::AddShutdownCallback(&TraversalStatePool::DestroyInstance, nullptr);
    }
    return *pool;
}

// Unlike Instance, asking does not create the pool.
bool TraversalStatePool::Exists()
{
    return gPool.load() != nullptr;
}

void TraversalStatePool::DestroyInstance(void*)
{
    // Under the creation lock, so that a thread ending at the same time
    // finds either the whole pool or none.
    std::lock_guard<std::mutex> lock(gPoolCreation);
    TraversalStatePool* pool = gPool.exchange(nullptr);
    delete pool;
}

namespace
{
// The first pool gets number 1, so the 0 of an empty LocalCache does not match it.
std::atomic<unsigned> gPoolGenerations{0};

// The calling thread's slot of the pool it last used, so that the slot is
// looked up in the thread-specific container once per thread and pool.
struct LocalCache
{
    const TraversalStatePool* pool = nullptr;
    unsigned generation = 0;
    TraversalStateThreadLocalPool* local = nullptr;
    // The thread's slot in the pool's table, emptied when the thread ends.
    TraversalStateThreadLocalPool** slot = nullptr;
};
thread_local LocalCache tLocalCache;

// Gives the thread's free states back when a thread that made a slot ends.
// Apart from the cache so that the cache's reads stay plain.
struct ThreadEnd
{
    // Set by Local once the thread has a slot. That write is also the use that brings the thread's
    // ThreadEnd into being, and with it the destructor call at thread end.
    bool armed = false;
    ~ThreadEnd()
    {
        if (armed)
            TraversalStatePool::ReleaseThisThread();
    }
};
thread_local ThreadEnd tThreadEnd;

// Requires that no other thread can still reach the slot. Either batch may be null, as the active
// one is just after it became the spare.
void DestroyLocal(TraversalStateThreadLocalPool* local)
{
    for (TraversalStatePooledArrayList* batch : {local->active, local->spare})
    {
        if (!batch)
            continue;
        for (int i = batch->Count() - 1; i >= 0; --i)
            TraversalState::Destroy((*batch)[i]);
        TraversalStatePooledArrayList::Destroy(batch);
    }
    delete local;
}
} // namespace

TraversalStatePool::TraversalStatePool() : mGeneration(gPoolGenerations.fetch_add(1) + 1) {}

TraversalStatePool::~TraversalStatePool()
{
    for (int i = mSharedList.Count() - 1; i >= 0; --i)
        TraversalState::Destroy(mSharedList[i]);
    mSharedList.Clear();
    // Entries of threads that have ended are null, emptied by ReleaseThisThread.
    for (TraversalStateThreadLocalPool* local : mLocals)
        if (local)
            DestroyLocal(local);
    mLocals.clear();
    // Batches left in the queue belong to no thread's slot, so their states have to be destroyed
    // here.
    TraversalStatePooledArrayList* batch = nullptr;
    while (mShared.try_pop(batch))
    {
        for (int i = batch->Count() - 1; i >= 0; --i)
            TraversalState::Destroy((*batch)[i]);
        TraversalStatePooledArrayList::Destroy(batch);
    }
}

// The calling thread's slot, made on first use. Null when memory for it runs out; a cached null is
// not accepted, so the next call tries again.
TraversalStateThreadLocalPool* TraversalStatePool::Local()
{
    LocalCache& cache = tLocalCache;
    // The address alone would not do: a slot cached from an earlier pool at this address was
    // destroyed with that pool.
    if (cache.pool == this && cache.generation == mGeneration && cache.local)
        return cache.local;
    bool exists = false;
    TraversalStateThreadLocalPool*& slot = mLocals.local(exists);
    // An entry can exist and still be null, after ReleaseThisThread or a failed allocation.
    if (!exists || !slot)
    {
        slot = new (std::nothrow) TraversalStateThreadLocalPool();
        if (slot)
        {
            slot->shared = &mShared;
            // Copied once, so a later change of the pool's threshold reaches only slots made after
            // it.
            slot->threshold = mThreshold;
        }
    }
    cache = LocalCache{this, mGeneration, slot, &slot};
    if (slot)
        tThreadEnd.armed = true;
    return slot;
}

void TraversalStatePool::ReleaseThisThread()
{
    LocalCache& cache = tLocalCache;
    TraversalStateThreadLocalPool* local = nullptr;
    {
        std::lock_guard<std::mutex> lock(gPoolCreation);
        TraversalStatePool* pool = gPool.load();
        // A slot of a pool that is gone went with it.
        if (pool && cache.pool == pool && cache.generation == pool->mGeneration && cache.slot)
        {
            // Taken out of the table under the lock; otherwise the pool's destructor could destroy
            // the same batches again.
            local = *cache.slot;
            *cache.slot = nullptr;
        }
        cache = LocalCache{};
    }
    // The states are the thread's alone now: destroyed outside the lock.
    if (local)
        DestroyLocal(local);
}

TraversalState* TraversalStatePool::Acquire()
{
    return Instance().AcquireImp();
}

void TraversalStatePool::Release(TraversalState* state)
{
    if (state)
        Instance().ReleaseImp(state);
}

// Takes the last state of the active batch, refilled from the spare or else the shared queue,
// before making a new one. A recycled state is returned as it was released; nothing is reset here.
TraversalState* TraversalStatePool::AcquireImp()
{
    if (!TraversalState::mUseConcurrentTraversalStatePool)
    {
        {
            tbb::spin_mutex::scoped_lock lock(mSharedMutex);
            int n = mSharedList.Count();
            if (n > 0)
            {
                TraversalState* state = mSharedList[n - 1];
                mSharedList.SetCount(n - 1);
                return state;
            }
        }
        return TraversalState::Construct();
    }
    TraversalStateThreadLocalPool* local = Local();
    if (!local)
        return TraversalState::Construct();
    if (local->active && local->active->Count() == 0)
    {
        // Dropping the empty batch makes room for the spare or a shared one below.
        TraversalStatePooledArrayList::Destroy(local->active);
        local->active = nullptr;
    }
    if (!local->active)
    {
        if (local->spare)
        {
            local->active = local->spare;
            local->spare = nullptr;
        }
        else
        {
            TraversalStatePooledArrayList* batch = nullptr;
            if (local->shared->try_pop(batch))
                local->active = batch;
        }
    }
    if (local->active)
    {
        int n = local->active->Count();
        if (n > 0)
        {
            TraversalState* state = (*local->active)[n - 1];
            local->active->SetCount(n - 1);
            if (state)
                return state;
        }
    }
    return TraversalState::Construct();
}

void TraversalStatePool::ReleaseImp(TraversalState* state)
{
    if (!TraversalState::mUseConcurrentTraversalStatePool)
    {
        tbb::spin_mutex::scoped_lock lock(mSharedMutex);
        if (mSharedList.Add(state))
            return;
        // Unlocked first, so that other threads do not spin while the state is destroyed.
        lock.release();
        TraversalState::Destroy(state); // not recorded: do not leak it
        return;
    }
    TraversalStateThreadLocalPool* local = Local();
    if (local && !local->active)
        local->active = TraversalStatePooledArrayList::New();
    // Whichever step fails, the state is destroyed, so the caller has given it up in every case.
    if (!local || !local->active || !local->active->Add(state))
    {
        TraversalState::Destroy(state);
        return;
    }
    // With a threshold of 64, the 64th release in a row makes the active batch the spare; the
    // 128th pushes that spare to the queue and keeps the second batch. A thread that alternates
    // acquire and release at this boundary moves one batch between spare and active without
    // touching the queue.
    if (local->active->Count() >= local->threshold)
    {
        if (local->spare)
            local->shared->push(local->spare);
        local->spare = local->active;
        local->active = nullptr;
    }
}

// Batches waiting in the shared queue are not counted. With concurrent pooling on, asking creates
// the thread's slot if it has none.
int TraversalStatePool::FreeCountOfThisThread()
{
    if (!TraversalState::mUseConcurrentTraversalStatePool)
    {
        tbb::spin_mutex::scoped_lock lock(mSharedMutex);
        return mSharedList.Count();
    }
    TraversalStateThreadLocalPool* local = Local();
    if (!local)
        return 0;
    return (local->active ? local->active->Count() : 0) + (local->spare ? local->spare->Count() : 0);
}
} // namespace Graphics
} // namespace Vyx
