/*
 * Checks that a device's TargetCache hands out separate targets while they are in use, gives a
 * released one out again for the same size and format, and reports a size of zero. The cache
 * belongs to the device, which is let go before Sys shuts down.
 */
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/Formats.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(TargetCacheTest, ReleasedTargetsAreReusedAndBadSizesReported)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    TargetCache& cache = device->Caches().Targets();
    ATarget* a = cache.AcquireTarget(32, 16, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ATarget* b = cache.AcquireTarget(32, 16, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    a->Release();
    EXPECT_EQ(cache.AcquireTarget(32, 16, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM), a);
    EXPECT_NE(cache.AcquireTarget(32, 16, Vyx::Objects::EFORMAT_R32_UINT), a);
    // Made after the valid requests, so that it holds just the report of the bad size.
    ReportCapture capture;
    EXPECT_EQ(cache.AcquireTarget(0, 16, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM), nullptr);
    ASSERT_EQ(capture.reports.size(), 1u);
    EXPECT_EQ(capture.reports[0].message, u"(AcquireTarget: Invalid size)");
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
