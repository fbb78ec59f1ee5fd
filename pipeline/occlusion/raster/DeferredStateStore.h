#pragma once

#include <tbb/concurrent_queue.h>
#include <tbb/enumerable_thread_specific.h>

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;
class TraversalStateArray;

// States an agent keeps to hand back to the pipeline after the traversal:
// each thread appends to an open array of its own; a full array goes to a
// queue. Push may run on any thread (and on read-back threads); TakeBatch,
// PopOne and Clear run on the thread that drives the pipeline.
class VYX_GRAPHICS_INTERNAL DeferredStateStore
{
public:
    explicit DeferredStateStore(int batchSize) : mBatchSize(batchSize > 0 ? batchSize : 1) {}
    DeferredStateStore(const DeferredStateStore&) = delete;
    DeferredStateStore& operator=(const DeferredStateStore&) = delete;
    ~DeferredStateStore() { Clear(); }

    // Keeps the state; a state that cannot be kept (no memory) is deleted,
    // so that it never leaks.
    void Push(TraversalState* state);
    // An array of states, given away to the caller (who deletes it); null
    // when none is left.
    TraversalStateArray* TakeBatch();
    // One state, given away; null when none is left.
    TraversalState* PopOne();
    // Deletes every state kept.
    void Clear();
    int BatchSize() const { return mBatchSize; }

private:
    tbb::enumerable_thread_specific<TraversalStateArray*> mOpen{nullptr};
    tbb::concurrent_queue<TraversalStateArray*> mFull;
    int mBatchSize;
    TraversalStateArray* mHandingOut = nullptr;
};
} // namespace Graphics
} // namespace Vyx
