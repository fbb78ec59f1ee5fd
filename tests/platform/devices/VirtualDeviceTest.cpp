/*
 * Resets the system under a recording device and logs, from the lost and the restored callback,
 * how many targets the cache holds at that moment.
 */
#include <string>
#include <vector>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(DeviceResetTest, LostAndRestoredCallbacksBracketTheDroppedTargets)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    struct Seen
    {
        std::vector<std::string> events;
        TargetCache* cache;
    } seen{{}, &device->Caches().Targets()};
    // The lambdas capture nothing; their state comes through the pointer registered with them, so
    // seen has to live as long as callbacks can come.
    auto lost = [](void* c, AVirtualDevice*)
    {
        auto* s = static_cast<Seen*>(c);
        s->events.push_back("lost " + std::to_string(s->cache->Count()));
    };
    auto restored = [](void* c, AVirtualDevice*)
    {
        auto* s = static_cast<Seen*>(c);
        s->events.push_back("restored " + std::to_string(s->cache->Count()));
    };
    device->DeviceLostCallbacks().Add(lost, &seen);
    device->DeviceRestoredCallbacks().Add(restored, &seen);
    ATarget* kept = device->Caches().Targets().AcquireTarget(8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ATarget* given = device->Caches().Targets().AcquireTarget(8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    given->Release();
    EXPECT_TRUE(Sys::Reset());
    // Both targets are still cached at the loss. By the restore the released one has gone, and the
    // one still held is counted.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"lost 2", "restored 1"}));
    // The kept target is still in use, so an equal request has to yield another one.
    EXPECT_EQ(device->Caches().Targets().AcquireTarget(8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM) == kept,
              false);
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
