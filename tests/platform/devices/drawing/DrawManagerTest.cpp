/*
 * Tests drawing boxes through the draw manager, grouping meshes by their buffers, and reserving
 * dynamic buffer memory. The box test counts samples with an occlusion query on a real device,
 * while the reservation test uses a recording device between Sys::Initialize and Sys::Shutdown.
 */
#include <cstdint>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/QueryCache.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Formats.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

using Vyx::vec2;
using Vyx::vec3;

namespace DeviceTests
{

TEST_F(GLDeviceTest, SolidBoxesCoverTheirAreaAndOutlinesOnlyTheirEdges)
{
    ADrawContext dc(&Device());
    const Vyx::Objects::Box3 box({-0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, 0.8f});
    const float green[4] = {0, 1, 0, 1};
    QueryCache& queries = Device().Caches().Queries();
    uint64_t samples[2] = {0, 0};
    for (int solid = 0; solid < 2; ++solid)
    {
        const float blue[4] = {0, 0, 1, 1};
        // Both rounds need a fresh depth buffer, or the outline drawn first could hide parts of
        // the solid box.
        Device().Clear(eClearAll, blue, 1.0f, 0);
        ADeviceQuery* query = queries.Acquire();
        ASSERT_TRUE(query->Begin(dc));
        Sys::mDrawManager->DrawBox(dc, box, solid == 1, false, green);
        query->End(dc);
        samples[solid] = Samples(*query);
        queries.Release(query);
        EXPECT_EQ(IsColour(At(32, 32), 0, 255, 0), solid == 1) << "the middle of the box";
    }
    // The front face covers 32 x 32 pixels; the outline only the lines around it.
    EXPECT_EQ(samples[1], 32u * 32u);
    // One pixel all the way round is about 4 * 32 = 128 samples. The limit of 256 leaves room for
    // how lines are rasterized, yet stays far below the 1024 of a filled face.
    EXPECT_GT(samples[0], 0u);
    EXPECT_LT(samples[0], 32u * 8u);
}

TEST(DrawManagerTest, MeshesOverOneBufferGroupAndPoolReservationsAreKept)
{
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    Vyx::Objects::AutoPtr<AVertexBuffer> shared = BufferCache::CreatePositionBuffer(3, xyz);
    {
        Vyx::Objects::AutoPtr<SimpleMesh> a =
            Vyx::Objects::MakeShared<SimpleMesh>(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, shared);
        Vyx::Objects::AutoPtr<SimpleMesh> b =
            Vyx::Objects::MakeShared<SimpleMesh>(Vyx::Objects::EPRIMITIVE_POINTLIST, shared);
        Vyx::Objects::AutoPtr<SimpleMesh> c = Vyx::Objects::MakeShared<SimpleMesh>(
            Vyx::Objects::EPRIMITIVE_TRIANGLELIST, BufferCache::CreatePositionBuffer(3, xyz));
        // The key follows the vertex buffer, not the primitive type or the contents: a and b
        // differ in type but share a buffer, while c has equal positions in a buffer of its own.
        EXPECT_EQ(a->GroupingKey(), b->GroupingKey());
        EXPECT_NE(a->GroupingKey(), c->GroupingKey());
    }
    shared = nullptr;

    DrawManager manager;
    EXPECT_FALSE(manager.ReserveDynamicBufferPool(nullptr, 1 << 20, 4));
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    EXPECT_TRUE(manager.ReserveDynamicBufferPool(device, 0x100000, 0x8000, 2, true));
    EXPECT_TRUE(manager.ReserveDynamicBufferPool(device, 16, 2, 2, true));
    // The smaller second reservation neither adds to the first nor replaces it. The product is
    // 2^35, so the cast has to come before the multiplication, which would overflow an int.
    EXPECT_EQ(manager.ReservedPoolBytes(), size_t(0x100000) * 0x8000);
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
