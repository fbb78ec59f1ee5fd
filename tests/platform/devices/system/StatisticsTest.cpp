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
    EXPECT_GE(stats.TicksToMSec(), 4.0);
    EXPECT_LT(stats.TicksToMSec(), 5000.0);
    ASSERT_NE(Sys::mMemoryQueryHandler, nullptr);
    Sys::mMemoryQueryHandler->Prepare(0);
    EXPECT_GT(Sys::mMemoryQueryHandler->Query(0), 64ull << 20);
    EXPECT_EQ(Sys::mMemoryQueryHandler->Query(1), 0u);
}

} // namespace DeviceTests
