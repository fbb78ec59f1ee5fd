#include "tests/core/drawOrder/DrawOrderTestSupport.h"

#include "core/bsp/BSPWorld.h"
#include "core/changes/ChangePacket.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "serialization/persistence/PersistentDrawOrderObjectManager.h"

namespace DrawOrderTests
{
using PersistentDrawOrderTest = DrawOrderTest;

TEST_F(PersistentDrawOrderTest, TheManagersOwnWorldIsAConsolidatedDrawOrderWorld)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    PersistentDrawOrderObjectManager manager(device.Get());
    DrawOrderWorld* world = manager.DrawOrder();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(manager.World(), static_cast<Objects::IWorld*>(world));
    EXPECT_TRUE(world->IsConsolidated());
    EXPECT_EQ(world->SegmentCount(), 1);
    EXPECT_EQ(world->NodeMinDelta(), kStep);
    EXPECT_EQ(world->ItemMinDelta(), kStep);
    EXPECT_EQ(world->MaxCount(), 1048576);
    EXPECT_EQ(world->MaxDelta(), 7 * kStep);
    EXPECT_EQ(world->VirtualDevice(), device.Get());

    // Only draw-order worlds are taken.
    Objects::AutoPtr<BSPWorld> bsp(new BSPWorld());
    manager.World(bsp.Get());
    EXPECT_EQ(manager.World(), static_cast<Objects::IWorld*>(world));
    PersistentDrawOrderObjectManager onOther(device.Get(), bsp.Get());
    EXPECT_EQ(onOther.DrawOrder(), nullptr);
}

TEST_F(PersistentDrawOrderTest, PacketsPlaceAndMoveNodesInTheOrder)
{
    auto world = NewWorld();
    PersistentDrawOrderObjectManager manager(nullptr, world);
    EXPECT_EQ(manager.DrawOrder(), world.get());
    Ref<TestNode> u, v, x;
    manager.AddNode(u);
    manager.AddNode(v);
    manager.SyncChanges();
    ASSERT_EQ(Order(world->Segment(0)), (std::vector<ARenderNode*>{u, v}));
    struct Step
    {
        const char* name;
        unsigned int flags;
        ARenderNode* ref;
        std::vector<ARenderNode*> expected;
    };
    const Step steps[] = {
        {"add behind V",
         ChangeFlag::Add | ChangeFlag::DrawOrderInsert | ChangeFlag::DrawOrderPlacement,
         v,
         {u, x, v}},
        {"move ahead of V", ChangeFlag::DrawOrderInsert, v, {u, v, x}},
        {"move to the back", ChangeFlag::DrawOrderInsert | ChangeFlag::DrawOrderPlacement, nullptr, {x, u, v}},
        {"move to the front", ChangeFlag::DrawOrderInsert, nullptr, {u, v, x}},
        {"no draw-order bit", ChangeFlag::NewMatrix, u, {u, v, x}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        auto* packet = new ChangePacket(x);
        packet->ChangeType(s.flags);
        packet->DrawOrderNode(s.ref);
        manager.ChangeNode(packet);
        manager.SyncChanges();
        EXPECT_EQ(Order(world->Segment(0)), s.expected);
    }
    EXPECT_EQ(world->Count(), 3);
}
} // namespace DrawOrderTests
