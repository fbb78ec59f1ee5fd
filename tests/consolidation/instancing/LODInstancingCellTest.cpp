/*
 * Checks how cells of the LOD instancing world split, fold back, iterate and let go of their
 * members. Fill adds occurrences to the world and also keeps them in the fixture, so they can be
 * examined after their cells are gone. Splitting is not done on adding: Traverse asks the root for
 * an iterator, and that request makes a due split happen. The tests therefore fill first, traverse
 * next and then look at the tree.
 */
#include "tests/consolidation/instancing/InstancingWorldTestSupport.h"

#include "consolidation/instancing/cells/InstancingCellIterator.h"

#include <algorithm>

namespace InstancingWorldTests
{
class LODInstancingCellTest : public InstancingWorldTest
{
public:
    void SetUp() override
    {
        InstancingWorldTest::SetUp();
        world = new LODInstancingWorld();
    }
    void TearDown() override
    {
        // The test's own references go first, then the world, and the base fixture last.
        occurrences.clear();
        world = nullptr;
        InstancingWorldTest::TearDown();
    }
    // n occurrences of leaves one unit apart along x.
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            AutoPtr<OccurrenceNode> occurrence = MakeOccurrence(Leaf(float(i)));
            world->AddOccurrenceNode(occurrence.Get());
            occurrences.push_back(occurrence);
        }
    }
    // Lets the root split when it is due, as a traversal does.
    void Traverse()
    {
        // Asking for the iterator is enough to bring on the split; it is deleted without being
        // walked.
        Objects::IWorldIterator* it = world->RootCell()->GetIterator(Objects::ESceneFilter(1));
        ASSERT_NE(it, nullptr);
        it->Delete();
    }
    // Every member names the cell that holds it, and every cell that holds
    // members has a node.
    static void ExpectNamedCells(LODInstancingCell* cell)
    {
        for (int i = 0; i < cell->MemberCount(); ++i)
        {
            auto* occurrence =
                static_cast<OccurrenceNode*>(cell->Member(i)->GetInterface(OccurrenceNode::InterfaceID()));
            ASSERT_NE(occurrence, nullptr);
            EXPECT_EQ(occurrence->Cell(), cell);
        }
        if (cell->MemberCount() > 0)
        {
            EXPECT_NE(cell->InstancingNode(), nullptr);
        }
        // Goes down both children, so one call on the root checks the whole tree.
        if (!cell->IsLeaf())
            for (int c = 0; c < 2; ++c)
                ExpectNamedCells(static_cast<LODInstancingCell*>(cell->Child(c)));
    }

    AutoPtr<LODInstancingWorld> world;
    std::vector<AutoPtr<OccurrenceNode>> occurrences;
};

// A root at attempt 16 splits from 16 x 20 = 320 members, so 319 leaves it a leaf and 320 takes it
// to attempt 17. Halving 320 gives about 160 a side, too few to keep, and the children end up
// empty. Halving 700 gives about 350 a side, above 17 x 20 = 340, and they stay.
TEST_F(LODInstancingCellTest, CellsSplitFromTwentyTimesTheirSplitAttemptAndFoldSmallChildrenBack)
{
    struct Case
    {
        int members;
        bool leaf;         // the root stays a leaf
        int rootAttempt;   // its split attempt afterwards
        bool childrenStay; // the children keep their members
    };
    const Case cases[] = {
        {319, true, 16, false},
        {320, false, 17, false},
        {700, false, 17, true},
    };
    for (const Case& c : cases)
    {
        // Clear has to bring the split attempt back to 16, or the third case would not end at 17
        // after the second one did. The root is fetched again after it.
        world->Clear();
        occurrences.clear();
        Fill(c.members);
        Traverse();
        LODInstancingCell* root = world->RootCell();
        EXPECT_EQ(root->IsLeaf(), c.leaf) << c.members;
        EXPECT_EQ(root->SplitAttempts(), c.rootAttempt) << c.members;
        EXPECT_EQ(root->TotalMemberCount(), c.members) << c.members;
        if (!c.leaf)
            for (int i = 0; i < 2; ++i)
            {
                const int held = root->Child(i)->TotalMemberCount();
                if (c.childrenStay)
                    EXPECT_GE(held, 340) << c.members;
                else
                    EXPECT_EQ(held, 0) << c.members;
            }
        ExpectNamedCells(root);
    }
}

TEST_F(LODInstancingCellTest, ASplitReleasesTheBinsTheMembersWereFiledInto)
{
    LODInstancingCell* root = world->RootCell();
    AutoPtr<RecordingNode> node = new RecordingNode(root);
    // Installed before the members arrive, so realizing the root files them into recording bins.
    root->InstancingNode(node.Get());
    Fill(700);
    Yield(Realize(node.Get(), 0));
    ASSERT_FALSE(node->bins.empty());
    for (auto& occurrence : occurrences)
        ASSERT_EQ(occurrence->Bins().Count(), 1);
    // The count of destroyed bins is shared by all tests, so the difference is what matters.
    const int before = RecordingBin::sDestroyed;
    const int made = int(node->bins.size());
    // The split is about to destroy these bins, and the list holds bare pointers to them; their
    // number was saved above.
    node->bins.clear();
    Traverse();
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(RecordingBin::sDestroyed - before, made);
    EXPECT_FALSE(node->HasLOD(0));
    for (auto& occurrence : occurrences)
        EXPECT_EQ(occurrence->Bins().Count(), 0);
    ExpectNamedCells(root);
}

TEST_F(LODInstancingCellTest, TheIteratorYieldsTheNodeThenTheChildOnTheEyesSide)
{
    Fill(700);
    Traverse();
    LODInstancingCell* root = world->RootCell();
    ASSERT_FALSE(root->IsLeaf());
    // The leaves lie along x, so the split is across axis 0 and the eye's x decides which child is
    // nearer.
    ASSERT_EQ(root->GetSplitAxis(), 0);
    struct Case
    {
        float eyeX;
        int first;
    };
    // The eye is far outside the row on either side: at -1000 child 0 comes first, at 1000 child
    // 1.
    for (const Case& c : {Case{-1000.0f, 0}, Case{1000.0f, 1}})
    {
        std::vector<Objects::ISpatialNode*> yielded =
            Yield(root->GetIterator(Objects::ESceneFilter(1)), {c.eyeX, 0, 0});
        ASSERT_EQ(yielded.size(), 3u);
        EXPECT_EQ(yielded[0], root->InstancingNode());
        EXPECT_EQ(yielded[1], root->Child(c.first)) << c.eyeX;
        EXPECT_EQ(yielded[2], root->Child(1 - c.first)) << c.eyeX;
    }
    // An empty cell yields nothing; filter 0 walks the members themselves.
    world->Clear();
    EXPECT_TRUE(Yield(world->RootCell()->GetIterator(Objects::ESceneFilter(1))).empty());
    occurrences.clear();
    Fill(3);
    std::vector<Objects::ISpatialNode*> members =
        Yield(world->RootCell()->GetIterator(Objects::ESceneFilter(0)));
    // Three nodes in total and each occurrence found once means no strangers and no repeats.
    ASSERT_EQ(members.size(), 3u);
    for (auto& occurrence : occurrences)
        EXPECT_EQ(std::count(members.begin(), members.end(), occurrence.Get()), 1);
}

// The fixture's references keep the occurrences alive after the cells have gone, so a cell pointer
// left behind would dangle.
TEST_F(LODInstancingCellTest, NoOccurrenceNamesACellThatIsGone)
{
    Fill(700);
    Traverse();
    ASSERT_FALSE(world->RootCell()->IsLeaf());
    world->Clear();
    for (auto& occurrence : occurrences)
        EXPECT_EQ(occurrence->Cell(), nullptr);
    EXPECT_EQ(world->RootCell()->TotalMemberCount(), 0);
    // Removing every member of a cell clears their names too.
    Fill(3);
    world->RootCell()->RemoveAllMembers();
    // The list was not emptied, so this goes over the 700 earlier occurrences as well as the three
    // new ones.
    for (auto& occurrence : occurrences)
        EXPECT_EQ(occurrence->Cell(), nullptr);
}
} // namespace InstancingWorldTests
