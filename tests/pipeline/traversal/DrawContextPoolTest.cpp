/*
 * Exercises how DrawContextPool hands out contexts across threads, passes and kinds of main
 * context. Each test builds a main context, runs the pool in an inner scope so that it is
 * destroyed first, and then releases or inspects that context.
 */
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
// Which devices and flags give per-thread device contexts, and which give
// every thread a copy of the main context of its own.
TEST(DrawContextPool, ThreadsOfMultiThreadedPassesGetContextsOfTheirOwn)
{
    struct Case
    {
        const Vyx::wchar* device;
        bool multiThreaded;
        bool supports;
        // Differs from supports for GLCore, RecordingDevice and the null device:
        // SupportsContexts() is false there, yet each thread still gets its own context.
        bool perThread;
    } cases[] = {{u"VirtualDeviceDx11", false, false, false}, {u"VirtualDeviceGLCore", true, false, true},
                 {u"RecordingDevice", true, false, true},     {nullptr, true, false, true},
                 {u"VirtualDeviceDx11", true, true, true},    {u"VirtualDeviceDx12", true, true, true}};
    for (const Case& c : cases)
    {
        Devices::RecordingDevice* device = nullptr;
        if (c.device)
        {
            // Detach leaves the reference with this raw pointer, hence the ReleaseRef at the end
            // of the loop body.
            device = Vyx::Objects::MakeShared<Devices::RecordingDevice>(c.device, true).Detach();
        }
        ADrawContext* dc = NewContext(device);
        dc->IsMultiThreaded(c.multiThreaded);
        {
            DrawContextPool pool(*dc);
            EXPECT_EQ(pool.SupportsContexts(), c.supports);
            ADrawContext* here = pool.Acquire();
            EXPECT_EQ(pool.Acquire(), here) << "one context per thread and pass";
            ADrawContext* there = nullptr;
            // Joined at once, so there is set before the checks read it.
            std::thread([&] { there = pool.Acquire(); }).join();
            if (c.perThread)
            {
                EXPECT_NE(here, dc);
                EXPECT_NE(there, here);
                // One for this thread and one for the joined thread; the repeated Acquire above
                // adds none.
                EXPECT_EQ(pool.ThreadContextCount(), 2);
                EXPECT_EQ(here->VirtualDevice(), device);
            }
            else
            {
                EXPECT_EQ(here, pool.GetDrawContext());
                EXPECT_EQ(there, here);
                EXPECT_EQ(pool.ThreadContextCount(), 0);
            }
        }
        dc->ReleaseRef();
        if (device)
            device->ReleaseRef();
    }
}

TEST(DrawContextPool, ReleaseKeepsContextsForTheNextPassAndFlushesOnce)
{
    Vyx::Objects::AutoPtr<Devices::RecordingDevice> device =
        Vyx::Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceDx11", true);
    ADrawContext* dc = NewContext(device);
    dc->IsMultiThreaded(true);
    {
        DrawContextPool pool(*dc);
        ADrawContext* first = pool.Acquire();
        pool.Release(true);
        // No Acquire came in between, so this second release must not raise the flush count.
        pool.Release(true);
        EXPECT_EQ(pool.FlushCount(), 1);
        EXPECT_EQ(pool.Acquire(), first) << "kept and made valid again";
        // Passing false drops the kept contexts, so the count falls to 0.
        pool.Release(false);
        EXPECT_EQ(pool.ThreadContextCount(), 0);
    }
    dc->ReleaseRef();
    device = nullptr;
}

TEST(DrawContextPool, ContextOnTheStackIsUsedWithoutBeingCounted)
{
    ADrawContext local(nullptr);
    {
        DrawContextPool pool(local);
        EXPECT_EQ(pool.Acquire(), &local);
    }
    // Read after the pool is gone, so a reference it took and never gave back would show here.
    EXPECT_EQ(local.RefCount(), 0);
}
} // namespace PipelineTests
