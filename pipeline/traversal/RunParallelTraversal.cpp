#include "pipeline/traversal/RunParallelTraversal.h"

#include <cassert>
#include <tbb/task_arena.h>
#include <tbb/task_scheduler_observer.h>

#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/traversal/CriticalSectionLock.h"
#include "pipeline/traversal/PipelineTraversal.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
RunParallelTraversal* gRecord = nullptr;
// Serializes passes of several host threads (and Terminate): the record
// describes one pass at a time.
std::mutex gPassLock;
std::atomic<int> gThreadStarts{0};
// Set on the traversal thread and on the workers of its arena.
thread_local bool tOnTraversalThread = false;

} // namespace

// Tells the device of the current pass when a worker of the traversal
// thread's arena leaves it: the record's device, which follows the draw
// context of each pass.
class RunParallelTraversal::Observer : public tbb::task_scheduler_observer
{
public:
    Observer(tbb::task_arena& arena, RunParallelTraversal& record)
        : tbb::task_scheduler_observer(arena), mRecord(record)
    {
    }
    ~Observer() override { observe(false); }
    void on_scheduler_entry(bool worker) override
    {
        if (worker)
            tOnTraversalThread = true;
    }
    void on_scheduler_exit(bool worker) override
    {
        if (!worker)
            return;
        tOnTraversalThread = false;
        if (Objects::AutoPtr<Devices::AVirtualDevice> device = mRecord.Device(); device.Get())
            device->ReleaseThread();
    }

private:
    RunParallelTraversal& mRecord;
};

namespace
{
void SortDrawClear(TraversalStateList& list, Devices::ADrawContext& dc)
{
    list.SortType(eSortMaterial);
    list.Sort();
    list.Draw(dc);
    list.Clear();
}
} // namespace

bool RunParallelTraversal::CanRun()
{
    return Devices::Sys::MaxPipelineThreads() - 1 >= 1;
}

bool RunParallelTraversal::ThreadExists()
{
    std::lock_guard<std::mutex> lock(gPassLock);
    return gRecord && gRecord->mThread;
}

int RunParallelTraversal::ThreadStarts()
{
    return gThreadStarts.load();
}

void RunParallelTraversal::TakeContext(Devices::ADrawContext& dc)
{
    if (&dc == mContext)
        return;
    const bool counted = dc.RefCount() > 0;
    if (counted)
        dc.AddRef();
    DropContext();
    mContext = &dc;
    mContextCounted = counted;
}

void RunParallelTraversal::TakeDevice(Devices::AVirtualDevice* device)
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    if (device != mDevice.Get())
        mDevice = device;
}

Objects::AutoPtr<Devices::AVirtualDevice> RunParallelTraversal::Device()
{
    std::lock_guard<std::mutex> lock(mDeviceLock);
    return Objects::AutoPtr<Devices::AVirtualDevice>(mDevice.Get());
}

void RunParallelTraversal::DropContext()
{
    if (mContext && mContextCounted)
        mContext->ReleaseRef();
    mContext = nullptr;
    mContextCounted = false;
}

void RunParallelTraversal::Run(APipeline& pipeline, Devices::ADrawContext& dc, IteratorStream& stream,
                               const vec3<float>& eye, int cellAgentCount, TraversalStateList* drawQueue,
                               Objects::Threads::SpinMutex* drawQueueMutex)
{
    std::lock_guard<std::mutex> passLock(gPassLock);
    if (!gRecord)
        gRecord = new RunParallelTraversal();
    RunParallelTraversal& r = *gRecord;

    // The record is filled while the caller holds the baton (or before the
    // thread exists), so the traversal thread never sees half of it.
    r.mPipeline = &pipeline;
    r.TakeContext(dc);
    // The thread's device hears of its workers' ends and of the thread's own
    // end: it is the device of the latest pass's context.
    r.TakeDevice(dc.VirtualDevice());
    r.mStream = &stream;
    r.mEye = eye;
    r.mCellAgentCount = cellAgentCount;
    r.mDrawQueue = drawQueue;
    r.mDrawQueueMutex = drawQueueMutex;
    const bool drawing = dc.IsDrawing() && drawQueue && drawQueueMutex;
    r.mServing.store(drawing);
    r.mDone.store(false);

    if (r.mThread)
    {
        r.mHeld = false;
        r.mSection.Leave();
    }
    else
    {
        r.mRunning.store(true);
        r.mThread = new std::thread(&RunParallelTraversal::ThreadMain, &r);
        gThreadStarts.fetch_add(1);
    }

    if (drawing)
    {
        // Draw what the traversal queues while it runs, in batches swapped
        // out under the queue lock.
        Objects::AutoPtr<TraversalStateList> local(new TraversalStateList());
        local->SortType(eSortMaterial);
        while (!r.mDone.load())
        {
            drawQueueMutex->Acquire();
            if (local.Get() != drawQueue)
                local->SwapStates(*drawQueue);
            // A task comes after the states queued before it.
            ContextTask* task = r.mTask.exchange(nullptr);
            drawQueueMutex->Release();
            if (local->Count() == 0 && !task)
            {
                std::this_thread::yield();
                continue;
            }
            if (local->Count() > 0)
            {
                local->Sort();
                local->Draw(*r.mContext);
                local->Clear();
            }
            if (task)
            {
                task->task(task->data);
                task->done.store(true, std::memory_order_release);
            }
        }
        r.mServing.store(false);
        if (drawQueue->Count() > 0)
            SortDrawClear(*drawQueue, *r.mContext);
    }
    else
    {
        while (!r.mDone.load())
        {
            r.mSection.Enter();
            const bool done = r.mDone.load();
            r.mSection.Leave();
            if (!done)
                std::this_thread::yield();
        }
    }
    r.mSection.Enter();
    r.mHeld = true;
}

void RunParallelTraversal::ThreadMain(RunParallelTraversal* record)
{
    // Started only by Run, with the process's record.
    assert(record == gRecord);
    RunParallelTraversal& r = *record;
    tOnTraversalThread = true;
    const int n = Devices::Sys::MaxPipelineThreads() - 1;
    if (n < 1)
        return;
    tbb::task_arena arena(n);
    arena.initialize();
    Observer observer(arena, r);
    observer.observe(true);
    while (r.mRunning.load())
    {
        CriticalSectionLock hold(&r.mSection);
        if (!r.mDone.load())
        {
            APipeline::Traversal body;
            body.Setup(r.mPipeline, r.mContext, r.mStream, r.mEye, r.mCellAgentCount, true);
            arena.execute([&body] { body.RunParallel(); });
            body.Flush();
            r.mDone.store(true);
        }
        hold.Leave();
        std::this_thread::yield();
    }
}

bool RunParallelTraversal::OnTraversalThread()
{
    return tOnTraversalThread;
}

bool RunParallelTraversal::RunOnContextThread(void (*task)(void*), void* data)
{
    // The record outlives every pass of the traversal thread: Terminate
    // joins the thread before it deletes the record.
    RunParallelTraversal* r = gRecord;
    if (!task || !tOnTraversalThread || !r || !r->mServing.load() || !r->mDrawQueueMutex)
        return false;
    ContextTask handed{task, data};
    r->mDrawQueueMutex->Acquire();
    r->mTask.store(&handed);
    r->mDrawQueueMutex->Release();
    while (!handed.done.load(std::memory_order_acquire))
        std::this_thread::yield();
    return true;
}

void RunParallelTraversal::Terminate()
{
    std::lock_guard<std::mutex> passLock(gPassLock);
    if (!gRecord)
        return;
    RunParallelTraversal& r = *gRecord;
    if (r.mThread)
    {
        r.mRunning.store(false);
        if (r.mHeld)
        {
            r.mHeld = false;
            r.mSection.Leave();
        }
        if (r.mThread->joinable())
            r.mThread->join();
        r.mThread = nullptr;
        if (Objects::AutoPtr<Devices::AVirtualDevice> device = r.Device(); device.Get())
            device->TraversalThreadEnded();
    }
    r.TakeDevice(nullptr);
    if (r.mHeld)
    {
        r.mHeld = false;
        r.mSection.Leave();
    }
    r.DropContext();
    delete gRecord;
    gRecord = nullptr;
}
} // namespace Graphics
} // namespace Vyx
