/*
 * Collects states from many threads in per-thread arrays and gives them back in batches or singly.
 * Push fills the calling thread's open array and queues it when full; TakeBatch and PopOne empty
 * the queue first and then the open arrays. Those are read without a lock, so no Push may run
 * meanwhile.
 */
#include "pipeline/occlusion/raster/DeferredStateStore.h"

#include <new>

#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateArray.h"

namespace Vyx
{
namespace Graphics
{
void DeferredStateStore::Push(TraversalState* state)
{
    if (!state)
        return;
    TraversalStateArray*& open = mOpen.local();
    if (open && open->Count() >= mBatchSize)
    {
        mFull.push(open);
        open = nullptr;
    }
    if (!open)
        open = new TraversalStateArray(); // pooled: null when out of memory
    if (!open || !open->Add(state))
        state->Delete();
}

TraversalStateArray* DeferredStateStore::TakeBatch()
{
    // A batch that PopOne has begun goes out first, with the states it still holds.
    if (TraversalStateArray* batch = mHandingOut)
    {
        mHandingOut = nullptr;
        return batch;
    }
    TraversalStateArray* batch = nullptr;
    while (mFull.try_pop(batch))
    {
        if (batch && batch->Count() > 0)
            return batch;
        delete batch;
    }
    for (TraversalStateArray*& open : mOpen)
        if (open && open->Count() > 0)
        {
            batch = open;
            open = nullptr;
            return batch;
        }
    return nullptr;
}

TraversalState* DeferredStateStore::PopOne()
{
    if (!mHandingOut)
        mHandingOut = TakeBatch();
    if (!mHandingOut)
        return nullptr;
    // Taken from the end, so nothing has to move: with 3 states left, index 2 goes out and the
    // count becomes 2.
    const int last = mHandingOut->Count() - 1;
    TraversalState* state = (*mHandingOut)[last];
    mHandingOut->SetCount(last);
    if (mHandingOut->Count() == 0)
    {
        delete mHandingOut;
        mHandingOut = nullptr;
    }
    return state;
}

void DeferredStateStore::Clear()
{
    delete mHandingOut;
    mHandingOut = nullptr;
    TraversalStateArray* batch = nullptr;
    while (mFull.try_pop(batch))
        delete batch;
    for (TraversalStateArray*& open : mOpen)
    {
        delete open;
        open = nullptr;
    }
}
} // namespace Graphics
} // namespace Vyx
