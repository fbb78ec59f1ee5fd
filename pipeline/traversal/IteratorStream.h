#pragma once

#include <atomic>

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class DrawContextPool;
class TraversalState;

// One iterator of a pass with the state its nodes start from. Fresh
// iterators are begun with MoveFirst; parked ones resumed with Synchronized.
struct IteratorItem
{
    Objects::IWorldIterator* iterator = nullptr;
    TraversalState* parent = nullptr;
    bool fresh = true;
    DrawContextPool* pool = nullptr;
};

// The work of a pass: a stack of iterators (taken from the end, so the walk
// goes depth first) and a stack of parked (deferred) iterators under a byte
// spin lock.
class VYX_GRAPHICS_API IteratorStream : public Objects::_ArrayList<IteratorItem>
{
public:
    explicit IteratorStream(Devices::ADrawContext& dc);
    ~IteratorStream() override;
    // A stream owns its parked iterators and its pool, so it is not copied.
    IteratorStream(const IteratorStream&) = delete;
    IteratorStream& operator=(const IteratorStream&) = delete;

    // Takes the main list's last item while the pass is not aborted. Inline:
    // the serial walk takes every item through it.
    bool PopMain(IteratorItem& item)
    {
        if (Count() == 0 || Aborted())
            return false;
        item = GetAt(Count() - 1);
        SetAt(Count() - 1, IteratorItem());
        SetCount(Count() - 1);
        return true;
    }
    // Takes the deferred list's last item when it is ready (its iterator does
    // not ask to be deferred) or when forced.
    bool PopDeferred(IteratorItem& item, bool force);
    // True when the deferred list's last item is ready.
    bool DeferredReady();
    void PushDeferred(const IteratorItem& item);
    int DeferredCount();
    // Gives back every queued iterator and state, releases the pool's thread
    // contexts and clears the abort flag.
    void Clear();

    DrawContextPool& Pool() { return *mPool; }
    bool Aborted() const { return mAborted.load(std::memory_order_relaxed); }
    void Abort() { mAborted.store(true, std::memory_order_relaxed); }

private:
    static void ClearList(Objects::_ArrayList<IteratorItem>& list);

    // Made with the first parked iterator.
    Objects::AutoPtr<Objects::_ArrayList<IteratorItem>> mDeferred;
    Objects::Threads::SpinMutex mLock;
    Objects::AutoPtr<DrawContextPool> mPool;
    std::atomic<bool> mAborted{false};
};
} // namespace Graphics
} // namespace Vyx
