#include "tests/core/drawOrder/DrawOrderTestSupport.h"

#include "core/bsp/BSPWorld.h"
#include "core/changes/ChangePacket.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "serialization/persistence/PersistentDrawOrderObjectManager.h"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/os/OS.h"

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

// Until a draw-order world has a stored form its save is refused with an
// error, in a package and in an archive, and a file already at the path
// stays as it was (its segments would otherwise be written as group nodes).
TEST_F(PersistentDrawOrderTest, SavingADrawOrderWorldFailsAndKeepsTheFileAtThePath)
{
    struct Errors
    {
        std::vector<std::string> messages;
        static void Sink(const Objects::ErrorReport& r, void* self)
        {
            if (!r.isWarning)
                static_cast<Errors*>(self)->messages.push_back(OS::Utf16ToUtf8(r.message));
        }
    };
    PersistentDrawOrderObjectManager manager(nullptr, NewWorld());
    Ref<TestNode> u;
    manager.AddNode(u);
    manager.SyncChanges();
    for (bool archive : {false, true})
    {
        SCOPED_TRACE(archive ? "archive" : "package");
        const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + (archive ? "/draworder.zip" : "/draworder.vyx");
        {
            std::ofstream(path, std::ios::binary) << "kept";
        }
        Errors errors;
        const Devices::Sys::ReportSink previous = Devices::Sys::SetReportSink(&Errors::Sink, &errors);
        const bool saved = manager.SaveWorld(OS::Utf8ToUtf16(path).c_str(), archive, u"DefaultScene");
        Devices::Sys::SetReportSink(previous, nullptr);
        EXPECT_FALSE(saved);
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_NE(errors.messages[0].find("draw-order world cannot be saved"), std::string::npos);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    }
}
} // namespace DrawOrderTests
