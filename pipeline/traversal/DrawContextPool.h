#pragma once

#include <atomic>

#include <tbb/enumerable_thread_specific.h>

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// One draw context per thread of a pass. Only Direct3D 11 and 12 devices get
// per-thread device contexts (SupportsContexts), and only when the context the
// pool is made from is multi-threaded. On every other device the threads of a
// multi-threaded pass still get their own copy of the main context, on the
// main device: a context is written by every draw (world matrix, active
// item), so threads that shared one would draw with each other's values.
//
// Contexts are counted while somebody counts them: a context whose count is 0
// belongs to its caller (often it lives on the caller's stack) and is used
// without being counted.
class VYX_GRAPHICS_API DrawContextPool
{
public:
    explicit DrawContextPool(Devices::ADrawContext& dc);
    ~DrawContextPool();
    DrawContextPool(const DrawContextPool&) = delete;
    DrawContextPool& operator=(const DrawContextPool&) = delete;

    // Releases what the previous pass left and takes `dc` as the main context.
    void SetDrawContext(Devices::ADrawContext& dc);
    bool SupportsContexts() const { return mSupportsContexts; }
    Devices::ADrawContext* GetDrawContext() const { return mMain; }

    // The calling thread's context, valid for the rest of the pass. The pool
    // keeps it alive; the caller takes no reference.
    Devices::ADrawContext* Acquire();
    // Flushes the per-thread contexts and keeps them for the next pass (keep)
    // or releases them. Returns the main context.
    Devices::ADrawContext* Release(bool keep);

    // The number of per-thread contexts made so far (0 when all threads share
    // the main context, as in single-threaded passes).
    int ThreadContextCount() const;
    // The number of flushes Release has run.
    int FlushCount() const { return mFlushCount; }

private:
    struct Slot
    {
        Objects::AutoPtr<Devices::ADrawContext> context;
        bool valid = false;
    };

    void TakeMain(Devices::ADrawContext& dc);
    void DropMain();
    void PrepareDevice();

    tbb::enumerable_thread_specific<Slot> mSlots;
    Devices::ADrawContext* mMain = nullptr;
    bool mMainCounted = false;
    bool mSupportsContexts = false;
    bool mPerThread = false;
    bool mDx12 = false;
    // Written by every thread's first Acquire of a pass, read by Release.
    std::atomic<bool> mReleased{true};
    std::atomic<bool> mFlushed{true};
    int mFlushCount = 0;
};
} // namespace Graphics
} // namespace Vyx
