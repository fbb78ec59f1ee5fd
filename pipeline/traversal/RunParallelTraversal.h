#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class APipeline;
class IteratorStream;
class TraversalStateList;

// The hand-over between the thread that owns an OpenGL-core context and the
// process's one traversal thread. The traversal thread walks a pass with its
// own task-scheduler workers while the calling thread draws what the draw
// agent queues; between passes the calling thread holds the baton, so the
// traversal thread sleeps.
class VYX_GRAPHICS_API RunParallelTraversal
{
public:
    // False when the scheduler has fewer than two threads: the traversal
    // thread could not run, and the pass is then walked on the caller.
    static bool CanRun();
    // One traversal cycle of `pipeline`'s pass on the traversal thread, with
    // the drawing of the queue on the calling thread. Passes of several host
    // threads are run one at a time.
    static void Run(APipeline& pipeline, Devices::ADrawContext& dc, IteratorStream& stream,
                    const vec3<float>& eye, int cellAgentCount, TraversalStateList* drawQueue,
                    Objects::Threads::SpinMutex* drawQueueMutex);
    static void Terminate();
    static bool ThreadExists();
    // True on the traversal thread and on the workers of its arena.
    static bool OnTraversalThread();
    // From the traversal thread during a pass: runs task(data) on the calling
    // thread once it has drawn everything queued so far, and waits for it.
    // False, with the task not run, when the calling thread draws nothing in
    // this pass.
    static bool RunOnContextThread(void (*task)(void*), void* data);
    // The number of traversal threads started so far in the process.
    static int ThreadStarts();

private:
    class Observer;
    struct ContextTask
    {
        void (*task)(void*);
        void* data;
        std::atomic<bool> done{false};
    };
    RunParallelTraversal() = default;
    static void ThreadMain(RunParallelTraversal* record);
    void TakeContext(Devices::ADrawContext& dc);
    void DropContext();
    void TakeDevice(Devices::AVirtualDevice* device);
    // The device of the latest pass, with a reference for the caller.
    Objects::AutoPtr<Devices::AVirtualDevice> Device();

    APipeline* mPipeline = nullptr;
    Devices::ADrawContext* mContext = nullptr;
    bool mContextCounted = false;
    IteratorStream* mStream = nullptr;
    vec3<float> mEye{0.0f, 0.0f, 0.0f};
    int mCellAgentCount = -1;
    TraversalStateList* mDrawQueue = nullptr;
    Objects::Threads::SpinMutex* mDrawQueueMutex = nullptr;
    std::atomic<bool> mDone{true};
    // While the calling thread draws the queue: a task handed to it, taken
    // with the queue under the queue's lock.
    std::atomic<bool> mServing{false};
    std::atomic<ContextTask*> mTask{nullptr};
    std::atomic<bool> mRunning{false};
    // The baton: not tied to the thread that took it, so the calling thread
    // may hold it between passes and another host thread may give it back.
    OS::Baton mSection{4000};
    bool mHeld = false;
    Objects::AutoPtr<std::thread> mThread;
    // The device of the latest pass's context: it hears of the workers' ends
    // and of the thread's own end. Read by the workers as they leave, so
    // exchanged under its lock.
    std::mutex mDeviceLock;
    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
};
} // namespace Graphics
} // namespace Vyx
