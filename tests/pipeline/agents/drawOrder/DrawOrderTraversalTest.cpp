/*
 * Runs whole pipelines over small draw-order worlds and checks at which depth each item drew and
 * how the draws, state changes and clears follow one another. A test fills a world with named
 * nodes, runs it, and then reads either the recorded depths through DepthOf or the device's log
 * through Find. The names tie the two together, because the draw callback writes each one both to
 * the recorded list and to the log as a marker. The recorded list is emptied in SetUp only, so a
 * second Run in one test appends to it.
 */
#include "tests/pipeline/agents/drawOrder/DrawOrderPipelineTestSupport.h"

#include "core/drawOrder/DrawOrderDepthChannel.h"

#include <algorithm>
#include <cmath>

namespace DrawOrderPipelineTests
{
namespace
{
// A power of two, so that sums such as 0.75 - 2 * kE and 0.5 - 1.5 * kE are exact in float and the
// tests can compare depths with plain equality.
const float kE = std::ldexp(1.0f, -20);

// Both of the last two arguments are kE, so the expected depths can all be written in that one
// unit.
Objects::AutoPtr<DrawZDepthWorld> ZWorld(Devices::AVirtualDevice* device)
{
    return Objects::AutoPtr<DrawZDepthWorld>(new DrawZDepthWorld(device, 0, false, true, kE, kE));
}

// The position of the first log line at or after `from` that starts with
// `prefix`, or -1.
int Find(const std::vector<std::string>& log, const std::string& prefix, int from = 0)
{
    // A failed search gives -1, and passing that on as `from` must not index before the log, so it
    // restarts at the first line. The rfind with position 0 matches only at the start of a line.
    for (int i = std::max(from, 0); i < int(log.size()); ++i)
        if (log[size_t(i)].rfind(prefix, 0) == 0)
            return i;
    return -1;
}
} // namespace

// The last argument of Add bounds how far a node's items may descend. With 0 the three items of
// the first node take two full steps down.
TEST_F(DrawOrderPipelineTest, ANodesItemsStepDownFromItsDepthAndStopAtItsFloor)
{
    auto world = ZWorld(mDevice);
    ItemsNode* free = Node({{"a0", 1}, {"a1", 1}, {"a2", 1}});
    ItemsNode* bounded = Node({{"b0", 1}, {"b1", 1}, {"b2", 1}});
    ASSERT_TRUE(world->Add(free, 0, 0.75f, 0.0f));
    // A span of 1.5 steps: nothing below 0.5 - 1.5 e + q.
    ASSERT_TRUE(world->Add(bounded, 1, 0.5f, 1.5f * kE));
    Run(world.Get());
    EXPECT_EQ(DepthOf("a0"), 0.75f);
    EXPECT_EQ(DepthOf("a1"), 0.75f - kE);
    EXPECT_EQ(DepthOf("a2"), 0.75f - 2 * kE);
    // The floor is 0.5 - 0.5 * kE. A full step from b0 would put b1 at 0.5 - kE, below the floor,
    // so b1 is held there and b2 shares its depth.
    const float floor = 0.5f - 1.5f * kE + kE;
    EXPECT_EQ(DepthOf("b0"), 0.5f);
    EXPECT_EQ(DepthOf("b1"), floor);
    EXPECT_EQ(DepthOf("b2"), floor) << "none below the floor";
}

TEST_F(DrawOrderPipelineTest, ChildrenAndNestedWorldsFollowTheParentsCursorAndFloor)
{
    auto world = ZWorld(mDevice);
    // A group without items at 0.5, with two children without records.
    Objects::AutoPtr<GroupNode> group(new GroupNode());
    group->World(new RenderSkipList(nullptr, ARenderList::AccelerationType(0)));
    group->AddChild(Node({{"c", 1}}), false);
    group->AddChild(Node({{"d", 1}}), false);
    ASSERT_TRUE(world->Add(group.Get(), 0, 0.5f, 0.0f));
    // A group at 0.25 whose own world is a draw-order world: its nodes take
    // their depths below the group's.
    Objects::AutoPtr<GroupNode> nesting(new GroupNode());
    auto inner = ZWorld(mDevice);
    nesting->World(inner.Get());
    ASSERT_TRUE(inner->Add(Node({{"top", 1}}), 0, 1.0f, 0.0f));
    // The nested world's top, 1.0, is placed at the parent's 0.25. A node 0.5 below that top would
    // land at -0.25 and is held at 0.
    ASSERT_TRUE(inner->Add(Node({{"deep", 1}}), 0, 0.5f, 0.0f));
    ASSERT_TRUE(world->Add(nesting.Get(), 1, 0.25f, 0.0f));
    Run(world.Get());
    std::vector<float> children = {DepthOf("c"), DepthOf("d")};
    // Sorted because the test does not care which child is visited first, only that one takes 0.5
    // and the other one step less.
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<float>{0.5f - kE, 0.5f}))
        << "the first child takes the group's own depth";
    EXPECT_EQ(DepthOf("top"), 0.25f) << "the top of the nested world is where the parent stands";
    EXPECT_EQ(DepthOf("deep"), 0.0f) << "below the parent's floor nothing goes";
}

TEST_F(DrawOrderPipelineTest, NodesBelowAnUntrackedNodeTakeTheDepthTheirConsolidationAttached)
{
    auto world = ZWorld(mDevice);
    // G (a record at 0.5) holds U (no record, no items), which holds a node
    // with a depth attached by a consolidation and one without.
    Objects::AutoPtr<GroupNode> g(new GroupNode());
    g->World(new RenderSkipList(nullptr, ARenderList::AccelerationType(0)));
    Objects::AutoPtr<GroupNode> u(new GroupNode());
    u->World(new RenderSkipList(nullptr, ARenderList::AccelerationType(0)));
    ItemsNode* merged = Node({{"merged", 1}});
    DrawOrderDepthChannel::AttachDepth(*merged, 0.625f);
    u->AddChild(merged, false);
    u->AddChild(Node({{"plain", 1}}), false);
    g->AddChild(u.Get(), false);
    ASSERT_TRUE(world->Add(g.Get(), 0, 0.5f, 0.0f));
    Run(world.Get());
    EXPECT_EQ(DepthOf("merged"), 0.625f);
    EXPECT_EQ(DepthOf("plain"), 1.0f);
}

// Each pass of the first loop fills one segment, k, with an opaque node and two half-transparent
// ones. The near node is added before the far one, so the order far, near cannot come from the
// order of insertion.
TEST_F(DrawOrderPipelineTest, EachSegmentEndsWithItsTransparentItemsBackToFrontAndADepthClear)
{
    auto world = ZWorld(mDevice);
    for (int k = 0; k < 3; ++k)
    {
        const std::string s = std::to_string(k);
        ASSERT_TRUE(world->Add(Node({{"opaque" + s, 1.0f}}), k, 0.9f, 0.0f));
        ASSERT_TRUE(world->Add(Node({{"near" + s, 0.5f}}), k, 0.6f, 0.0f));
        ASSERT_TRUE(world->Add(Node({{"far" + s, 0.5f}}), k, 0.8f, 0.0f));
    }
    // Drops what the set-up logged, so that the positions found below belong to the run alone.
    mDevice->ClearLog();
    Run(world.Get());
    const std::vector<std::string> log = mDevice->Log();
    // The log position where the previous segment ended. Each segment is searched from there,
    // which also proves that the segments come in order.
    int at = 0;
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const std::string s = std::to_string(k);
        const int opaque = Find(log, "SetMarker draw opaque" + s, at);
        const int submit = Find(log, "Submit 0", opaque);
        // The blend and depth states are both searched from the submission, since their order
        // relative to each other does not matter. Both must precede the first transparent draw.
        const int blend = Find(log, "SetBlendState on 5 6 2 6", submit);
        const int depth = Find(log, "SetDepthStencilState test nowrite 4", submit);
        const int far = Find(log, "SetMarker draw far" + s, submit);
        const int near = Find(log, "SetMarker draw near" + s, submit);
        const int restore = Find(log, "SetBlendState off", near);
        const int clear = Find(log, "Clear 2 ", near);
        const int submitAfter = Find(log, "Submit 0", clear);
        // Fatal, because the later searches start from this position and would mean nothing if the
        // opaque draw were missing.
        ASSERT_GE(opaque, at);
        EXPECT_GT(submit, opaque) << "the submission step follows the segment's draws";
        EXPECT_GT(blend, submit);
        EXPECT_GT(depth, submit);
        EXPECT_GT(far, std::max(blend, depth)) << "transparent items draw blended, without depth writes";
        EXPECT_GT(near, far) << "back to front";
        EXPECT_GT(restore, near) << "the states are put back";
        EXPECT_GT(clear, near) << "the depth clear follows the transparent items, after segment 0 too";
        EXPECT_GT(submitAfter, clear);
        // After the last segment there is no further draw and Find gives -1. After the others the
        // next marker belongs to the following segment and must lie behind the clear.
        EXPECT_EQ(Find(log, "SetMarker draw", near + 1) == -1 ||
                      Find(log, "SetMarker draw", near + 1) > clear,
                  true)
            << "the next segment starts after the clear";
        at = submitAfter;
    }
    EXPECT_EQ(Find(log, "SetMarker draw near", at), -1) << "nothing is drawn twice at the end of the pass";
}

// The viewport spans 8 to 40 both ways, the scissor 16 to 64 across and 0 to 32 down. Their
// intersection is left 16, top 8, right 40, bottom 32, the numbers expected in the log.
TEST_F(DrawOrderPipelineTest, TheDepthClearCoversTheViewportWithinTheScissorRectangle)
{
    auto world = ZWorld(mDevice);
    ASSERT_TRUE(world->Add(Node({{"glass", 0.5f}}), 0, 0.5f, 0.0f));
    const float viewport[4] = {8, 8, 40, 40};
    mDevice->Viewport(viewport);
    const float scissor[4] = {16, 0, 64, 32};
    mDevice->Scissor(scissor);
    // Starts from the device's current state so that only the scissor flag changes.
    Devices::ARasterizerState raster = mDevice->RasterizerState();
    raster.scissorEnable = true;
    mDevice->SetRasterizerState(raster);
    mDevice->ClearLog();
    Run(world.Get());
    std::vector<std::string> log = mDevice->Log();
    EXPECT_GE(Find(log, "ClearRegion 16 8 40 32 2 "), 0);
    // The trailing space matters: "Clear " does not match a ClearRegion line.
    EXPECT_EQ(Find(log, "Clear "), -1);

    raster.scissorEnable = false;
    mDevice->SetRasterizerState(raster);
    mDevice->Viewport(nullptr);
    mDevice->ClearLog();
    Run(world.Get());
    log = mDevice->Log();
    EXPECT_GE(Find(log, "Clear 2 "), 0) << "the whole target";
    EXPECT_EQ(Find(log, "ClearRegion"), -1);
}

// Builds its pipeline by hand because Run always includes the transparency agent. The nodes lie in
// segments 0 and 1, so there is a segment boundary at which a clear could have come.
TEST_F(DrawOrderPipelineTest, WithoutTheTransparencyAgentNoSegmentIsCleared)
{
    auto world = ZWorld(mDevice);
    ASSERT_TRUE(world->Add(Node({{"a", 1}}), 0, 0.5f, 0.0f));
    ASSERT_TRUE(world->Add(Node({{"b", 1}}), 1, 0.5f, 0.0f));
    APipeline pipeline;
    auto* list = new ListOfAgents();
    for (const char16_t* name :
         {u"DrawOrderWorldParentAgent", u"SwapAgent", u"DrawOrderWorldSetZAgent", u"DrawAgent"})
        list->AddAgent(Objects::Intern(name));
    pipeline.Agents(list);
    mDevice->ClearLog();
    pipeline.Run(
        *mDc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
        world.Get());
    const std::vector<std::string> log = mDevice->Log();
    // Without a trailing space the prefix matches both Clear and ClearRegion, so neither kind may
    // appear.
    EXPECT_EQ(Find(log, "Clear"), -1);
    EXPECT_EQ(Drawn().size(), 2u);
}
} // namespace DrawOrderPipelineTests
