/*
 * Keeps the work of a pass: items popped from the unlocked main list, and parked iterators in a
 * second list guarded by a spin lock. Whoever pops an item takes over its iterator and parent
 * state; whatever is still queued is given back by Clear, which also readies the stream for
 * another pass.
 */
#include "pipeline/traversal/IteratorStream.h"

#include <cassert>

#include "core/states/TraversalState.h"
#include "pipeline/traversal/DrawContextPool.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
void GiveBack(TraversalState* state)
{
    if (state)
        state->Delete();
}
} // namespace

IteratorStream::IteratorStream(Devices::ADrawContext& dc) : mPool(new DrawContextPool(dc)) {}

IteratorStream::~IteratorStream()
{
    Clear();
}

// Only the last item is looked at: with a ready A below an unready B, an unforced call returns
// false until B is ready.
bool IteratorStream::PopDeferred(IteratorItem& item, bool force)
{
    if (!mDeferred)
        return false;
    Objects::Threads::SpinLock lock(mLock);
    const int n = mDeferred->Count();
    if (n == 0 || Aborted())
        return false;
    IteratorItem& last = (*mDeferred)[n - 1];
    // Only iterators are parked: PushDeferred is given the pass's own items.
    assert(last.iterator);
    if (!force && last.iterator->IsNextDeferred())
        return false;
    item = last;
    // Blanked so that the array keeps no second pointer to what the caller now owns.
    last = IteratorItem();
    mDeferred->SetCount(n - 1);
    return true;
}

bool IteratorStream::DeferredReady()
{
    if (!mDeferred)
        return false;
    Objects::Threads::SpinLock lock(mLock);
    const int n = mDeferred->Count();
    return n > 0 && !(*mDeferred)[n - 1].iterator->IsNextDeferred();
}

void IteratorStream::PushDeferred(const IteratorItem& item)
{
    // Taken before the list is made, so two threads parking at once cannot both create it.
    Objects::Threads::SpinLock lock(mLock);
    if (!mDeferred)
        mDeferred = new Objects::_ArrayList<IteratorItem>();
    if (!mDeferred || !mDeferred->Add(item))
    {
        // Without room the iterator cannot be kept: its work is dropped.
        if (item.iterator)
            item.iterator->Delete();
        GiveBack(item.parent);
    }
}

int IteratorStream::DeferredCount()
{
    Objects::Threads::SpinLock lock(mLock);
    return mDeferred ? mDeferred->Count() : 0;
}

void IteratorStream::ClearList(Objects::_ArrayList<IteratorItem>& list)
{
    for (int i = list.Count() - 1; i >= 0; --i)
    {
        IteratorItem& item = list[i];
        GiveBack(item.parent);
        if (item.iterator)
            item.iterator->Delete();
        item = IteratorItem();
    }
    list.SetCount(0);
}

void IteratorStream::Clear()
{
    // The main list has no lock, so no thread may still be walking the stream here.
    ClearList(*this);
    if (mDeferred)
    {
        Objects::Threads::SpinLock lock(mLock);
        ClearList(*mDeferred);
    }
    mPool->Release(true);
    // Left set, the flag would make every later pop fail.
    mAborted.store(false);
}
} // namespace Graphics
} // namespace Vyx
