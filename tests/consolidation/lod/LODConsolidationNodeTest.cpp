/*
 * Checks what a consolidation node hands out for drawing at a given LOD, and when it merges its
 * members. Most tests add leaves to a world, take the plain node of the root cell, advance the
 * frame stamp and realize the node; the type of the iterator that comes back tells whether members
 * are drawn singly, from merged bins or from the common bins. The frame stamp is shared state that
 * matters here, since delayed and background merges are timed by it. The cells are not walked with
 * a drawing filter, so the node under test keeps its members.
 */
#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "consolidation/lod/iterators/CommonBinsAndLODNodesIterator.h"
#include "consolidation/lod/iterators/ConsolidatedBinIterator.h"
#include "consolidation/lod/iterators/UnbundleNodeIterator.h"
#include "consolidation/members/ConsolidatedNode.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/KString.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace LODWorldTests
{
class LODNodeTest : public LODWorldTest
{
public:
    void SetUp() override
    {
        LODWorldTest::SetUp();
        world = NewWorld();
        dc = new Devices::ADrawContext(device);
        effect = Solid(0, 1, 0);
    }
    void TearDown() override
    {
        // A merge may still be running in the background, so it has to finish before the world it
        // works on is let go.
        world->WaitForBackgroundTasks();
        world = nullptr;
        dc = nullptr;
        effect = nullptr;
        LODWorldTest::TearDown();
    }
    // The plain consolidation node of the root cell, with `count` members.
    LODConsolidationNode* Filled(int count)
    {
        for (int i = 0; i < count; ++i)
            world->Add(Leaf(float(i), effect.Get()));
        return world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    }
    // Realizes the node at L and g; what it hands out (null for nothing).
    Objects::IWorldIterator* Realize(LODConsolidationNode* node, int L, int g)
    {
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->LOD(L);
        state->GeomLOD(g);
        // Starts as null so that a realization that hands out nothing can be told apart. The
        // traversal state is deleted before returning, while the iterator is left to the caller to
        // use up.
        Objects::IWorldIterator* out = nullptr;
        node->RealizeNode(*dc, *state, &out);
        state->Delete();
        return out;
    }
    enum EKind
    {
        eNone,
        eMembers,
        eBins,
        eCommonBins
    };
    static EKind KindOf(Objects::IWorldIterator* it)
    {
        // Uses up the iterator: it is deleted before the kind is returned, so a test that also
        // wants the drawn nodes must realize again. Null gives eNone, and so does an iterator of a
        // type not listed here.
        EKind kind = !it                                                ? eNone
                     : dynamic_cast<CellMemberIterator*>(it)            ? eMembers
                     : dynamic_cast<ConsolidatedBinIterator*>(it)       ? eBins
                     : dynamic_cast<CommonBinsAndLODNodesIterator*>(it) ? eCommonBins
                                                                        : eNone;
        if (it)
            it->Delete();
        return kind;
    }
    static void NextFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            Devices::Sys::NextFrameStamp();
    }

    AutoPtr<LODConsolidatedWorld> world;
    AutoPtr<Devices::ADrawContext> dc;
    AutoPtr<Devices::EffectInstance> effect;
};

TEST_F(LODNodeTest, EachLevelMergesOnceAtItsState)
{
    LODConsolidationNode* node = Filled(3);
    ASSERT_NE(node, nullptr);
    NextFrames(1);
    EXPECT_EQ(KindOf(Realize(node, 3, 3)), eBins);
    EXPECT_EQ(node->LODState(3), LODConsolidationNode::eConsolidated);
    EXPECT_EQ(KindOf(Realize(node, 3, 3)), eBins) << "later frames reuse the bins";
    EXPECT_EQ(node->LastConsolidationFrame(), Devices::Sys::FrameStamp());

    EXPECT_EQ(KindOf(Realize(node, 15, 15)), eCommonBins);
    EXPECT_EQ(node->LODState(15), LODConsolidationNode::eCommonConsolidated);
    EXPECT_EQ(node->ProcessingLOD(15), false);
    EXPECT_EQ(KindOf(Realize(node, -1, -1)), eNone) << "a negative LOD realizes nothing";
}

TEST_F(LODNodeTest, MergedNodesStayWithinTheConsolidationSize)
{
    // With a limit of 100 triangles, 60 and 30 merge into 90, and adding 20 would make 110, so the
    // last leaf gets a mesh of its own. The results are sorted because the order of the merged
    // nodes is not part of the check.
    world->ConsolidationOption()->MaxConsolidationSize(100);
    for (int triangles : {60, 30, 20})
        world->Add(Leaf(float(triangles), effect.Get(), triangles));
    LODConsolidationNode* node = world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    NextFrames(1);
    std::vector<int> merged;
    for (Objects::ISpatialNode* drawn : Yield(Realize(node, 3, 3)))
        if (auto* m = dynamic_cast<ConsolidatedNode*>(drawn))
            merged.push_back(m->RenderGeometry()->PrimitiveCount());
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, (std::vector<int>{20, 90}));
}

TEST_F(LODNodeTest, MergedMeshesHaveTheBoxOfTheirVertices)
{
    // Turned members: the box of the vertices, not of the members' boxes.
    for (int i = 0; i < 4; ++i)
    {
        GeometryNode* leaf = Leaf(float(i), effect.Get(), 3);
        leaf->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
                              {float(i), 2, 3}, {4, -1, float(2 * i)}, {0, 0, 1})),
                          true);
        world->Add(leaf);
    }
    LODConsolidationNode* node = world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    ASSERT_NE(node, nullptr);
    NextFrames(1);
    // Counted so that the box check cannot pass by finding no merged mesh; the four leaves must
    // have become exactly one.
    int meshes = 0;
    for (Objects::ISpatialNode* drawn : Yield(Realize(node, 3, 3)))
        if (auto* m = dynamic_cast<ConsolidatedNode*>(drawn))
        {
            ExpectBoxOfItsVertices(m->RenderGeometry());
            ++meshes;
        }
    EXPECT_EQ(meshes, 1);
}

TEST_F(LODNodeTest, BeyondTheLastMergedLODMembersWithLODsAreDrawnAsTheyAre)
{
    GeometryNode* plain = Leaf(0, effect.Get());
    GeometryNode* withLODs = Leaf(2, effect.Get());
    withLODs->HasLODs(true);
    GeometryNode* hidden = Leaf(4, effect.Get());
    hidden->HasLODs(true);
    // This node has LODs like the one before it, but the NotDrawn flag decides: it goes to a bin
    // instead of being yielded directly as a member with LODs.
    hidden->SetFlags(ItemFlag::NotDrawn, true);
    for (GeometryNode* n : {plain, withLODs, hidden})
        world->Add(n);
    LODConsolidationNode* node = world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    NextFrames(1);
    const std::vector<Objects::ISpatialNode*> drawn = Yield(Realize(node, 15, 15));
    ASSERT_FALSE(drawn.empty());
    // Members with LODs come ahead of what the common bins yield, so the only one drawn directly
    // is first.
    EXPECT_EQ(drawn[0], withLODs);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), withLODs), 1);
    EXPECT_LE(std::count(drawn.begin(), drawn.end(), hidden), 1)
        << "an unmergeable member, once, through its bin";
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), plain), 0) << "merged into the common bins";
    EXPECT_GE(drawn.size(), 2u);
    // The unmergeable member was handed to one bin, once.
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(hidden, ConsolidationMapping::IdOf(world.Get()));
    ASSERT_NE(mapping, nullptr);
    // Compared as a whole, so the check also fails if another flag is set next to eProcessed.
    EXPECT_EQ(mapping->Flags(), unsigned(ConsolidationMapping::eProcessed));
    EXPECT_EQ(mapping->Bins().Count(), 1);
}

TEST_F(LODNodeTest, TheDumpCountsTheBinsOfEveryCell)
{
    for (int i = 0; i < 3; ++i)
        world->Add(Leaf(float(i), effect.Get()));
    LODConsolidationNode* node = world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    NextFrames(1);
    // Merging has to come before the dump, as it makes the bin that is counted. Three leaves with
    // one effect share a single bin.
    Yield(Realize(node, 3, 3));
    const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + "/lod_bins.dot";
    world->DumpGraph(Objects::KString(OS::Utf8ToUtf16(path).c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    // The doubled backslashes search for a backslash followed by an n, as the dot text spells a
    // line break within a label. If the file could not be read, the dump is empty and each item
    // fails.
    for (const char* item : {"Members (RNode):3\\n", "LOD Bins:0\\n", "Common Bins(NonLOD):1\\n",
                             "label=\"{NonLODBin|{BinCount:1} |{Index|Consoli|Uncons} |{0 |"})
        EXPECT_NE(dump.find(item), std::string::npos) << item << "\n" << dump;
}

TEST_F(LODNodeTest, NewMembersResetTheOtherLevels)
{
    LODConsolidationNode* node = Filled(2);
    NextFrames(1);
    EXPECT_EQ(KindOf(Realize(node, 2, 2)), eBins);
    EXPECT_EQ(KindOf(Realize(node, 5, 5)), eBins);
    world->Add(Leaf(9, effect.Get()));
    // Only the new leaf is pending, because the earlier merges took the first two. Realizing level
    // 2 takes it in and empties the list; level 5 was merged without it, so its state falls back
    // and it has to merge again when next asked for.
    ASSERT_EQ(node->PendingNodes().Count(), 1);
    EXPECT_EQ(KindOf(Realize(node, 2, 2)), eBins);
    EXPECT_EQ(node->PendingNodes().Count(), 0);
    EXPECT_EQ(node->LODState(2), LODConsolidationNode::eConsolidated);
    EXPECT_EQ(node->LODState(5), LODConsolidationNode::eNotConsolidated);
}

TEST_F(LODNodeTest, AFrameDelayDrawsNewMembersOneByOneUntilItHasPassed)
{
    world->ConsolidationOption()->FrameDelayLimit(10);
    LODConsolidationNode* node = Filled(2);
    // Twenty frames are more than the delay of 10, so the first merge is not held back and its
    // frame can serve as the start of the count.
    NextFrames(20);
    EXPECT_EQ(KindOf(Realize(node, 3, 3)), eBins);
    const int run = node->LastConsolidationFrame();
    NextFrames(5);
    world->Add(Leaf(9, effect.Get()));
    // The new leaf arrives 5 frames after the last merge. Frames 5 to 9 draw the members singly,
    // and the loop's last step moves the stamp to run + 10, where the delay has passed and the
    // merge takes place.
    for (int frame = 5; frame < 10; ++frame, NextFrames(1))
        EXPECT_EQ(KindOf(Realize(node, 3, 3)), eMembers) << "frame " << frame;
    EXPECT_EQ(Devices::Sys::FrameStamp(), run + 10);
    EXPECT_EQ(KindOf(Realize(node, 3, 3)), eBins);
    EXPECT_EQ(node->PendingNodes().Count(), 0);
}

TEST_F(LODNodeTest, BackgroundMergesAreDrawnFromTheFrameAfterTheirTask)
{
    world->ConsolidationOption()->EnableBackgroundConsolidation(true);
    LODConsolidationNode* node = Filled(3);
    NextFrames(1);
    EXPECT_EQ(KindOf(Realize(node, 3, 3)), eMembers) << "the frame that starts the task";
    world->WaitForBackgroundTasks();
    EXPECT_EQ(node->LODState(3), LODConsolidationNode::eConsolidated);
    // The level already counts as consolidated, yet its bins are not handed out until the stamp
    // moves on. Finishing the task and drawing its result are separate steps.
    EXPECT_EQ(KindOf(Realize(node, 3, 3)), eMembers) << "the task's own frame";
    NextFrames(1);
    EXPECT_EQ(KindOf(Realize(node, 3, 3)), eBins);
}

TEST_F(LODNodeTest, RemovingAMemberDuringABackgroundMergeWaitsForIt)
{
    world->ConsolidationOption()->EnableBackgroundConsolidation(true);
    std::vector<GeometryNode*> leaves;
    for (int i = 0; i < 200; ++i)
    {
        leaves.push_back(Leaf(float(i), effect.Get()));
        world->Add(leaves.back());
    }
    LODConsolidationNode* node = world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    NextFrames(1);
    // This starts the background merge, and the test goes on to remove members without waiting
    // itself. Whether the task is still running by then depends on timing, but the expectations
    // are the same either way.
    EXPECT_EQ(KindOf(Realize(node, 3, 3)), eMembers);
    // Edits wait for the task; the node's bins then lose the member.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(world->Remove(leaves[i]));
    NextFrames(1);
    std::vector<Objects::ISpatialNode*> drawn = Yield(Realize(node, 3, 3));
    EXPECT_FALSE(drawn.empty());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ConsolidationMapping::GetFromNode(leaves[i]), nullptr);
}

TEST_F(LODNodeTest, ChainedIteratorsYieldTheFirstThenTheSecond)
{
    // A fixed list as an iterator. It ends with null, as the chained iterator expects, and Delete
    // frees the object, so it must be made with new.
    struct Fixed : Objects::IWorldIterator
    {
        std::vector<Objects::ISpatialNode*> items;
        size_t at = 0;
        void MoveFirst(vec3<float>) override { at = 0; }
        Objects::ISpatialNode* MoveNext() override { return at < items.size() ? items[at++] : nullptr; }
        void Delete() override { delete this; }
    };
    auto make = [](std::vector<Objects::ISpatialNode*> items)
    {
        auto* f = new Fixed;
        f->items = std::move(items);
        return f;
    };
    GeometryNode* a = Leaf(0);
    GeometryNode* b = Leaf(1);
    EXPECT_EQ(Yield(new UnbundleNodeIterator(make({a}), make({b}), *dc)),
              (std::vector<Objects::ISpatialNode*>{a, b}));
    // Either part may be null and is then skipped; with both null the chain is simply empty.
    EXPECT_EQ(Yield(new UnbundleNodeIterator(nullptr, make({b}), *dc)),
              (std::vector<Objects::ISpatialNode*>{b}));
    EXPECT_TRUE(Yield(new UnbundleNodeIterator(nullptr, nullptr, *dc)).empty());
}
} // namespace LODWorldTests

namespace LODWorldTests
{
// A merge run finds the bin of a key like the last one's without a search:
// members whose keys take turns still land in the bin of their own key.
TEST_F(LODNodeTest, MembersWhoseKeysTakeTurnsLandInTheBinOfTheirOwnKey)
{
    AutoPtr<Devices::EffectInstance> other = Solid(1, 0, 0);
    const int triangles[] = {1, 2, 3, 4, 5, 6, 7};
    // Leaves 1 and 4 use the other effect, so the keys run own, other, own, own, other, own, own:
    // both a repeated key and a change of key occur, in each direction.
    for (int i = 0; i < 7; ++i)
        world->Add(Leaf(float(i), i % 3 == 1 ? other.Get() : effect.Get(), triangles[i]));
    LODConsolidationNode* node = world->RootCell()->FindNode(LODConsolidationNode::InterfaceID());
    ASSERT_NE(node, nullptr);
    NextFrames(1);
    Yield(Realize(node, 15, 15));
    OccurrenceItemBins& bins = node->CommonBins();
    ASSERT_EQ(bins.Count(), 2);
    // A merged mesh has the triangles of all its members, so the sums show where they went: 21 for
    // the fixture's effect and 7 for the other. A leaf in the wrong bin would shift both.
    int own = 0, others = 0;
    for (int b = 0; b < bins.Count(); ++b)
    {
        const UnorderedListOfNodes* merged = bins[b]->Consolidations();
        ASSERT_NE(merged, nullptr);
        for (int k = 0; k < merged->Count(); ++k)
        {
            auto* m =
                static_cast<GeometryNode*>(merged->Data()[k]->GetInterface(GeometryNode::InterfaceID()));
            ASSERT_NE(m, nullptr);
            const int count = m->RenderGeometry()->PrimitiveCount();
            (m->RenderItem()->EffectInst() == other.Get() ? others : own) += count;
        }
    }
    EXPECT_EQ(own, 1 + 3 + 4 + 6 + 7);
    EXPECT_EQ(others, 2 + 5);
}
} // namespace LODWorldTests
