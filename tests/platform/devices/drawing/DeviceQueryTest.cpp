/*
 * Tests occlusion queries on a device that supports them and on one that does not. Queries come
 * from the device's cache, are bracketed by Begin and End around a draw, and are then read and
 * handed back. The cache reuses what was released, which the first test checks by pointer.
 */
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/QueryCache.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

using Vyx::vec2;
using Vyx::vec3;

namespace DeviceTests
{

TEST_F(GLDeviceTest, OcclusionQueriesCountTheSamplesThatPassTheDepthTest)
{
    QueryCache& queries = Device().Caches().Queries();
    ADrawContext dc(&Device());
    const std::vector<uint32_t> quad = {0, 1, 2, 0, 2, 3};
    // A near quad over the left half, then a far one over the whole target.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.2f, -1, 1, 0.2f, 0, 1, 0.2f, 0, -1, 0.2f},
                  quad),
         Solid(Device(), 1, 0, 0));
    // Taken after the near quad is drawn, so that quad's samples stay out of the count and only
    // its depths matter.
    ADeviceQuery* query = queries.Acquire();
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(query->Begin(dc));
    EXPECT_FALSE(queries.Acquire()->Begin(dc)) << "one query at a time";
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.8f, -1, 1, 0.8f, 1, 1, 0.8f, 1, -1, 0.8f},
                  quad),
         Solid(Device(), 0, 1, 0));
    query->End(dc);
    // Only the right half (32 x 64 pixels) is in front of what was there.
    EXPECT_EQ(Samples(*query), 32u * 64u);
    uint32_t narrow = 0;
    EXPECT_TRUE(query->GetData(&narrow, 4, true));
    EXPECT_EQ(narrow, 32u * 64u);
    // The query that was refused a moment ago was acquired as well and not released, so it still
    // counts.
    EXPECT_EQ(queries.Outstanding(), 2);
    queries.Release(query);
    EXPECT_EQ(queries.Outstanding(), 1);
    // A released query is handed out again instead of a new one.
    EXPECT_EQ(queries.Acquire(), query);
}

TEST(RecordingQueryTest, ADeviceWithoutQueriesRefusesToBegin)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    ADrawContext dc(device);
    ADeviceQuery* query = device->Caches().Queries().Acquire();
    EXPECT_FALSE(device->Caps().occlusionQueries);
    // The cache still hands out a query object here; it is Begin and GetData that refuse, by
    // returning false.
    EXPECT_FALSE(query->Begin(dc));
    uint64_t n = 0;
    EXPECT_FALSE(query->GetData(&n, 8, true));
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
