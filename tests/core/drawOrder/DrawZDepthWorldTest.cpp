/*
 * Exercises a draw world that places nodes in numbered segments by depth, first through direct
 * calls and then through change packets run by an object manager. A test adds or moves a node and
 * reads the result from places that have to agree: the world's record of the node, the segment
 * that record points at, and the node count of the segment's own world. Refused calls are checked
 * the same way, so a half-done insert shows up as a mismatch between them.
 */
#include "tests/core/drawOrder/DrawOrderTestSupport.h"

#include "core/changes/StandardObjectManager.h"
#include "core/drawOrder/DrawOrderPipelineAccess.h"
#include "core/drawOrder/ZDepthChangePacket.h"

namespace DrawOrderTests
{
namespace
{
Ref<DrawZDepthWorld> NewZWorld()
{
    return Ref<DrawZDepthWorld>(nullptr, 0, false, true, kStep, kStep);
}

// Counts what its own world hears of a node.
struct Heard
{
    int aboutToChange = 0, changed = 0;
    unsigned int lastFlags = 0;
};
} // namespace

TEST_F(DrawOrderTest, ZDepthAddsPutNodesAtTheirSegmentAndDepth)
{
    auto world = NewZWorld();
    EXPECT_EQ(world->SegmentCount(), 0);
    Ref<TestNode> plain, placed;
    // With no further arguments the node lands in segment 0, which is made on demand, at depth 1
    // with span -1.
    ASSERT_TRUE(world->Add(plain.get()));
    ASSERT_EQ(world->SegmentCount(), 1);
    EXPECT_EQ(ZOf(world, plain), 1.0f);
    EXPECT_EQ(world->Record(plain)->Span(), -1.0f);
    // Index 2 grows the segment count from 1 to 3. The skipped index 1 stays null, so code that
    // walks the segments by index has to allow for null entries.
    ASSERT_TRUE(world->Add(placed.get(), 2, 0.5f, 0.1f));
    EXPECT_EQ(world->SegmentCount(), 3);
    EXPECT_EQ(world->Segment(1), nullptr);
    EXPECT_EQ(world->Record(placed)->Segment(), world->Segment(2));
    EXPECT_EQ(OwnCount(world->Segment(2)), 1);
    EXPECT_EQ(world->Count(), 2);
}

// The cases share one world that holds a single node in segment 1 at depth 0.5, so a refusal that
// changed something would also fail the cases after it. The duplicate add, for example, must
// neither raise the count to 2 nor move the node to depth 0.25.
TEST_F(DrawOrderTest, ZDepthRefusalsLoseNothing)
{
    auto world = NewZWorld();
    Ref<TestNode> node, stranger;
    ASSERT_TRUE(world->Add(node.get(), 1, 0.5f, 0.0f));
    struct Case
    {
        const char* name;
        bool (*call)(DrawZDepthWorld*, ARenderNode* node, ARenderNode* stranger);
    };
    const Case cases[] = {
        {"add with a negative index",
         [](DrawZDepthWorld* w, ARenderNode*, ARenderNode* s) { return w->Add(s, -1, 0.5f, 0.0f); }},
        {"add of a node already in",
         [](DrawZDepthWorld* w, ARenderNode* n, ARenderNode*) { return w->Add(n, 0, 0.25f, 0.0f); }},
        {"add of a null node",
         [](DrawZDepthWorld* w, ARenderNode*, ARenderNode*) { return w->Add(nullptr, 0, 0.5f, 0.0f); }},
        {"update to a negative index", [](DrawZDepthWorld* w, ARenderNode* n, ARenderNode*)
         { return w->UpdateZDepth(n, -3, 0.25f, 0.0f); }},
        {"update of a stranger",
         [](DrawZDepthWorld* w, ARenderNode*, ARenderNode* s) { return w->UpdateZDepth(s, 0, 0.25f, 0.0f); }},
        {"update of a null node", [](DrawZDepthWorld* w, ARenderNode*, ARenderNode*)
         { return w->UpdateZDepth(nullptr, 0, 0.25f, 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call(world, node, stranger));
        EXPECT_EQ(world->Count(), 1);
        // An ASSERT, because the next line dereferences the record.
        ASSERT_TRUE(world->Record(node));
        EXPECT_EQ(world->Record(node)->Segment(), world->Segment(1));
        EXPECT_EQ(ZOf(world, node), 0.5f);
        EXPECT_EQ(OwnCount(world->Segment(1)), 1);
        EXPECT_FALSE(world->Record(stranger));
    }
}

TEST_F(DrawOrderTest, AnInsertTheOwnWorldRefusesIsUndone)
{
    // Without the pipeline layer a segment has no own world to take nodes.
    const DrawOrderPipelineAccess* access = DrawOrderPipeline();
    // This setting reaches beyond the test, so it is put back before the first check. Segment 0 is
    // made while it is null and stays without an own world; segment 1, made further down, gets
    // one.
    DrawOrderPipeline(nullptr);
    auto world = NewZWorld();
    DrawZDepthSegment* segment = world->AddSegment(0);
    DrawOrderPipeline(access);
    Ref<TestNode> node;
    // The refusal comes from inside the segment, after the world has begun the insert, so the
    // world's count, the segment's attachments and the node's record all have to be rolled back.
    EXPECT_FALSE(world->Add(node.get(), 0, 0.5f, 0.0f));
    EXPECT_EQ(world->Count(), 0);
    EXPECT_EQ(segment->AttachmentCount(), 0);
    EXPECT_FALSE(world->Record(node)) << "the record made for it went again";
    Ref<TestNode> other;
    EXPECT_TRUE(world->Add(other.get(), 1, 0.5f, 0.0f)) << "a segment made with the pipeline layer takes it";
}

TEST_F(DrawOrderTest, SegmentInsertsAndRemovesAreOneEach)
{
    auto world = NewZWorld();
    Ref<TestNode> node, never;
    ASSERT_TRUE(world->Add(node.get(), 0, 0.5f, 0.0f));
    DrawZDepthSegment* segment = world->Segment(0);
    EXPECT_FALSE(segment->Insert(world->Record(node))) << "already placed";
    EXPECT_EQ(OwnCount(segment), 1);
    // This attachment carries the world's serial but was not put in a segment, so Remove must fail
    // and leave the one real attachment in place.
    NodeAttachment loose(never, world->Serial());
    EXPECT_FALSE(segment->Remove(&loose)) << "never placed";
    EXPECT_EQ(segment->AttachmentCount(), 1);
    segment->Reset();
    EXPECT_FALSE(node->HasAttachment(world->AttachName())) << "the reset detaches the records";
    EXPECT_EQ(OwnCount(segment), 0);
}

TEST_F(DrawOrderTest, ZDepthPacketsMoveNodesOnSync)
{
    auto world = NewZWorld();
    StandardObjectManager manager(world);
    Ref<TestNode> node;
    ASSERT_TRUE(world->Add(node.get(), 0, 0.5f, 0.0f));
    // The counters are compared with their starting values instead of fixed numbers. One depth
    // packet raises both its own type's counter and that of the base.
    const int packets = ZDepthChangePacket::NetObjectCount();
    const int basePackets = IChangePacket::NetObjectCount();

    auto* same = new ZDepthChangePacket(node, world, 0, 0.25f, 0.0f);
    EXPECT_EQ(ZDepthChangePacket::NetObjectCount(), packets + 1);
    EXPECT_EQ(IChangePacket::NetObjectCount(), basePackets + 1);
    // This extra reference keeps the packet readable after the sync. The ReleaseRef at the end
    // pairs with it, and without that the counters would not return to their starting values.
    same->AddRef();
    manager.ChangeNode(same);
    manager.SyncChanges();
    EXPECT_EQ(ZOf(world, node), 0.25f);
    EXPECT_EQ(same->ChangeType(), ChangeFlag::DrawOrderDepth) << "the node stayed in its segment";

    auto* moving = new ZDepthChangePacket(node, world, 3, 0.75f, 0.0f);
    moving->AddRef();
    manager.ChangeNode(moving);
    manager.SyncChanges();
    EXPECT_EQ(world->Record(node)->Segment(), world->Segment(3));
    EXPECT_EQ(OwnCount(world->Segment(0)), 0);
    EXPECT_EQ(OwnCount(world->Segment(3)), 1);
    EXPECT_EQ(moving->ChangeType(), 0u) << "a move to another segment ends with flags 0";
    EXPECT_EQ(world->Count(), 1);
    same->ReleaseRef();
    moving->ReleaseRef();
    EXPECT_EQ(ZDepthChangePacket::NetObjectCount(), packets);
    EXPECT_EQ(IChangePacket::NetObjectCount(), basePackets);
}

TEST_F(DrawOrderTest, ZDepthPacketsMergeOnlyWithPacketsOfTheirWorld)
{
    auto world = NewZWorld();
    auto other = NewZWorld();
    Ref<TestNode> node;
    Objects::AutoPtr<ZDepthChangePacket> earlier(new ZDepthChangePacket(node, world, 1, 0.5f, 0.1f));
    Objects::AutoPtr<ZDepthChangePacket> later(new ZDepthChangePacket(node, world, 2, 0.25f, 0.2f));
    Objects::AutoPtr<ZDepthChangePacket> foreign(new ZDepthChangePacket(node, other, 5, 0.125f, 0.3f));
    // The foreign packet names the same node but another world. The index staying 1 instead of
    // becoming 5 shows that it was ignored.
    earlier->MergeChanges(*foreign);
    EXPECT_EQ(earlier->SegmentIndex(), 1);
    // Within one world the later values replace the earlier ones as a group: 1, 0.5, 0.1 becomes
    // 2, 0.25, 0.2.
    earlier->MergeChanges(*later);
    EXPECT_EQ(earlier->SegmentIndex(), 2);
    EXPECT_EQ(earlier->Z(), 0.25f);
    EXPECT_EQ(earlier->Span(), 0.2f);
    EXPECT_EQ(earlier->GetInterface(IChangePacket::InterfaceID()),
              static_cast<IChangePacket*>(earlier.Get()));
}
} // namespace DrawOrderTests
