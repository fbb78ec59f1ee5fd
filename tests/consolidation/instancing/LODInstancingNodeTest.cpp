/*
 * Takes one cell node through its life: occurrences join the cell, the node is realized for a
 * level of detail (LOD), and the iterator it hands back is walked to see what would be drawn. The
 * recording node and its bins keep what was filed, removed and consolidated, so filings can be
 * counted per occurrence and per LOD. A new occurrence waits in the pending list of each realized
 * LOD until that LOD is drawn again. An iterator over the bins keeps the node busy until it has
 * been walked, so Realize is paired with Yield.
 */
#include "tests/consolidation/instancing/InstancingWorldTestSupport.h"

#include "consolidation/instancing/nodes/LODInstancingBinIterator.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace InstancingWorldTests
{
// A cell of the world's tree whose node records what it files; the
// occurrences are made for plain leaves (not sharing their vertex buffers),
// which each node files as one item drawn on its own.
class LODInstancingNodeTest : public InstancingWorldTest
{
public:
    void SetUp() override
    {
        InstancingWorldTest::SetUp();
        world = new LODInstancingWorld();
        cell = world->RootCell();
        node = new RecordingNode(cell);
        // The node is attached before a test adds occurrences, so later additions and removals on
        // the cell reach the recording node.
        cell->InstancingNode(node.Get());
    }
    void TearDown() override
    {
        occurrences.clear();
        node = nullptr;
        world = nullptr;
        InstancingWorldTest::TearDown();
    }
    // The returned pointer is raw; the reference kept in occurrences holds the node alive until
    // TearDown, so a test can still query it after RemoveMember.
    OccurrenceNode* AddOccurrence(float x)
    {
        AutoPtr<OccurrenceNode> occurrence = MakeOccurrence(Leaf(x));
        world->AddOccurrenceNode(occurrence.Get());
        occurrences.push_back(occurrence);
        return occurrence.Get();
    }
    // How often the occurrence was filed, over every bin.
    int Filed(OccurrenceNode* occurrence)
    {
        // Contains answers yes or no for a bin, so the sum is the number of bins holding the
        // occurrence: realized at LODs 0 and 3 it is 2, and a withdrawn occurrence gives 0.
        int n = 0;
        for (RecordingBin* bin : node->bins)
            n += bin->UnconsolidatedItems().Contains(occurrence) ? 1 : 0;
        return n;
    }
    int FiledAt(int lod, OccurrenceNode* occurrence)
    {
        // Asks the node for the bins it holds now instead of using the recorded list, which also
        // spans the other LODs.
        LODInstancingBins& bins = node->Bins(lod);
        int n = 0;
        for (int i = 0; i < bins.Count(); ++i)
            n += bins[i]->UnconsolidatedItems().Contains(occurrence) ? 1 : 0;
        return n;
    }

    void ClearInstancingAndExpectNothingUnfiled()
    {
        node->ClearInstancing();
        for (int lod = 0; lod < LODInstancingNode::kLODCount; ++lod)
            EXPECT_EQ(node->UnfiledNodes(lod).Count(), 0);
    }

    AutoPtr<LODInstancingWorld> world;
    LODInstancingCell* cell = nullptr;
    AutoPtr<RecordingNode> node;
    std::vector<AutoPtr<OccurrenceNode>> occurrences;
};

TEST_F(LODInstancingNodeTest, ClosestLODPrefersTheFinerNeighbour)
{
    struct Case
    {
        std::vector<int> present;
        int asked;
        int expected;
    };
    // With LODs 1 and 5 realized and 3 asked, both are two steps away and the higher number, 5,
    // wins. With nothing higher the search falls back to a lower one, however far: 14 finds 0. An
    // exact match returns itself, and -1 means that no LOD is realized.
    const Case cases[] = {
        {{1, 5}, 3, 5}, {{1}, 3, 1}, {{}, 3, -1}, {{0}, 14, 0}, {{3}, 3, 3}, {{2, 4}, 3, 4},
    };
    for (const Case& c : cases)
    {
        // Drops what the previous case realized. Without it LOD 5 of the first case would still be
        // there in the second, which expects 1. The cell has no members here, so a LOD counts as
        // realized even with nothing to file.
        node->ClearInstancing();
        for (int lod : c.present)
            Yield(Realize(node.Get(), lod));
        EXPECT_EQ(node->ClosestLOD(c.asked), c.expected) << "asked " << c.asked;
    }
}

TEST_F(LODInstancingNodeTest, OneMemberIsRealizedOncePerLOD)
{
    OccurrenceNode* a = AddOccurrence(0);
    std::vector<Objects::ISpatialNode*> drawn = Yield(Realize(node.Get(), 0));
    EXPECT_TRUE(node->HasLOD(0));
    EXPECT_EQ(Filed(a), 1);
    EXPECT_EQ(a->Cell(), cell);
    // The link is kept on both sides: the bin lists the occurrence, and the occurrence knows the
    // bin it has to leave later.
    EXPECT_TRUE(a->HasBin(node->Bins(0)[0]));
    EXPECT_EQ(drawn, std::vector<Objects::ISpatialNode*>({a}));
    // Ready: nothing is filed again, the bins are walked.
    drawn = Yield(Realize(node.Get(), 0));
    EXPECT_EQ(Filed(a), 1);
    EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(LODInstancingNodeTest, LODsOutsideTheBinsAndOverrideEffectsDrawTheMembers)
{
    AddOccurrence(0);
    AddOccurrence(2);
    for (int lod : {-1, 16, 40})
    {
        Objects::IWorldIterator* it = Realize(node.Get(), lod);
        EXPECT_TRUE(IsMemberIterator(it)) << lod;
        EXPECT_EQ(Yield(it).size(), 2u) << lod;
    }
    // LOD 0 has bins of its own, so here it is the override effect alone that makes the node fall
    // back to its members.
    dc->OverrideEffectInstance(Solid(1, 1, 1));
    Objects::IWorldIterator* it = Realize(node.Get(), 0);
    EXPECT_TRUE(IsMemberIterator(it));
    Yield(it);
    // The record covers the whole test, so this also shows that the three out-of-range LODs made
    // no bin.
    EXPECT_TRUE(node->bins.empty());
    EXPECT_FALSE(node->HasLOD(0));
}

TEST_F(LODInstancingNodeTest, OccurrencesAddedLaterReachEveryRealizedLOD)
{
    OccurrenceNode* a = AddOccurrence(0);
    Yield(Realize(node.Get(), 0));
    Yield(Realize(node.Get(), 3));
    ASSERT_EQ(FiledAt(0, a), 1);
    ASSERT_EQ(FiledAt(3, a), 1);

    OccurrenceNode* b = AddOccurrence(1);
    // Each realized LOD has its own pending list. Drawing LOD 0 files b there and leaves the entry
    // for LOD 3 waiting, hence the 0 for LOD 3 further down.
    EXPECT_EQ(node->PendingNodes(0).Count(), 1);
    EXPECT_EQ(node->PendingNodes(3).Count(), 1);
    // Each realized LOD files only the new occurrence, when it is drawn.
    Yield(Realize(node.Get(), 0));
    EXPECT_EQ(FiledAt(0, a), 1);
    EXPECT_EQ(FiledAt(0, b), 1);
    EXPECT_EQ(FiledAt(3, b), 0);
    Yield(Realize(node.Get(), 3));
    EXPECT_EQ(FiledAt(3, a), 1);
    EXPECT_EQ(FiledAt(3, b), 1);
    // A LOD drawn for the first time files every member once.
    Yield(Realize(node.Get(), 7));
    EXPECT_EQ(FiledAt(7, a), 1);
    EXPECT_EQ(FiledAt(7, b), 1);
}

TEST_F(LODInstancingNodeTest, RemovingAPendingOccurrenceLeavesTheBinsAlone)
{
    OccurrenceNode* a = AddOccurrence(0);
    Yield(Realize(node.Get(), 0));
    // LOD 0 is not drawn again before b leaves, so b is only pending and no bin has seen it.
    // Removal then just has to take it off the pending list.
    OccurrenceNode* b = AddOccurrence(1);
    cell->RemoveMember(b);
    EXPECT_EQ(node->PendingNodes(0).Count(), 0);
    EXPECT_EQ(b->Cell(), nullptr);
    for (RecordingBin* bin : node->bins)
        EXPECT_TRUE(bin->removed.empty());
    // A filed occurrence leaves its bins.
    cell->RemoveMember(a);
    EXPECT_EQ(Filed(a), 0);
    EXPECT_TRUE(a->Bins().Count() == 0);
    EXPECT_EQ(a->Cell(), nullptr);
}

TEST_F(LODInstancingNodeTest, ClearingReleasesTheBinsAndNoOccurrenceKeepsOne)
{
    OccurrenceNode* a = AddOccurrence(0);
    OccurrenceNode* b = AddOccurrence(1);
    Yield(Realize(node.Get(), 0));
    Yield(Realize(node.Get(), 3));
    // The counter is static and carries over from earlier tests, so only the difference is
    // meaningful.
    const int before = RecordingBin::sDestroyed;
    const size_t made = node->bins.size();
    ASSERT_GE(made, 2u);
    ASSERT_GT(a->Bins().Count(), 0);
    // The record is emptied before the clear, so it names no released bin and afterwards holds
    // only newly made ones. Filed then counts the bins of the second LOD 3 realization alone.
    node->bins.clear();
    node->ClearInstancing();
    EXPECT_EQ(RecordingBin::sDestroyed - before, int(made));
    EXPECT_EQ(a->Bins().Count(), 0);
    EXPECT_EQ(b->Bins().Count(), 0);
    for (int lod = 0; lod < LODInstancingNode::kLODCount; ++lod)
    {
        EXPECT_FALSE(node->HasLOD(lod));
        EXPECT_EQ(node->Bins(lod).Count(), 0);
    }
    // The next realization files every member into new bins, once.
    Yield(Realize(node.Get(), 3));
    EXPECT_EQ(Filed(a), 1);
    EXPECT_EQ(Filed(b), 1);
    // Withdrawing an occurrence after the clear touches only the new bins.
    cell->RemoveMember(a);
    EXPECT_EQ(a->Bins().Count(), 0);
}

TEST_F(LODInstancingNodeTest, ASecondTraversalDrawsTheMembersWhileTheNodeIsBusy)
{
    AddOccurrence(0);
    AddOccurrence(1);
    // A traversal that reaches the node while it is being realized.
    std::vector<bool> nested;
    // Runs inside the outer Realize, on the same thread. Waiting for the node here would never
    // end, because the outer call cannot go on until this returns; the nested traversal therefore
    // has to get the member iterator.
    node->onConsolidate = [&]
    {
        Objects::IWorldIterator* it = Realize(node.Get(), 0);
        nested.push_back(IsMemberIterator(it));
        Yield(it);
    };
    Objects::IWorldIterator* first = Realize(node.Get(), 0);
    ASSERT_FALSE(nested.empty());
    EXPECT_TRUE(nested[0]);
    // The callback has to go from the node and from the bins already made, or realizing LOD 5
    // below could enter it again.
    node->onConsolidate = nullptr;
    for (RecordingBin* bin : node->bins)
        bin->onConsolidate = nullptr;
    ASSERT_TRUE(dynamic_cast<LODInstancingBinIterator*>(first));

    // While the bins are walked, a ready LOD is walked too, but a
    // realization waits: its traversal draws the members.
    Objects::IWorldIterator* second = Realize(node.Get(), 0);
    EXPECT_TRUE(dynamic_cast<LODInstancingBinIterator*>(second));
    Objects::IWorldIterator* other = Realize(node.Get(), 5);
    EXPECT_TRUE(IsMemberIterator(other));
    EXPECT_FALSE(node->HasLOD(5));
    // All three iterators are finished before LOD 5 is asked for again, since an open walk over
    // the bins holds a realization back.
    Yield(other);
    Yield(second);
    Yield(first);
    // Once nobody walks the bins, the LOD is realized.
    Objects::IWorldIterator* later = Realize(node.Get(), 5);
    EXPECT_TRUE(dynamic_cast<LODInstancingBinIterator*>(later));
    Yield(later);
    EXPECT_TRUE(node->HasLOD(5));
}

TEST_F(LODInstancingNodeTest, LeavesSharingTheirBuffersAreRunThroughTheRealizeAgents)
{
    GeometryNode* leaf = InstancedLeaf(0);
    AutoPtr<OccurrenceNode> occurrence = MakeOccurrence(leaf);
    world->AddOccurrenceNode(occurrence.Get());
    Yield(Realize(node.Get(), 0));
    ASSERT_EQ(node->bins.size(), 1u);
    // The bin received the leaf's item state, filed for the occurrence.
    EXPECT_EQ(node->bins[0]->added, std::vector<ARenderNode*>({occurrence.Get()}));
    EXPECT_TRUE(occurrence->Instanced());
    EXPECT_EQ(node->bins[0]->consolidations, 1);
    // The mapping is stored on the occurrence under an ID derived from the world, so the lookup
    // needs both.
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(occurrence.Get(), LODInstancingWorld::MappingID(world.Get()));
    ASSERT_NE(mapping, nullptr);
    EXPECT_TRUE(mapping->IsConsolidated());
    // Withdrawing the occurrence reaches the bin.
    cell->RemoveMember(occurrence.Get());
    EXPECT_EQ(node->bins[0]->removed, std::vector<ARenderNode*>({occurrence.Get()}));
}
} // namespace InstancingWorldTests

namespace InstancingWorldTests
{
TEST_F(LODInstancingNodeTest, OccurrencesNoBinTakesAreDrawnOnTheirOwnAfterTheBins)
{
    OccurrenceNode* a = AddOccurrence(0);
    AutoPtr<OccurrenceNode> b = MakeOccurrence(InstancedLeaf(2));
    world->AddOccurrenceNode(b.Get());
    // With bins refused, LOD 0 still becomes realized. Both a plain leaf and one that shares its
    // buffers end up unfiled and have to be drawn exactly once.
    node->refuse = true;
    std::vector<Objects::ISpatialNode*> drawn = Yield(Realize(node.Get(), 0));
    EXPECT_TRUE(node->HasLOD(0));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), a), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), b.Get()), 1);
    // Once bins can be made, a new LOD files them; the first keeps them
    // on their own until they leave.
    node->refuse = false;
    OccurrenceNode* c = AddOccurrence(4);
    drawn = Yield(Realize(node.Get(), 0));
    // The three are a and b, still unfiled, and c from its bin. Once a is removed, b alone remains
    // in the unfiled list.
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_EQ(Filed(c), 1);
    cell->RemoveMember(a);
    drawn = Yield(Realize(node.Get(), 0));
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), a), 0);
    EXPECT_EQ(node->UnfiledNodes(0).Count(), 1);
    ClearInstancingAndExpectNothingUnfiled();
}
} // namespace InstancingWorldTests

namespace InstancingWorldTests
{
TEST_F(LODInstancingNodeTest, ConcurrentTraversalsFileEveryOccurrenceOnce)
{
    std::vector<OccurrenceNode*> all;
    for (int i = 0; i < 200; ++i)
        all.push_back(AddOccurrence(float(i)));
    constexpr int kThreads = 6;
    std::atomic<int> waiting{kThreads};
    std::atomic<int> members{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                TraversalState* state = TraversalState::NewTraversalState(
                    static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
                state->GeomLOD(2);
                // A start gate: the count falls from 6 to 0 as the threads arrive, and each spins
                // until then, so that the RealizeNode calls overlap as much as possible.
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                Objects::IWorldIterator* out = nullptr;
                // The traversal state belongs to the thread, while the node and the device context
                // are shared by all six.
                node->RealizeNode(*dc, *state, &out);
                if (IsMemberIterator(out))
                    members.fetch_add(1);
                // Each traversal draws every occurrence, filed or not.
                EXPECT_EQ(Yield(out).size(), all.size());
                state->Delete();
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(node->HasLOD(2));
    for (OccurrenceNode* occurrence : all)
        EXPECT_EQ(FiledAt(2, occurrence), 1);
    // The thread that realizes the LOD gets a bin iterator, so at most five of the six can have
    // been sent to the members.
    EXPECT_LT(members.load(), kThreads);
}
} // namespace InstancingWorldTests

namespace InstancingWorldTests
{
TEST_F(LODInstancingNodeTest, AnOccurrenceInvalidatesTheSegmentsOfTheBinsItLeaves)
{
    OccurrenceNode* a = AddOccurrence(0);
    Yield(Realize(node.Get(), 0));
    Yield(Realize(node.Get(), 3));
    ASSERT_EQ(a->Bins().Count(), 2);
    AOccurrenceItemBin* first = a->Bins()[0];
    AOccurrenceItemBin* second = a->Bins()[1];
    // The test holds its own references, so validity can still be asked after the occurrence has
    // let the segments go.
    AutoPtr<InstancingSegment> kept = new InstancingSegment(0, 3, nullptr);
    AutoPtr<InstancingSegment> dropped = new InstancingSegment(3, 5, nullptr);
    // Segments are kept per bin: kept belongs to second and dropped to first. Leaving first must
    // invalidate dropped and leave the entry for second as it was. A null bin is refused.
    ASSERT_TRUE(a->AddSegment(second, kept.Get()));
    ASSERT_TRUE(a->AddSegment(first, dropped.Get()));
    EXPECT_FALSE(a->AddSegment(nullptr, kept.Get()));
    a->RemoveBin(first);
    EXPECT_FALSE(dropped->IsValid());
    EXPECT_TRUE(kept->IsValid());
    EXPECT_EQ(a->Segments(first), nullptr);
    ASSERT_NE(a->Segments(second), nullptr);
    EXPECT_EQ(a->Segments(second)->Count(), 1);
    // Withdrawing the occurrence clears the rest.
    cell->RemoveMember(a);
    EXPECT_FALSE(kept->IsValid());
    EXPECT_EQ(a->Bins().Count(), 0);
}
} // namespace InstancingWorldTests
