#pragma once

#include <atomic>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/task_group.h>

#include "pipeline/agents/AAgent.h"
#include "pipeline/lists/DrawArrayMap.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class TraversalStateList;

// Turns visited states into draws. Single-threaded passes draw each state at
// once; multi-threaded passes draw at once (Direct3D 11/12), group per-item
// states into per-thread draw-array maps (Direct3D 11/12 with state sorting),
// or queue them: on OpenGL core for the calling thread to draw, on Direct3D 9
// for one draw task.
class VYX_GRAPHICS_API DrawAgent : public AAgent
{
public:
    DrawAgent();

    VYX_CLASS_IDENTITY(DrawAgent, u"DrawAgent", AAgent)
    VYX_CLONE_NEW(DrawAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    VYX_AGENT_TAKES_RUNS
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world, DrawContextPool& pool) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::GetDeferred;
    TraversalState* GetDeferred(Devices::ADrawContext& dc) override;

    // Drawn at the end of the traversal with the stream's pool.
    void EndOfTraversal(DrawContextPool& pool);
    // At the end of each traversal item on the visiting thread: answers
    // whether the device's command mode is to be reset.
    bool EndOfItem(Devices::ADrawContext& dc);

    int DrawMode() const { return mDrawMode; }
    TraversalStateList* DrawQueue() const { return mDrawQueue; }
    Objects::Threads::SpinMutex& QueueLock() { return mQueueLock; }

protected:
    ~DrawAgent() override;

private:
    void DrawAtOnce(Devices::ADrawContext& dc, TraversalState* state);
    // Hands `sink` what a queuing pass draws of `state` later: one state
    // per item, or one copy of it when its draw order is kept.
    template <class Sink>
    void Split(TraversalState* state, Sink&& sink);
    void Queue(TraversalState* state);
    // A run's states for the shared queue (Direct3D 9 and OpenGL core),
    // added under one lock in their order.
    void QueueRun(TraversalState* const* states, int count, EAgentControl* results);
    void FinishPendingDrawing(Devices::ADrawContext& dc);
    void SpawnDrawTask();
    void DrainQueue();
    DrawArrayMap* ThreadMap();
    // The calling thread's slot in mThreadMaps (which must exist).
    DrawArrayMap*& ThreadSlot();

    Objects::AutoPtr<TraversalStateList> mDrawQueue;
    Devices::ADrawContext* mContext = nullptr;
    bool mContextCounted = false;
    int mDrawMode = 0;
    Objects::AutoPtr<tbb::task_group> mDrawTasks;
    std::atomic<int> mTaskSpawned{0};
    Objects::Threads::SpinMutex mQueueLock;
    // The maps it holds are the agent's too, and are deleted with it.
    Objects::AutoPtr<tbb::enumerable_thread_specific<DrawArrayMap*>> mThreadMaps;
    // A number that tells this set of maps from every other one made.
    uint64_t mThreadMapsId = 0;
    Objects::AutoPtr<DrawArrayMap> mSharedMap;
};
} // namespace Graphics
} // namespace Vyx
