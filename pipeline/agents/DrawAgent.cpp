/*
 * Draws the visible items of visited states, at once or later, in a mode that BeginPass picks from
 * the context and its device. Modes 0 and 2 draw inside the visit. Mode 3 collects states in one
 * map per thread, which EndOfTraversal draws in parallel on pool contexts. Modes 4 and 5 fill a
 * locked queue, emptied by a background task in mode 4 and by the finishing thread in mode 5.
 * BeginPass must come first, and visits must be over before GetDeferred or EndPass.
 */
#include "pipeline/agents/DrawAgent.h"

#include <tbb/parallel_for.h>

#include "core/ExactClass.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/traversal/DrawContextPool.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/ImmediateDrawHandler.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* DrawQueueName()
{
    static Objects::UString* name = Objects::Intern(u"DrawQueue");
    return name;
}
Objects::UString* DrawQueueMutexName()
{
    static Objects::UString* name = Objects::Intern(u"DrawQueueMutex");
    return name;
}
Objects::UString* DeviceName(int which)
{
    // The order matters: BeginPass picks the mode by these indices, 0 for Direct3D 9 through 3 for
    // OpenGL.
    static Objects::UString* names[] = {
        Objects::Intern(u"VirtualDeviceDx9"), Objects::Intern(u"VirtualDeviceDx11"),
        Objects::Intern(u"VirtualDeviceDx12"), Objects::Intern(u"VirtualDeviceGLCore")};
    return names[which];
}
} // namespace

DrawAgent::DrawAgent() : mDrawQueue(new TraversalStateList())
{
    auto* queue = new Devices::AParameter(DrawQueueName(), Devices::AParameter::eCountedObject);
    queue->AsCountedObject(mDrawQueue.Get());
    Outputs().Add(queue);
    auto* mutex = new Devices::AParameter(DrawQueueMutexName(), Devices::AParameter::ePointer);
    // Publishes the address of the lock that guards the queue, so that whoever takes the queue
    // from the outputs can lock it as Queue does. The pointer is good only while this agent lives.
    mutex->AsPointer(&mQueueLock);
    mutex->Flags(mutex->Flags() | Devices::AParameter::kFlagSetAndChanged);
    Outputs().Add(mutex);
}

DrawAgent::~DrawAgent()
{
    // The draw tasks finish before the maps they draw go.
    if (mDrawTasks)
        mDrawTasks->wait();
    mDrawTasks = nullptr;
    if (mThreadMaps)
    {
        // The thread slots hold plain pointers, so the maps left in them have to be deleted before
        // the container goes.
        for (DrawArrayMap*& map : *mThreadMaps)
        {
            delete map;
            map = nullptr;
        }
    }
    mThreadMaps = nullptr;
    mSharedMap = nullptr;
    if (mContext && mContextCounted)
        mContext->ReleaseRef();
    if (mDrawQueue)
        mDrawQueue->Clear();
}

bool DrawAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    mTaskSpawned.store(0);
    if (&dc != mContext)
    {
        // A context with a reference count of 0 is not counted by this agent either. The choice is
        // remembered in mContextCounted, so that the later release matches what was done here.
        const bool counted = dc.RefCount() > 0;
        if (counted)
            dc.AddRef();
        if (mContext && mContextCounted)
            mContext->ReleaseRef();
        mContext = &dc;
        mContextCounted = counted;
    }

    // Mode 0 remains for a context that is not multithreaded, has no device or has a device of
    // another class.
    mDrawMode = 0;
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (dc.IsMultiThreaded() && device)
    {
        Objects::UString* name = device->ClassName();
        // Names are compared by address, not by text, which relies on both strings being interned.
        if (name == DeviceName(1) || name == DeviceName(2))
        {
            if (Devices::Sys::mEnableStateSorting)
            {
                mDrawMode = 3;
                if (!mThreadMaps)
                {
                    static std::atomic<uint64_t> sets{0};
                    mThreadMaps = new tbb::enumerable_thread_specific<DrawArrayMap*>(nullptr);
                    // Numbers start at 1, so a thread's initial remembered value of 0 never
                    // matches a real set of maps.
                    mThreadMapsId = sets.fetch_add(1) + 1;
                }
            }
            else
                mDrawMode = 2;
        }
        else if (name == DeviceName(3))
            mDrawMode = 5;
        else if (name == DeviceName(0))
        {
            mDrawMode = 4;
            if (!mDrawTasks)
                mDrawTasks = new tbb::task_group();
        }
    }
    dc.IsDrawing(true);
    return true;
}

[[gnu::always_inline]] inline void DrawAgent::DrawAtOnce(Devices::ADrawContext& dc, TraversalState* state)
{
    // The state is activated once, then each item by its index in the full list. Null and hidden
    // items are skipped without renumbering the others.
    state->Activate(dc);
    Devices::ListOfRenderables& items = state->RenderItems();
    const int count = items.Count();
    for (int i = 0; i < count; ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item || item->RenderHidden())
            continue;
        state->ActivateItem(dc, i);
        item->Draw(dc, false);
    }
}

void DrawAgent::Queue(TraversalState* state)
{
    switch (mDrawMode)
    {
    case 1:
        if (!mSharedMap)
            mSharedMap = new DrawArrayMap();
        // Queue takes ownership of the state, so one that a map refuses must be deleted here.
        if (!mSharedMap->Add(state))
            state->Delete();
        break;
    case 3:
        if (DrawArrayMap* map = ThreadMap(); !map || !map->Add(state))
            state->Delete();
        break;
    default:
    {
        // Every visiting thread shares this queue, unlike the maps of mode 3, which need no lock
        // because each thread adds to its own.
        Objects::Threads::SpinLock lock(mQueueLock);
        mDrawQueue->Add(state);
        break;
    }
    }
}

DrawArrayMap*& DrawAgent::ThreadSlot()
{
    // Asked for every node a thread queues: the thread remembers the slot it
    // was given last, for the set of maps it was given it from. Sets are told
    // apart by a number no other set ever had, not by their address.
    struct Remembered
    {
        uint64_t maps = 0;
        DrawArrayMap** slot = nullptr;
    };
    thread_local Remembered remembered;
    // One remembered slot serves all agents on this thread. A visit for another agent finds a
    // different number and looks the slot up again, so a slot is never used with the wrong set.
    if (remembered.maps != mThreadMapsId)
        remembered = Remembered{mThreadMapsId, &mThreadMaps->local()};
    return *remembered.slot;
}

DrawArrayMap* DrawAgent::ThreadMap()
{
    if (!mThreadMaps)
        return nullptr;
    DrawArrayMap*& map = ThreadSlot();
    // EndOfTraversal empties the slots, so a thread's first queued state of each pass creates a
    // new map.
    if (!map)
        map = new DrawArrayMap();
    return map;
}

template <class Sink>
void DrawAgent::Split(TraversalState* state, Sink&& sink)
{
    // When the draw order matters, the whole state is copied and its items stay together.
    // Otherwise each visible item gets a state of its own that can be sorted separately: four
    // items with one null and one hidden give two states. The sink owns what it receives.
    if (state->PreserveDrawOrder())
    {
        if (Objects::IClone* copy = state->Clone())
            sink(static_cast<TraversalState*>(copy));
    }
    else
    {
        Devices::ListOfRenderables& items = state->RenderItems();
        const int count = items.Count();
        for (int i = 0; i < count; ++i)
        {
            if (!items[i] || items[i]->RenderHidden())
                continue;
            if (TraversalState* itemState = state->CreateItemState(i))
                sink(itemState);
        }
    }
    // The items now live on in the queued states, so the visited state gives them up, hidden ones
    // included.
    state->RenderItems().Clear();
}

void DrawAgent::QueueRun(TraversalState* const* states, int count, EAgentControl* results)
{
    // Taken in batches, so that a run of many items holds the lock for a
    // bounded time.
    constexpr int kBatch = 64;
    TraversalState* batch[kBatch];
    int held = 0;
    auto flush = [&]
    {
        // States are split before the lock is taken, so it is held only while up to 64 finished
        // pointers are added. A run that yields 150 states locks three times, for 64, 64 and 22.
        Objects::Threads::SpinLock lock(mQueueLock);
        for (int k = 0; k < held; ++k)
            mDrawQueue->Add(batch[k]);
        held = 0;
    };
    for (int i = 0; i < count; ++i)
    {
        TraversalState* state = states[i];
        Split(state,
              [&](TraversalState* queued)
              {
                  if (held == kBatch)
                      flush();
                  batch[held++] = queued;
              });
        results[i] = (state->CullingState() & CullState::Occluded) ? ePrune : eContinue;
    }
    if (held > 0)
        flush();
}

[[gnu::always_inline]] inline EAgentControl
DrawAgent::VisitState(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    switch (mDrawMode)
    {
    case 0:
    case 2:
        DrawAtOnce(dc, state);
        break;
    default:
        Split(state, [this](TraversalState* queued) { Queue(queued); });
        if (mDrawMode == 4)
            SpawnDrawTask();
        break;
    }
    // Occlusion is read after the state was drawn or queued, so an occluded node's own items are
    // still handled and only the traversal below it is pruned.
    return (state->CullingState() & CullState::Occluded) ? ePrune : eContinue;
}

void DrawAgent::SpawnDrawTask()
{
    int expected = 0;
    // Only the thread that changes the flag from 0 to 1 starts a task, so many visiting threads do
    // not start one each. DrainQueue sets the flag back when it ends.
    if (!mDrawTasks || !mTaskSpawned.compare_exchange_strong(expected, 1))
        return;
    mDrawTasks->run([this] { DrainQueue(); });
}

// The Direct3D 9 draw task: swaps the queue out, sorts and draws it until it
// is found empty.
void DrawAgent::DrainQueue()
{
    Objects::AutoPtr<TraversalStateList> local(new TraversalStateList());
    local->SortType(eSortMaterial);
    local->IsParallelSort(true);
    for (;;)
    {
        {
            Objects::Threads::SpinLock lock(mQueueLock);
            if (mDrawQueue->Count() == 0)
                break;
            // The local list is empty here, so the swap leaves an empty queue behind. Sorting and
            // drawing then run without the lock while visitors go on queueing.
            local->SwapStates(*mDrawQueue);
        }
        local->Sort();
        if (mContext)
        {
            local->Draw(*mContext);
            if (Devices::Sys::mImmediateDrawHandler)
                Devices::Sys::mImmediateDrawHandler->Flush(*mContext, 0);
        }
        local->Clear();
    }
    mTaskSpawned.store(0);
}

void DrawAgent::FinishPendingDrawing(Devices::ADrawContext& dc)
{
    if (mDrawMode == 4)
    {
        // States may have been queued with no task running, so one is started if needed before the
        // wait.
        SpawnDrawTask();
        if (mDrawTasks)
            mDrawTasks->wait();
    }
    else if (mDrawMode == 5)
    {
        // The queue is read without the lock here, which requires that no thread is still
        // visiting.
        if (mDrawQueue->Count() > 0)
        {
            mDrawQueue->SortType(eSortMaterial);
            mDrawQueue->IsParallelSort(true);
            mDrawQueue->Sort();
            mDrawQueue->Draw(dc);
            mDrawQueue->Clear();
        }
    }
    if (Devices::Sys::mImmediateDrawHandler)
        Devices::Sys::mImmediateDrawHandler->Flush(dc, 0);
}

TraversalState* DrawAgent::GetDeferred(Devices::ADrawContext& dc)
{
    // Pending states are drawn already at this point rather than in EndPass, and nothing is handed
    // on for another visit. EndPass repeats the call for whatever is queued by then.
    FinishPendingDrawing(dc);
    return nullptr;
}

void DrawAgent::EndPass(Devices::ADrawContext& dc, Objects::IWorld*)
{
    FinishPendingDrawing(dc);
}

void DrawAgent::EndPass(Devices::ADrawContext& dc, Objects::IWorld* world, DrawContextPool& pool)
{
    // The maps of mode 3 are not touched by the first call; EndOfTraversal draws them, as it needs
    // the pool.
    EndPass(dc, world);
    EndOfTraversal(pool);
}

void DrawAgent::EndOfTraversal(DrawContextPool& pool)
{
    if (mDrawMode == 3 && mThreadMaps)
    {
        // Each map is drawn on a pool context by one task.
        std::vector<DrawArrayMap*> maps;
        for (DrawArrayMap*& map : *mThreadMaps)
        {
            if (map)
                maps.push_back(map);
            // The slot is cleared because the task below deletes the map; a pointer left here
            // would be used again in the next pass.
            map = nullptr;
        }
        tbb::parallel_for(
            tbb::blocked_range<size_t>(0, maps.size()),
            [&](const tbb::blocked_range<size_t>& r)
            {
                for (size_t i = r.begin(); i != r.end(); ++i)
                {
                    Devices::ADrawContext* dc = pool.Acquire();
                    const int drawn = dc ? maps[i]->Draw(*dc) : 0;
                    // A null context leaves `drawn` at 0, so this test also guards the use of
                    // `dc`. The map is deleted whether or not it was drawn.
                    if (drawn > 0 && dc->VirtualDevice())
                        dc->VirtualDevice()->CommandMode(Devices::eCommandModeDrawn);
                    delete maps[i];
                }
            },
            tbb::auto_partitioner());
    }
    else if (mDrawMode == 1 && mSharedMap)
    {
        if (Devices::ADrawContext* dc = pool.GetDrawContext())
            mSharedMap->Draw(*dc);
    }
}

bool DrawAgent::EndOfItem(Devices::ADrawContext& dc)
{
    if (mDrawMode != 1 && mDrawMode != 3)
        return true;
    // ThreadSlot is used instead of ThreadMap so that a thread which queued nothing does not get a
    // map just for this check.
    DrawArrayMap* map = mDrawMode == 1 ? mSharedMap.Get() : (mThreadMaps ? ThreadSlot() : nullptr);
    if (!map)
        return false;
    DrawArray* largest = map->Largest();
    // Small arrays are left to grow: 15 states are kept, 16 are drawn now. False tells the caller
    // that nothing was drawn.
    if (!largest || largest->Count() <= 15)
        return false;
    largest->Draw(dc);
    largest->Clear();
    return true;
}

EAgentControl DrawAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator** it)
{
    return VisitState(dc, state, it);
}

int DrawAgent::VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,
                        EAgentControl* results, Objects::IWorldIterator** subIterators)
{
    // The loops below bypass the virtual Visit, so a subclass that overrides it must go through
    // the base version instead.
    if (!IsExactly<DrawAgent>(*this))
        return AAgent::VisitRun(dc, states, count, results, subIterators);
    // The mode holds for the whole pass: the run is taken in one loop.
    switch (mDrawMode)
    {
    case 0:
    case 2:
        for (int i = 0; i < count; ++i)
        {
            TraversalState* state = states[i];
            DrawAtOnce(dc, state);
            results[i] = (state->CullingState() & CullState::Occluded) ? ePrune : eContinue;
        }
        break;
    case 4:
    case 5:
        QueueRun(states, count, results);
        // One request after the whole run is enough, since the task keeps drawing until it finds
        // the queue empty.
        if (mDrawMode == 4)
            SpawnDrawTask();
        break;
    default:
        for (int i = 0; i < count; ++i)
            results[i] = VisitState(dc, states[i], &subIterators[i]);
        break;
    }
    return count;
}
} // namespace Graphics
} // namespace Vyx
