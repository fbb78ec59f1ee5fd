#pragma once

#include "platform/objects/threads/Lock.h"
#include "platform/objects/threads/Mutex.h"

#include <atomic>

namespace Vyx
{
namespace Graphics
{
// Brings the cell trees of a world to rest before passes reach them. Edits,
// made while no pass runs, mark the trees changed; the first pass to start
// afterwards splits and folds their cells under the mutex, while passes
// starting with it wait, so no pass ever sees a cell half-way through a split
// or a fold and no cell is freed while a pass can still reach it. Until the
// next edit the cells stay as they are, and their iterators take no lock.
class CellSettling
{
public:
    // Marks the trees as changed: the next pass settles them again.
    void Changed() { mSettled.store(false, std::memory_order_relaxed); }
    // True once a settle has run and nothing has changed since; read with
    // acquire order, so that a thread that sees it also sees the settled
    // cells.
    bool Settled() const { return mSettled.load(std::memory_order_acquire); }
    // Runs `settle` when the trees changed since the last settle, once,
    // whatever the number of passes that start at the same time.
    template <class F>
    void Settle(F&& settle)
    {
        if (Settled())
            return;
        Objects::Threads::Lock lock(mMutex);
        if (mSettled.load(std::memory_order_relaxed))
            return;
        settle();
        // What the settle itself changed is settled with the rest.
        mSettled.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> mSettled{false};
    Objects::Threads::Mutex mMutex;
};
} // namespace Graphics
} // namespace Vyx
