/*
 * Checks that a StateSetter records depth states, commits them to a device and puts back the
 * values that were there before. The recording device stands in for a real one: the test reads its
 * current state after each step and, at the end, its log of calls. The setter keeps what it
 * recorded after a restore, so one recording can serve several pairs of commit and restore.
 */
#include <string>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/states/StateSetter.h"
#include "platform/devices/system/Sys.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(StateSetterTest, RecordsOnceCommitsAgainAndRestores)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    StateSetter setter(device);
    // Nothing has been recorded yet, so there is nothing to commit.
    EXPECT_FALSE(setter.CommitIfValid(false));
    setter.DepthWriteEnable(false);
    setter.DepthFunction(eCompareLessEqual);
    setter.CommitNewStates();
    EXPECT_FALSE(device->DepthStencilState().depthWrite);
    EXPECT_EQ(device->DepthStencilState().depthFunction, eCompareLessEqual);
    setter.RestorePreviousState();
    EXPECT_TRUE(device->DepthStencilState().depthWrite);
    EXPECT_EQ(device->DepthStencilState().depthFunction, eCompareLess);
    // The recorded states are committed again without being given again.
    EXPECT_TRUE(setter.CommitIfValid(false));
    EXPECT_FALSE(device->DepthStencilState().depthWrite);
    setter.RestorePreviousState();
    // Only the kinds of state that were set are touched.
    device->ClearLog();
    setter.CommitIfValid(false);
    setter.RestorePreviousState();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    for (const std::string& line : device->Log())
        EXPECT_EQ(line.rfind("SetDepthStencilState", 0), 0u) << line;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
