/*
 * Builds worlds of small triangle nodes and checks how a consolidation cell orders, maps, splits
 * and folds its members. Nodes come from the fixture's helpers and join the cell through
 * AddMember, which leaves the cell whole; a walk with the drawing filter then splits or folds it.
 * The checks read the cell tree and the mapping a member carries for its world, which must name a
 * consolidation node of the cell that holds the member. Text members add a second rule: they fill
 * the first slots of a cell and have a consolidation node of their own.
 */
#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "consolidation/lod/cells/ConsolidationCellIterator.h"
#include "consolidation/lod/nodes/TextLODConsolidationNode.h"

namespace LODWorldTests
{
namespace
{
// A geometry node that answers the text-node id, as text nodes will.
class TextFixtureNode : public GeometryNode
{
public:
    void* GetInterface(Objects::UString* id) override
    {
        // Ids are compared by address, which relies on the caller passing an interned string.
        // Other ids fall through to the base, so the node still answers as a GeometryNode.
        static Objects::UString* const text = Objects::Intern(u"ATextNode");
        return id == text ? this : GeometryNode::GetInterface(id);
    }
};
} // namespace

// The helpers and fields are public because SplitAndCheckMappings, a free function, works on the
// fixture through a reference.
class LODCellTest : public LODWorldTest
{
public:
    void SetUp() override
    {
        LODWorldTest::SetUp();
        world = NewWorld();
        root = world->RootCell();
        effect = Solid(1, 1, 1);
    }
    void TearDown() override
    {
        // Cleared by hand because gtest destroys the fixture only after TearDown; otherwise the
        // world and the effect would still be held while the base class tears down. The cell
        // pointer in root is borrowed from the world and must not be used from here on.
        world = nullptr;
        effect = nullptr;
        LODWorldTest::TearDown();
    }
    GeometryNode* At(float x, float y)
    {
        return Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1, 0.0f), effect.Get(), {x, y, 0});
    }
    GeometryNode* Text(float x)
    {
        // Detach gives up the smart pointer's reference without releasing it, so the node outlives
        // this function and can still be examined after a cell has let it go.
        auto* node = Objects::MakeShared<TextFixtureNode>().Detach();
        node->RenderItem(new Devices::RenderItem(effect.Get(), Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1, x)));
        nodes.push_back(node);
        return node;
    }
    // Iterates the cell as a drawing pass does, which splits and folds it.
    std::vector<Objects::ISpatialNode*> Walk(LODConsolidationCell* cell, vec3<float> eye = {0, 0, 0})
    {
        return Yield(cell->GetIterator(Objects::eSceneFilterDrawing), eye);
    }
    LODConsolidationNode* NodeOf(ARenderNode* member)
    {
        ConsolidationMapping* m =
            ConsolidationMapping::GetFromNode(member, ConsolidationMapping::IdOf(world.Get()));
        return m ? m->ConsolidationNode() : nullptr;
    }

    AutoPtr<Devices::EffectInstance> effect;
    AutoPtr<LODConsolidatedWorld> world;
    LODConsolidationCell* root = nullptr;
};

TEST_F(LODCellTest, TextMembersStayInFrontAndGetTheirOwnConsolidationNode)
{
    GeometryNode* a = At(0, 0);
    GeometryNode* b = At(1, 0);
    root->AddMember(a);
    root->AddMember(b);
    GeometryNode* t = Text(2);
    root->AddMember(t);
    // The text member takes slot 0 and the plain member that was there, a, moves to the last slot,
    // while b keeps slot 1. Plain members therefore do not keep the order they were added in.
    EXPECT_EQ((std::vector<ARenderNode*>{root->Member(0), root->Member(1), root->Member(2)}),
              (std::vector<ARenderNode*>{t, b, a}));
    EXPECT_EQ(root->TextNodeCount(), 1);
    ASSERT_EQ(root->ConsolidationNodeCount(), 2);
    LODConsolidationNode* plain = root->FindNode(LODConsolidationNode::InterfaceID());
    LODConsolidationNode* text = root->FindNode(TextLODConsolidationNode::InterfaceID());
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(NodeOf(a), plain);
    EXPECT_EQ(NodeOf(t), text);
    // Each pair is the first slot and the number of slots a consolidation node covers: slot 0 for
    // the text node, slots 1 and 2 for the plain one. The plain range starts where the text range
    // ends.
    EXPECT_EQ((std::pair{text->CellMemberStart(), text->CellMemberCount()}), (std::pair{0, 1}));
    EXPECT_EQ((std::pair{plain->CellMemberStart(), plain->CellMemberCount()}), (std::pair{1, 2}));
    root->AddMember(Text(3));
    EXPECT_EQ(root->ConsolidationNodeCount(), 2) << "further members reuse the nodes";

    // Removing a text node searches the text range only.
    EXPECT_TRUE(root->RemoveMember(t));
    // The cell held two text members, so one is left. The second removal of t must fail and leave
    // the counts alone, with a, b and the other text node making three.
    EXPECT_EQ(root->TextNodeCount(), 1);
    EXPECT_FALSE(root->RemoveMember(t));
    EXPECT_EQ(ConsolidationMapping::GetFromNode(t), nullptr);
    EXPECT_EQ(world->CellMemberCount(), 3);
    for (int i = 0; i < root->MemberCount(); ++i)
        EXPECT_EQ(LODConsolidationCell::IsTextNode(root->Member(i)), i < root->TextNodeCount()) << i;
}

TEST_F(LODCellTest, TheFirstTextMemberOfAPlainCellGoesFirst)
{
    GeometryNode* a = At(0, 0);
    GeometryNode* b = At(1, 0);
    root->AddMember(a);
    root->AddMember(b);
    GeometryNode* t = Text(2);
    root->AddMember(t);
    ASSERT_TRUE(root->RemoveMember(t));
    EXPECT_EQ((std::vector<ARenderNode*>{root->Member(0), root->Member(1)}),
              (std::vector<ARenderNode*>{a, b}));
    EXPECT_EQ(root->TextNodeCount(), 0);
}

TEST_F(LODCellTest, LargeCellsSplitOnTheAxisTheMembersSpreadAlong)
{
    // The members lie on a line, x from 0 to 299 in the first case and y from 0 to 598 in the
    // second. The other axis has no spread, so a cut across it could not part them.
    struct Case
    {
        const char* what;
        float dx, dy;
        int axis;
    } cases[] = {{"along x", 1.0f, 0.0f, 0}, {"along y", 0.0f, 2.0f, 1}};
    for (const Case& c : cases)
    {
        AutoPtr<LODConsolidatedWorld> w = NewWorld();
        for (int i = 0; i < 300; ++i)
            w->RootCell()->AddMember(At(c.dx * float(i), c.dy * float(i)));
        Yield(w->RootCell()->GetIterator(Objects::eSceneFilterDrawing));
        ASSERT_FALSE(w->RootCell()->IsLeaf()) << c.what;
        EXPECT_EQ(w->RootCell()->GetSplitAxis(), c.axis) << c.what;
        std::vector<ARenderNode*> all;
        CollectMembers(w->RootCell(), all);
        EXPECT_EQ(all.size(), 300u) << c.what;
        EXPECT_EQ(w->CellMemberCount(), 300) << c.what;
        // Each member is mapped to the node of the cell that holds it.
        int mapped = 0;
        std::function<void(ISpatialCell*)> check = [&](ISpatialCell* cell)
        {
            // The mapping's cell is compared by address with the cell being visited, so a member
            // still mapped to a cell it was handed down from is not counted.
            auto* lod =
                static_cast<LODConsolidationCell*>(cell->GetInterface(LODConsolidationCell::InterfaceID()));
            for (int i = 0; i < cell->MemberCount(); ++i)
            {
                ConsolidationMapping* m =
                    ConsolidationMapping::GetFromNode(cell->Member(i), ConsolidationMapping::IdOf(w.Get()));
                mapped += m && m->ConsolidationNode() && m->ConsolidationNode()->Cell() == lod;
                EXPECT_EQ(m ? m->Next() : nullptr, nullptr) << "one mapping per world";
            }
            if (!cell->IsLeaf())
                for (int k = 0; k < 2; ++k)
                    check(cell->Child(k));
        };
        check(w->RootCell());
        EXPECT_EQ(mapped, 300) << c.what;
    }
}

TEST_F(LODCellTest, UnbalancedMembersLeaveTheCellALeaf)
{
    // A cut on either axis parts at most one member from the other 299, so the cell stays whole
    // although it is far above the minimum of 20.
    for (int i = 0; i < 299; ++i)
        root->AddMember(At(0, 0));
    root->AddMember(At(100, 100));
    Walk(root);
    EXPECT_TRUE(root->IsLeaf());
}

TEST_F(LODCellTest, SplittingWaitsForTheMinimumCapacityTimesTheAttempt)
{
    // No folding back, so that a split stays to be seen.
    world->ConsolidationOption()->ThresholdForLeafCompression(0.0f);
    // The count to reach is 20 times the attempt. With 19 members nothing is tried and the attempt
    // stays 1; the twentieth member makes the next walk split the cell.
    for (int i = 0; i < 19; ++i)
        root->AddMember(At(float(i), 0));
    Walk(root);
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(root->SplitAttempts(), 1);
    root->AddMember(At(19, 0));
    Walk(root);
    EXPECT_FALSE(root->IsLeaf()) << "20 members are tried";

    AutoPtr<LODConsolidatedWorld> w = NewWorld();
    w->ConsolidationOption()->ThresholdForLeafCompression(0.0f);
    // Twenty members on one point reach the count, but no axis can part them. The failed try
    // raises the attempt to 2, so the cell is left alone until it holds 2 * 20 = 40 members.
    for (int i = 0; i < 20; ++i)
        w->RootCell()->AddMember(At(0, 0));
    Yield(w->RootCell()->GetIterator(Objects::eSceneFilterDrawing));
    EXPECT_TRUE(w->RootCell()->IsLeaf());
    EXPECT_EQ(w->RootCell()->SplitAttempts(), 2) << "the next try needs 40 members";
}

TEST_F(LODCellTest, SmallLeavesFoldBackIntoTheirParent)
{
    for (int i = 0; i < 300; ++i)
        root->AddMember(At(float(i), 0));
    Walk(root);
    // A cell whose two children are leaves.
    std::function<LODConsolidationCell*(LODConsolidationCell*)> find = [&](LODConsolidationCell* c)
    {
        // The cast is needed because the lambda's return type is deduced: a bare nullptr would
        // clash with the cell pointers returned further down.
        if (c->IsLeaf())
            return static_cast<LODConsolidationCell*>(nullptr);
        auto* c0 = static_cast<LODConsolidationCell*>(c->Child(0));
        auto* c1 = static_cast<LODConsolidationCell*>(c->Child(1));
        if (c0->IsLeaf() && c1->IsLeaf())
            return c;
        LODConsolidationCell* f = find(c0);
        return f ? f : find(c1);
    };
    LODConsolidationCell* parent = find(root);
    ASSERT_NE(parent, nullptr);
    auto* c0 = static_cast<LODConsolidationCell*>(parent->Child(0));
    auto* c1 = static_cast<LODConsolidationCell*>(parent->Child(1));
    // The count for a split scaled by 0.9: 18 on attempt 1, 36 on attempt 2. A parent that holds
    // at least this many together with its two leaves stays split.
    const int limit = int(float(parent->SplitAttempts() * 20) * 0.9f);
    ASSERT_GE(parent->MemberCount() + c0->MemberCount() + c1->MemberCount(), limit)
        << "kept by the first walk";
    // Trims the leaves to 5 and 6 members from the back. The 11 in the total below counts on both
    // having started with at least that many.
    while (c0->MemberCount() > 5)
        c0->RemoveMember(c0->MemberCount() - 1);
    while (c1->MemberCount() > 6)
        c1->RemoveMember(c1->MemberCount() - 1);
    const int total = parent->MemberCount() + 11;
    ASSERT_LT(total, limit);
    Walk(parent);
    ASSERT_TRUE(parent->IsLeaf());
    ASSERT_EQ(parent->MemberCount(), total);
    for (int i = 0; i < parent->MemberCount(); ++i)
        EXPECT_EQ(NodeOf(parent->Member(i))->Cell(), parent) << "moved members are mapped to their new cell";
    std::vector<ARenderNode*> all;
    CollectMembers(root, all);
    EXPECT_EQ(world->CellMemberCount(), int(all.size()));
}

TEST_F(LODCellTest, FilterTwoNeitherSplitsNorFolds)
{
    // A drawing walk splits forty members laid out like this, as the iterator test below relies
    // on, so it is the filter that keeps the cell a leaf here.
    for (int i = 0; i < 40; ++i)
        root->AddMember(At(float(i), 0));
    Yield(root->GetIterator(Objects::eSceneFilterNoSpatial));
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(root->ComputeSplitAttempt(40), 1) << "the root's split attempt";
}

TEST_F(LODCellTest, TheIteratorYieldsTheEyeSideChildFirstThenTheNodes)
{
    Walk(root);
    EXPECT_TRUE(Walk(root).empty()) << "an empty leaf yields nothing";
    root->AddMember(At(0, 0));
    root->AddMember(Text(0));
    EXPECT_EQ(Walk(root),
              (std::vector<Objects::ISpatialNode*>{root->ConsolidationNode(0), root->ConsolidationNode(1)}));

    AutoPtr<LODConsolidatedWorld> w = NewWorld();
    LODConsolidationCell* cell = w->RootCell();
    for (int i = 0; i < 40; ++i)
        cell->AddMember(At(float(i), 0));
    Yield(cell->GetIterator(Objects::eSceneFilterDrawing));
    ASSERT_FALSE(cell->IsLeaf());
    ASSERT_EQ(cell->GetSplitAxis(), 0);
    const float split = float(cell->Split());
    struct Case
    {
        // The cut itself belongs to child 0: an eye on the split or 5 below it sees child 0 first,
        // an eye 5 above it child 1. The cell's own consolidation nodes follow both children.
        float eyeX;
        int first;
    } cases[] = {{split, 0}, {split - 5, 0}, {split + 5, 1}};
    for (const Case& c : cases)
    {
        std::vector<Objects::ISpatialNode*> seen = Yield(new ConsolidationCellIterator(cell), {c.eyeX, 0, 0});
        std::vector<Objects::ISpatialNode*> expected = {cell->Child(c.first), cell->Child(1 - c.first)};
        for (int i = 0; i < cell->ConsolidationNodeCount(); ++i)
            expected.push_back(cell->ConsolidationNode(i));
        EXPECT_EQ(seen, expected) << "eye at " << c.eyeX;
    }
}
} // namespace LODWorldTests

namespace LODWorldTests
{
// A split that runs down several levels at once moves the members first and
// then sets each mapping once, in the cell the member ends in: what moving
// them one level at a time left.
//
// Adds `other` plain members along x and `text` text members to the root,
// walks it, and checks that every member ends mapped to its own cell's node
// of its kind, text members first, pending in the leaves, held once by the
// tree; the answer is the tree's depth.
int SplitAndCheckMappings(LODCellTest& t, int other, int text)
{
    // Outside the lambda only EXPECT can be used, because gtest's ASSERT macros return without a
    // value and this function returns an int. Inside it, a failed ASSERT gives up the current cell
    // and whatever lies below it.
    std::vector<ARenderNode*> added;
    for (int i = 0; i < other; ++i)
        added.push_back(t.At(float(i), float(i % 7)));
    // With 400 plain and 40 text members the text members reach x = 390, inside the plain members'
    // 0 to 399, so both kinds go down the same splits.
    for (int i = 0; i < text; ++i)
        added.push_back(t.Text(float(10 * i)));
    std::vector<int> refs;
    for (ARenderNode* n : added)
        refs.push_back(n->RefCount());
    for (ARenderNode* n : added)
        t.root->AddMember(n);
    t.Walk(t.root);
    EXPECT_FALSE(t.root->IsLeaf());
    EXPECT_EQ(t.world->CellMemberCount(), other + text);

    int depth = 0, mapped = 0, leaves = 0;
    std::function<void(LODConsolidationCell*, int)> check = [&](LODConsolidationCell* cell, int level)
    {
        depth = std::max(depth, level);
        const bool leaf = cell->IsLeaf();
        leaves += leaf;
        if (cell->MemberCount() > 0 && cell->TextNodeCount() == 0)
        {
            ASSERT_EQ(cell->ConsolidationNodeCount(), 1) << "a cell of other members has one node";
            EXPECT_EQ(cell->ConsolidationNode(0)->ClassName(), LODConsolidationNode::InterfaceID());
        }
        for (int i = 0; i < cell->MemberCount(); ++i)
        {
            ARenderNode* member = cell->Member(i);
            const bool isText = LODConsolidationCell::IsTextNode(member);
            EXPECT_EQ(isText, i < cell->TextNodeCount()) << "text members come first";
            LODConsolidationNode* own = cell->FindNode(isText ? TextLODConsolidationNode::InterfaceID()
                                                              : LODConsolidationNode::InterfaceID());
            ASSERT_NE(own, nullptr);
            ConsolidationMapping* m =
                ConsolidationMapping::GetFromNode(member, ConsolidationMapping::IdOf(t.world.Get()));
            ASSERT_NE(m, nullptr);
            mapped += m->ConsolidationNode() == own;
            EXPECT_FALSE(m->IsResolved() || m->IsConsolidated() || m->ConsolidatedLOD(0));
            EXPECT_EQ(m->Bins().Count(), 0);
            EXPECT_EQ(own->PendingNodes().Contains(member), leaf && cell != t.root)
                << "a leaf keeps its arrivals pending; a cell that split again cleared its nodes";
        }
        if (!leaf)
            for (int c = 0; c < 2; ++c)
                check(static_cast<LODConsolidationCell*>(cell->Child(c)), level + 1);
    };
    check(t.root, 0);
    // A single split gives two leaves, so a third means that a child of the root was split as
    // well.
    EXPECT_GE(leaves, 3);
    EXPECT_EQ(mapped, other + text);
    EXPECT_EQ(CellMembers(*t.world).size(), size_t(other + text));
    // One reference of the tree and, in a leaf, one of its node's pending list.
    for (size_t i = 0; i < added.size(); ++i)
    {
        LODConsolidationNode* own = t.NodeOf(added[i]);
        const int pending = own && own->PendingNodes().Contains(added[i]) ? 1 : 0;
        // Measured against the counts taken before the members joined the tree: one in a leaf
        // below the root has gained 2 references, one resting in an inner cell 1. Anything more
        // would be a reference left behind on the way down.
        EXPECT_EQ(added[i]->RefCount(), refs[i] + 1 + pending) << "member " << i;
    }
    return depth;
}

TEST_F(LODCellTest, ASplitDownSeveralLevelsLeavesEachMemberMappedWhereItEnds)
{
    EXPECT_GE(SplitAndCheckMappings(*this, 400, 40), 2) << "the split went down more than one level";
}

TEST_F(LODCellTest, ASplitOfOtherMembersOnlyHandsThemDownMappedWhereTheyEnd)
{
    // No text member anywhere: the members move down as they are.
    EXPECT_GE(SplitAndCheckMappings(*this, 2000, 0), 3) << "the split went down several levels";
}
} // namespace LODWorldTests
