/*
 * Checks the time measurement of Statistics and the memory query handler held by Sys. The first
 * test times a real sleep and so can check only a range; the second replaces the tick source by a
 * variable it sets itself, which makes the result exact. The tick source is static, shared by all
 * Statistics objects, so it has to be put back.
 */
#include <chrono>

#include "platform/devices/system/MemoryQueryHandler.h"
#include "platform/devices/system/Statistics.h"
#include "platform/devices/system/Sys.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(SysTest, StatisticsTimeAStageAndTheMemoryHandlerReportsTheMachine)
{
    Statistics& stats = Sys::Stats();
    stats.StartTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stats.EndTime();
    // The lower limit leaves a margin below the 5 ms slept, and the upper one is wide because a
    // busy machine may wake the thread late.
    EXPECT_GE(stats.TicksToMSec(), 4.0);
    EXPECT_LT(stats.TicksToMSec(), 5000.0);
    ASSERT_NE(Sys::mMemoryQueryHandler, nullptr);
    Sys::mMemoryQueryHandler->Prepare(0);
    EXPECT_GT(Sys::mMemoryQueryHandler->Query(0), 64ull << 20);
    EXPECT_EQ(Sys::mMemoryQueryHandler->Query(1), 0u);
}

namespace
{
uint64_t gTicks = 0;
uint64_t ReplayedTicks()
{
    return gTicks;
}
} // namespace

TEST(SysTest, StatisticsReadAReplacedTickSourceUntilItIsPutBack)
{
    Statistics stats;
    EXPECT_EQ(Statistics::SetTickSource(&ReplayedTicks), nullptr);
    gTicks = 1000;
    stats.StartTime();
    gTicks = 2501000;
    stats.EndTime();
    // 2501000 - 1000 = 2500000 ticks read as 2.5 ms, so one tick is a nanosecond.
    EXPECT_DOUBLE_EQ(stats.TicksToMSec(), 2.5);
    EXPECT_EQ(Statistics::SetTickSource(nullptr), &ReplayedTicks);
    EXPECT_GT(Statistics::Now(), gTicks) << "the steady clock again";
}

} // namespace DeviceTests
