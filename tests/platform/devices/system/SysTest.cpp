#include <sched.h>
#include <thread>
#include <vector>

#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/model/ObjModel.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

namespace
{
std::vector<int>* gOrder = nullptr;
void Note(void* context)
{
    gOrder->push_back(static_cast<int>(reinterpret_cast<intptr_t>(context)));
}
int gDestroyed = 0;
void DestroyEngine(Vyx::Objects::IBaseInterface* engine)
{
    ++gDestroyed;
    delete engine;
}
} // namespace

TEST(SysTest, StartAndStopAreCountedAndTheLastStopRunsCallbacksLastFirst)
{
    std::vector<int> order;
    gOrder = &order;
    ASSERT_TRUE(Sys::Initialize());
    ASSERT_TRUE(Sys::Initialize());
    Sys::AddShutdownCallback(&Note, reinterpret_cast<void*>(1));
    Sys::AddShutdownCallback(&Note, reinterpret_cast<void*>(2));
    Sys::StyleEngine(new Vyx::Objects::IBaseInterface(), &DestroyEngine);
    EXPECT_TRUE(Sys::Reset());
    Sys::Shutdown();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(Sys::IsInitialized());
    Sys::Shutdown();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(Sys::StyleEngine(), nullptr);
    EXPECT_FALSE(Sys::IsInitialized());
    EXPECT_FALSE(Sys::Reset());
    Sys::Shutdown(); // unmatched: nothing happens
    EXPECT_EQ(order.size(), 2u);
    EXPECT_GE(Sys::MaxPipelineThreads(), 1);
    gOrder = nullptr;
}

TEST(SysTest, PipelineThreadsFollowTheProcessorsTheProcessMayRunOn)
{
    // A thread held to one processor is told one pipeline thread; a count set
    // by the host wins over the mask.
    int seen = 0, set = 0;
    std::thread held(
        [&]
        {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            if (sched_getaffinity(0, sizeof(mask), &mask) != 0)
                return;
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &mask))
                ++first;
            CPU_ZERO(&mask);
            CPU_SET(first, &mask);
            if (sched_setaffinity(0, sizeof(mask), &mask) != 0)
                return;
            seen = Sys::MaxPipelineThreads();
            Sys::MaxPipelineThreads(6);
            set = Sys::MaxPipelineThreads();
            Sys::MaxPipelineThreads(0);
        });
    held.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(set, 6);
}

TEST(SysTest, FrameStampAdvancesAtEveryFrameEndAndWindingIsTheFoundations)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    const int before = Sys::FrameStamp();
    device->BeginFrame(nullptr);
    device->EndFrame();
    EXPECT_NE(Sys::FrameStamp(), before);
    const bool ccw = Vyx::Objects::ObjModel::mFrontIsCCW;
    Vyx::Objects::ObjModel::mFrontIsCCW = !ccw;
    EXPECT_EQ(Sys::FrontIsCounterClockwise(), !ccw);
    Vyx::Objects::ObjModel::mFrontIsCCW = ccw;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
