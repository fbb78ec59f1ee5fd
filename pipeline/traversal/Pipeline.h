#pragma once

#include <atomic>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "pipeline/agents/Agent.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
class APipeline;
class DrawAgent;
class DrawContextPool;
class TraversalStateArray;
class TraversalStateList;

// The scene filter with which a pass asks worlds and nodes for iterators.
inline Objects::ESceneFilter SceneFilterOf(const Devices::ADrawContext& dc)
{
    return Objects::ESceneFilter(dc.SceneFilter());
}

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

    // Takes the main list's last item while the pass is not aborted.
    bool PopMain(IteratorItem& item);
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

// Drives traversal passes of a world through an ordered list of agents:
// serially, in parallel on the task scheduler, or, on OpenGL-core devices, on
// the process's traversal thread while the calling thread draws.
class VYX_GRAPHICS_API APipeline : public Objects::IBaseInterface
{
public:
    APipeline();
    ~APipeline() override;
    // A pipeline owns its agents and stream, so it is not copied.
    APipeline(const APipeline&) = delete;
    APipeline& operator=(const APipeline&) = delete;

    void* GetInterface(Objects::UString* id) override;

    // Takes ownership of the list (deleting a different previous list and its
    // agents).
    void Agents(ListOfAgents* agents);
    ListOfAgents* Agents() const { return mAgents; }
    bool MultiThreaded() const { return mMultiThreaded; }
    void MultiThreaded(bool on) { mMultiThreaded = on; }
    bool EnableOccurrencePath() const { return mEnableOccurrencePath; }
    void EnableOccurrencePath(bool on) { mEnableOccurrencePath = on; }

    // One pass over `world`. The pass owns `root` and gives it back.
    virtual void Run(Devices::ADrawContext& dc, TraversalState* root, Objects::IWorld* world);

    // Stops the OpenGL-core traversal thread; safe when none runs.
    static void Terminate();
    // True while the OpenGL-core traversal thread exists.
    static bool TraversalThreadRunning();

    IteratorStream* Stream() const { return mStream; }

    // The traversal of the iterators of one pass (one object per pass; the
    // parallel loop copies nothing of it).
    struct Traversal;

private:
    void DeferredCycle(Devices::ADrawContext& dc, bool parallel, Objects::ESceneFilter filter);

    Objects::AutoPtr<ListOfAgents> mAgents;
    Objects::AutoPtr<IteratorStream> mStream;
    bool mMultiThreaded = false;
    bool mEnableOccurrencePath = true;
};
} // namespace Graphics
} // namespace Vyx
