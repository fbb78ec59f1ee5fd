#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

#include <tbb/concurrent_queue.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/spin_mutex.h>

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// A batch of free states; its own storage comes from a fixed-block pool.
class VYX_GRAPHICS_API TraversalStatePooledArrayList : public Objects::_ListBase<TraversalState*>
{
public:
    static TraversalStatePooledArrayList* New();
    static void Destroy(TraversalStatePooledArrayList* batch);

private:
    TraversalStatePooledArrayList() = default;
    ~TraversalStatePooledArrayList() override = default;
};

// The free states of one thread: an active and a spare batch.
struct TraversalStateThreadLocalPool
{
    TraversalStatePooledArrayList* active = nullptr;
    TraversalStatePooledArrayList* spare = nullptr;
    tbb::concurrent_queue<TraversalStatePooledArrayList*>* shared = nullptr;
    int threshold = 64;
};

// Recycles traversal states process-wide, with thread-local free lists when
// concurrent pooling is on and one locked list when it is off.
class VYX_GRAPHICS_API TraversalStatePool
{
public:
    static TraversalStatePool& Instance();
    static bool Exists();
    static TraversalState* Acquire();
    static void Release(TraversalState* state);

    int Threshold() const { return mThreshold; }
    void Threshold(int value) { mThreshold = value; }
    // The number of free states held by the calling thread's batches, or by
    // the shared list when concurrent pooling is off.
    int FreeCountOfThisThread();
    // Destroys the free states of the calling thread's batches and its slot
    // of the pool; its next use of the pool starts from an empty slot. Runs
    // by itself when a thread that used the pool ends, so that threads that
    // come and go leave no states behind.
    static void ReleaseThisThread();

private:
    TraversalStatePool();
    ~TraversalStatePool();
    static void DestroyInstance(void*);
    TraversalStateThreadLocalPool* Local();
    TraversalState* AcquireImp();
    void ReleaseImp(TraversalState* state);

    tbb::enumerable_thread_specific<TraversalStateThreadLocalPool*> mLocals;
    tbb::concurrent_queue<TraversalStatePooledArrayList*> mShared;
    int mThreshold = 64;
    Objects::_ListBase<TraversalState*> mSharedList;
    tbb::spin_mutex mSharedMutex;
    // Tells this pool apart from an earlier one made at the same address, for
    // the threads' caches of their slot.
    unsigned mGeneration;
};
} // namespace Graphics
} // namespace Vyx
