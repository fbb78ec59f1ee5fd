/*
 * Checks how draw-order worlds keep nodes sorted from back to front and turn that order into z
 * values. An add, move or remove changes a segment's linked list at once, while the z values and
 * the segment's own world follow at the next Update, which asks for an iterator and so triggers
 * the layout. Tests that look at z or OwnCount therefore call Update first, and tests of the order
 * alone need not. Further tests cover segments, the reuse of records and world ids, minimum steps,
 * manager packets and passes on several threads.
 */
#include "tests/core/drawOrder/DrawOrderTestSupport.h"

#include "core/drawOrder/DrawOrderObjectManager.h"
#include "tests/support/AtOnce.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace DrawOrderTests
{
// Smaller z is nearer the front. The nodes are laid out from 1 downwards at MaxDelta, 7 steps of
// 2^-23, and the gaps leave room for nodes inserted later.
TEST_F(DrawOrderTest, ThreeNodesAddedAtTheFrontAreLaidSevenStepsApartOnTheFirstUpdate)
{
    auto world = NewWorld();
    EXPECT_EQ(world->NodeMinDelta(), kStep);
    EXPECT_EQ(world->ItemMinDelta(), kStep);
    EXPECT_EQ(world->MaxCount(), 1048576);
    EXPECT_EQ(world->MaxDelta(), 7 * kStep);
    ASSERT_EQ(world->SegmentCount(), 1);
    Ref<TestNode> u, v, w;
    for (TestNode* n : {u.get(), v.get(), w.get()})
        ASSERT_TRUE(world->AddAtFront(n));
    EXPECT_EQ(world->Count(), 3);
    DrawZDepthSegment* segment = world->Segment(0);
    EXPECT_EQ(OwnCount(segment), 0) << "nodes are placed at the next update";
    Update(segment);
    EXPECT_EQ(OwnCount(segment), 3);
    EXPECT_EQ(Order(segment), (std::vector<ARenderNode*>{u, v, w}));
    EXPECT_EQ(ZOf(world, u), 1.0f - 7 * kStep);
    EXPECT_EQ(ZOf(world, v), 1.0f - 14 * kStep);
    EXPECT_EQ(ZOf(world, w), 1.0f - 21 * kStep);

    // A node put between two keeps the others where they are.
    Ref<TestNode> x;
    // V lies 14 steps below 1 and W 21, so X fits into the gap between them and neither has to
    // move.
    ASSERT_TRUE(world->AddAhead(x.get(), v.get()));
    Update(segment);
    EXPECT_EQ(Order(segment), (std::vector<ARenderNode*>{u, v, x, w}));
    EXPECT_EQ(ZOf(world, v), 1.0f - 14 * kStep);
    EXPECT_EQ(ZOf(world, w), 1.0f - 21 * kStep);
    EXPECT_LT(ZOf(world, x), ZOf(world, v));
    EXPECT_GT(ZOf(world, x), ZOf(world, w));
}

// A reference outside the world is no error: ahead of it means the front of the order and behind
// it means the back.
TEST_F(DrawOrderTest, AddsPlaceNodesRelativeToOthersAndFallBackForNodesOutsideTheWorld)
{
    struct Case
    {
        const char* name;
        bool (*add)(DrawOrderWorld*, ARenderNode* x, ARenderNode* ref);
        bool outsideRef;
        int expectedIndex; // of x in the list of U, V, W and x
    };
    const Case cases[] = {
        {"ahead of V", [](DrawOrderWorld* w, ARenderNode* x, ARenderNode* r) { return w->AddAhead(x, r); },
         false, 2},
        {"behind V", [](DrawOrderWorld* w, ARenderNode* x, ARenderNode* r) { return w->AddBehind(x, r); },
         false, 1},
        {"ahead of a stranger",
         [](DrawOrderWorld* w, ARenderNode* x, ARenderNode* r) { return w->AddAhead(x, r); }, true, 3},
        {"behind a stranger",
         [](DrawOrderWorld* w, ARenderNode* x, ARenderNode* r) { return w->AddBehind(x, r); }, true, 0},
        {"at the back", [](DrawOrderWorld* w, ARenderNode* x, ARenderNode*) { return w->AddAtBack(x); },
         false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        Ref<TestNode> u, v, w, x, stranger;
        // Gives U, V, W from back to front. Ahead of V then yields U, V, x, W with x at index 2,
        // and behind V yields U, x, V, W with x at index 1.
        for (TestNode* n : {u.get(), v.get(), w.get()})
            world->AddAtFront(n);
        ASSERT_TRUE(c.add(world, x, c.outsideRef ? static_cast<ARenderNode*>(stranger) : v.get()));
        // No Update is needed, because the list is already in order when the add returns.
        std::vector<ARenderNode*> order = Order(world->Segment(0));
        ASSERT_EQ(order.size(), 4u);
        EXPECT_EQ(order[size_t(c.expectedIndex)], x.get());
        EXPECT_EQ(world->Count(), 4);
        EXPECT_FALSE(world->Record(stranger)) << "the reference node is not taken in";
    }
}

TEST_F(DrawOrderTest, RefusedAddsAndMovesChangeNothing)
{
    auto world = NewWorld();
    Ref<TestNode> u, stranger;
    ASSERT_TRUE(world->AddAtFront(u.get()));
    EXPECT_FALSE(world->AddAtFront(u.get())) << "already in the world";
    EXPECT_FALSE(world->AddAtBack(u.get()));
    EXPECT_FALSE(world->AddAtFront(static_cast<ARenderNode*>(nullptr)));
    // A null reference node is refused, unlike a reference that is merely outside the world, which
    // has a fallback place.
    EXPECT_FALSE(world->AddAhead(static_cast<Objects::ISpatialNode*>(stranger.get()),
                                 static_cast<Objects::ISpatialNode*>(nullptr)));
    EXPECT_FALSE(world->MoveToFront(stranger.get()));
    EXPECT_FALSE(world->MoveAhead(stranger.get(), u.get()));
    EXPECT_FALSE(world->MoveBehind(static_cast<ARenderNode*>(nullptr)));
    EXPECT_FALSE(world->Remove(stranger.get()));
    EXPECT_FALSE(world->Record(stranger)) << "a refused node carries no record";
    EXPECT_EQ(world->Count(), 1);
    // U is alone in the single segment, so it has no neighbour and no further segment to step into
    // on either side.
    EXPECT_FALSE(world->MoveAhead(u.get())) << "the front-most node of the front segment";
    EXPECT_FALSE(world->MoveBehind(u.get())) << "the back-most node of segment 0";
    EXPECT_EQ(world->AddSegment(-1), nullptr);
    EXPECT_EQ(world->MakeSegment(-2), nullptr);
}

TEST_F(DrawOrderTest, OneStepMovesCrossIntoTheNeighbouringSegment)
{
    struct Case
    {
        const char* name;
        bool ahead;
        std::vector<int> back, front; // indices of U, V, W, Y after the move
    };
    // From U, V | W, Y, moving V ahead takes it past W and gives U | W, V, Y. Moving W behind puts
    // it at the front of segment 0 and gives U, V, W | Y.
    const Case cases[] = {
        {"V one step ahead", true, {0}, {2, 1, 3}},
        {"W one step behind", false, {0, 1, 2}, {3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        // With a second segment, AddAtBack fills segment 0 and AddAtFront fills segment 1.
        ASSERT_TRUE(world->AddSegment(1));
        Ref<TestNode> u, v, w, y;
        TestNode* nodes[] = {u, v, w, y};
        world->AddAtBack(v.get());
        world->AddAtBack(u.get()); // segment 0: U, V
        world->AddAtFront(w.get());
        world->AddAtFront(y.get()); // segment 1: W, Y
        ASSERT_TRUE(c.ahead ? world->MoveAhead(v.get()) : world->MoveBehind(w.get()));
        std::vector<ARenderNode*> back, front;
        for (int i : c.back)
            back.push_back(nodes[i]);
        for (int i : c.front)
            front.push_back(nodes[i]);
        EXPECT_EQ(Order(world->Segment(0)), back);
        EXPECT_EQ(Order(world->Segment(1)), front);
        EXPECT_EQ(world->Count(), 4);
        // A node that crosses leaves one segment's world and enters the other's, so both segments
        // need an update before their counts are right.
        Update(world->Segment(0));
        Update(world->Segment(1));
        EXPECT_EQ(OwnCount(world->Segment(0)), int(back.size()));
        EXPECT_EQ(OwnCount(world->Segment(1)), int(front.size()));
    }
}

TEST_F(DrawOrderTest, ARecordRemovedAddedAndRemovedAgainBeforeAnUpdateIsDestroyedOnce)
{
    auto world = NewWorld();
    Ref<TestNode> u, v;
    world->AddAtFront(u.get());
    world->AddAtFront(v.get());
    DrawZDepthSegment* segment = world->Segment(0);
    Update(segment);
    // Read while the world holds the node, to be compared with the count after the final remove.
    const int references = v->RefCount();
    NodeAttachment* record = world->Record(v);
    // The record is not destroyed here but at the next update. That is why the following add can
    // take it up again, and why the second remove must not schedule it twice.
    ASSERT_TRUE(world->Remove(v.get()));
    ASSERT_TRUE(world->AddAtFront(v.get()));
    EXPECT_EQ(world->Record(v), record) << "the record is reused";
    ASSERT_TRUE(world->Remove(v.get()));
    Update(segment);
    EXPECT_FALSE(v->HasAttachment(world->AttachName())) << "the record went with the update";
    EXPECT_LT(v->RefCount(), references);
    EXPECT_EQ(v->RefCount(), 1) << "only the test holds the node: each insert's reference was given back";
    EXPECT_EQ(world->Count(), 1);
    EXPECT_EQ(OwnCount(segment), 1);
    // Removed and added again: the node stays, with its record.
    ASSERT_TRUE(world->Remove(u.get()));
    ASSERT_TRUE(world->AddAtFront(u.get()));
    Update(segment);
    EXPECT_TRUE(world->Record(u));
    EXPECT_EQ(OwnCount(segment), 1);
}

TEST_F(DrawOrderTest, ASegmentBeyondMaxCountIsLaidOutWithASmallerStepAboveZero)
{
    // 0 is raised to 1, and 4 is far below the 40 nodes added, so in both cases the step meant for
    // maxCount nodes would not leave room for all of them.
    for (int maxCount : {0, 4})
    {
        SCOPED_TRACE(maxCount);
        auto world = NewWorld(maxCount, 1e-3f);
        EXPECT_GE(world->MaxCount(), 1) << "maxCount is at least 1";
        std::vector<Ref<TestNode>> nodes(40);
        for (auto& n : nodes)
            ASSERT_TRUE(world->AddAtFront(n.get()));
        Update(world->Segment(0));
        // Starts above 1, the furthest z at the back, so the first node passes the comparison.
        float previous = 2.0f;
        for (auto& n : nodes)
        {
            const float z = ZOf(world, n);
            EXPECT_GT(z, 0.0f);
            EXPECT_LT(z, previous) << "later nodes lie further to the front";
            previous = z;
        }
    }
}

TEST_F(DrawOrderTest, FourNodesAtTheFrontOfACrowdedSegmentLayTheWholeSegmentOutAgain)
{
    // With maxCount 1 each node added at the front takes half the room left.
    auto world = NewWorld(1, 1e-3f);
    const float q = world->NodeMinDelta();
    std::deque<Ref<TestNode>> nodes(1); // a deque keeps its elements in place
    world->AddAtFront(nodes.back().get());
    Update(world->Segment(0));
    // Each round needs its Update, since the z read by the condition does not exist before the
    // layout. The loop ends with the front node less than 9 steps above 0.
    while (ZOf(world, nodes.back()) >= 9 * q)
    {
        nodes.emplace_back();
        world->AddAtFront(nodes.back().get());
        Update(world->Segment(0));
    }
    // Halving a room of less than 9 steps four times leaves under 4.5, 2.25, 1.125 and then 0.5625
    // steps. The fourth node no longer has a whole step, which forces the new layout. All four are
    // added before the Update, so it places them together.
    for (int i = 0; i < 4; ++i)
    {
        nodes.emplace_back();
        world->AddAtFront(nodes.back().get());
    }
    Update(world->Segment(0));
    // The first node is back at 1 instead of keeping an older position relative to its neighbours.
    EXPECT_EQ(ZOf(world, nodes.front()), 1.0f) << "laid out again from the back";
    float previous = 2.0f;
    for (ARenderNode* n : Order(world->Segment(0)))
    {
        EXPECT_GT(ZOf(world, n), 0.0f) << "more nodes than maxCount still lie above 0";
        EXPECT_LT(ZOf(world, n), previous);
        previous = ZOf(world, n);
    }
    EXPECT_EQ(OwnCount(world->Segment(0)), int(nodes.size()));
}

TEST_F(DrawOrderTest, PublicAddsAdvanceTheRevisionAndHangTheirNotifierOnlyOnSuccess)
{
    auto world = NewWorld();
    world->SupportsNotification(true); // an empty world may start notifying
    ASSERT_TRUE(world->SupportsNotification());
    Ref<TestNode> u;
    // Taken after notification is switched on, so the difference comes from the add alone.
    const unsigned int revision = world->WorldBoxInvalidateCount();
    ASSERT_TRUE(world->AddAtFront(u.get()));
    EXPECT_GT(world->WorldBoxInvalidateCount(), revision);
    EXPECT_EQ(NotifierCount(u), 1);
    EXPECT_FALSE(world->AddAtFront(u.get()));
    EXPECT_FALSE(world->AddBehind(u.get(), nullptr));
    EXPECT_EQ(NotifierCount(u), 1) << "a refused add leaves no notifier";
    // The direct add leaves no transition mark behind on the node.
    EXPECT_FALSE(u->Test(ItemFlag::InTransition));
}

TEST_F(DrawOrderTest, AReusedIdNeverLetsAWorldTakeADeadWorldsRecord)
{
    Ref<TestNode> node;
    // Declared outside the block, like the node, because both are needed after the first world is
    // gone.
    int id;
    {
        Ref<DrawZDepthWorld> dead(nullptr, 0, false, true, kStep, kStep);
        id = dead->WorldId();
        ASSERT_TRUE(dead->Add(node.get(), 0, 0.5f, 0.0f));
        // The record stays on the node after the remove and so outlives the world, whose id
        // becomes free at the end of the block.
        ASSERT_TRUE(dead->Remove(node.get()));
        ASSERT_TRUE(node->HasAttachment(dead->AttachName()))
            << "a z-depth world leaves removed records on nodes";
    }
    auto world = NewWorld();
    // The rest of the test depends on this: only with the same key does the new world come across
    // the old record.
    ASSERT_EQ(world->WorldId(), id) << "the id and its attachment key are reused";
    EXPECT_EQ(world->Record(node), nullptr) << "the dead world's record is not this world's";
    ASSERT_TRUE(world->AddAtFront(node.get()));
    // The add must have made a record of this world's own, ordered kind in place of the left one.
    ASSERT_TRUE(world->OrderedRecord(node));
    Update(world->Segment(0));
    // The node is laid out like any first node, 7 steps below 1, and not at the 0.5 it had in the
    // dead world.
    EXPECT_EQ(ZOf(world, node), 1.0f - 7 * kStep);
}

TEST_F(DrawOrderTest, WorldIdsAreTakenLowestFirstAndReused)
{
    auto first = NewWorld();
    auto second = NewWorld();
    // Both worlds are alive, so they may share neither an id nor an attachment key; otherwise one
    // would find the other's records on a node.
    EXPECT_NE(first->WorldId(), second->WorldId());
    EXPECT_NE(first->AttachName(), second->AttachName());
    // Holds the lower of the two ids. The key's text must be the fixed prefix followed by that
    // number.
    const int freed = std::min(first->WorldId(), second->WorldId());
    Objects::UString* key = freed == first->WorldId() ? first->AttachName() : second->AttachName();
    EXPECT_EQ(OS::Utf16ToUtf8(key->Text()), "DrawOrderWorldNodeAttachment" + std::to_string(freed));
}

TEST_F(DrawOrderTest, SegmentsFillHolesAndRenumberWhenInsertedBefore)
{
    Ref<DrawZDepthWorld> world(nullptr, 0, false, true, kStep, kStep);
    DrawZDepthSegment* zero = world->AddSegment(0);
    // Leaves holes at 1 and 2, which count towards SegmentCount but give null.
    DrawZDepthSegment* three = world->AddSegment(3);
    ASSERT_TRUE(zero && three);
    EXPECT_EQ(world->SegmentCount(), 4);
    EXPECT_EQ(world->Segment(1), nullptr);
    EXPECT_EQ(world->Segment(9), nullptr);
    Objects::IWorldIterator* it = world->GetIterator();
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), zero);
    EXPECT_EQ(it->MoveNext(), three) << "holes are skipped";
    EXPECT_EQ(it->MoveNext(), nullptr);
    it->Delete();
    DrawZDepthSegment* one = world->AddSegment(1);
    EXPECT_EQ(world->Segment(1), one);
    EXPECT_EQ(three->Index(), 3) << "filling a hole renumbers nothing";
    // Index 0 is taken, so the new segment is inserted before it and the later ones move up by
    // one: 0 to 1, 1 to 2 and 3 to 4.
    DrawZDepthSegment* back = world->AddSegment(0);
    EXPECT_EQ(world->Segment(0), back);
    EXPECT_EQ(zero->Index(), 1);
    EXPECT_EQ(one->Index(), 2);
    EXPECT_EQ(three->Index(), 4);
    // Unlike AddSegment, MakeSegment returns the segment already at that index instead of
    // inserting one.
    EXPECT_EQ(world->MakeSegment(2), one);
}

TEST_F(DrawOrderTest, MinimumStepsAreWholeMultiplesOfTheSmallestStep)
{
    const float s24 = std::ldexp(1.0f, -24);
    struct Case
    {
        float node, item, expectedNode, expectedItem;
    };
    // The smallest step is 2^-24, about 5.96e-8. 3e-7 is 5.03 of them and gives 5; 1e-7 is 1.68
    // and gives 1, so fractions are dropped. 1e-3 would be some 16777 steps but is capped at 1024,
    // which is 2^-14. A node step of 0 becomes one step, while an item step may stay 0.
    const Case cases[] = {
        {0.0f, 0.0f, s24, 0.0f},
        {1e-3f, 1e-3f, std::ldexp(1.0f, -14), std::ldexp(1.0f, -14)},
        {3e-7f, 1e-7f, 5 * s24, s24},
    };
    for (const Case& c : cases)
    {
        Ref<DrawZDepthWorld> world(nullptr, 0, false, true, c.node, c.item);
        EXPECT_EQ(world->NodeMinDelta(), c.expectedNode) << c.node;
        EXPECT_EQ(world->ItemMinDelta(), c.expectedItem) << c.item;
    }
}

TEST_F(DrawOrderTest, ChangesReachTheSegmentWithoutTheDrawOrderBits)
{
    auto world = NewWorld();
    Ref<TestNode> u;
    world->AddAtFront(u.get());
    Update(world->Segment(0));
    const unsigned int revision = world->WorldBoxInvalidateCount();
    world->NodeChanged(u.get(), ChangeFlag::DrawOrderInsert);
    EXPECT_EQ(world->WorldBoxInvalidateCount(), revision) << "0x8 alone does not touch the box";
    // With no flags left there is nothing for the segment to do, and it reports that.
    EXPECT_FALSE(static_cast<DrawZDepthSegment*>(world->Segment(0))->NodeChanged(world->Record(u), 0));
    // A new matrix can move the node's bounds, so this change does advance the revision.
    world->NodeChanged(u.get(), ChangeFlag::NewMatrix);
    EXPECT_GT(world->WorldBoxInvalidateCount(), revision);
}

TEST_F(DrawOrderTest, ClearStartsAgainWithOneEmptySegmentAndKeepsTheRecordsOnTheirNodes)
{
    auto world = NewWorld();
    Ref<TestNode> u, v;
    world->AddAtFront(u.get());
    world->AddAtFront(v.get());
    Update(world->Segment(0));
    world->Clear();
    EXPECT_EQ(world->Count(), 0);
    EXPECT_EQ(world->SegmentCount(), 1);
    EXPECT_EQ(OwnCount(world->Segment(0)), 0);
    ASSERT_TRUE(world->Record(u));
    // The record survives on the node but belongs to no segment, so the node counts as outside the
    // world and can be added again.
    EXPECT_EQ(world->Record(u)->Segment(), nullptr);
    EXPECT_TRUE(world->AddAtFront(u.get())) << "a later add reuses the record";
    EXPECT_EQ(world->MaxDelta(), 7 * kStep);

    // Cleared with a coarser step, the layout step follows it: never below
    // the node step.
    world->Clear(8 * kStep, 8 * kStep);
    EXPECT_EQ(world->NodeMinDelta(), 8 * kStep);
    // The usual 7 steps of 2^-23 would be less than the new node step of 8, so the layout step
    // rises to 8.
    EXPECT_EQ(world->MaxDelta(), 8 * kStep);
    ASSERT_TRUE(world->AddAtFront(u.get()));
    ASSERT_TRUE(world->AddAtFront(v.get()));
    Update(world->Segment(0));
    EXPECT_EQ(ZOf(world, u), 1.0f - 8 * kStep);
    EXPECT_EQ(ZOf(world, v), 1.0f - 16 * kStep);
}

TEST_F(DrawOrderTest, ManagerPacketsPlaceAndMoveNodesInTheOrder)
{
    auto world = NewWorld();
    DrawOrderObjectManager manager(world);
    Ref<TestNode> u, v, x;
    // A plain add carries no placement and puts the node at the front, so adding U and then V
    // gives U, V.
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
    // x is added behind V, then moved ahead of V, to the back, to the front.
    const Step steps[] = {
        {"add behind V",
         ChangeFlag::Add | ChangeFlag::DrawOrderInsert | ChangeFlag::DrawOrderPlacement,
         v,
         {u, x, v}},
        {"move ahead of V", ChangeFlag::DrawOrderInsert, v, {u, v, x}},
        {"move to the back",
         ChangeFlag::DrawOrderInsert | ChangeFlag::DrawOrderPlacement,
         nullptr,
         {x, u, v}},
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
        // One sync per step, so that the packets for x do not merge into one.
        manager.SyncChanges();
        EXPECT_EQ(Order(world->Segment(0)), s.expected);
    }
    EXPECT_EQ(world->Count(), 3);

    Ref<DrawZDepthWorld> other(nullptr, 0, false, true, kStep, kStep);
    manager.World(other);
    EXPECT_EQ(manager.World(), static_cast<Objects::IWorld*>(world.get()))
        << "only draw-order worlds are taken";
}

TEST_F(DrawOrderTest, PassesStartingAtOnceAfterAddsEachMeetEveryNodeOnce)
{
    // The first pass after adds lays the segment out; four passes start at
    // once, and none may read the records while another lays them out.
    auto world = NewWorld();
    std::vector<Ref<TestNode>> nodes(300);
    // Each frame adds 100 nodes, so the passes find records waiting for layout each time, first in
    // an empty segment and then among 100 and 200 placed nodes.
    for (int frame = 0; frame < 3; ++frame)
    {
        for (int i = frame * 100; i < (frame + 1) * 100; ++i)
            ASSERT_TRUE(world->AddAtFront(nodes[size_t(i)].get()));
        // One list per pass, sized before the threads start, so each pass writes to its own
        // without a lock.
        std::vector<std::vector<Objects::ISpatialNode*>> seen(4);
        VyxTest::RunAtOnce(4,
                           [&world, &seen](int pass)
                           {
                               std::vector<Objects::ISpatialNode*>& s = seen[size_t(pass)];
                               // Segments, then their worlds' cells, down to the nodes.
                               std::function<void(Objects::IWorldIterator*)> walk =
                                   [&](Objects::IWorldIterator* it)
                               {
                                   // GetIterator may give null, in which case there is nothing
                                   // below this node to visit.
                                   if (!it)
                                       return;
                                   it->MoveFirst({0, 0, 0});
                                   while (Objects::ISpatialNode* n = it->MoveNext())
                                       if (n->IsCell() || n->HasChildren())
                                           walk(n->GetIterator(Objects::eSceneFilterOriginal));
                                       else
                                           s.push_back(n);
                                   it->Delete();
                               };
                               walk(world->GetIterator(Objects::eSceneFilterOriginal));
                               // The order of visits is not under test. Sorting keeps duplicates,
                               // so a node met twice or missed makes the list differ from the
                               // expected one.
                               std::sort(s.begin(), s.end());
                           });
        std::vector<Objects::ISpatialNode*> expected;
        for (int i = 0; i < (frame + 1) * 100; ++i)
            expected.push_back(nodes[size_t(i)].get());
        std::sort(expected.begin(), expected.end());
        for (const auto& s : seen)
            EXPECT_EQ(s, expected) << "frame " << frame;
    }
}
} // namespace DrawOrderTests
