/*
 * Checks how the occurrence tree is built and which pairs of occurrences it lists for
 * intersection. Node makes cube-shaped entries along the diagonal, so one interval lo..hi decides
 * every overlap, and PairsOf turns the listed pairs into a set that ignores their order. The tests
 * build a small tree under a Tree root, which destroys it at the end, and compare the pairs with
 * those the intervals predict.
 */
#include "hiddenline/intersection/OccurrenceNode.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "MeshFixtures.h"
#include "hiddenline/intersection/OccurrencePair.h"

using namespace Vyx;
using namespace Vyx::Graphics::IntersectionEdges;
using namespace IntersectionFixtures;
using OccurrenceData = OccurrenceNode::OccurrenceData;

namespace
{
// A tree node with a box of its own and, when `mesh` is set, the data of
// a cube occurrence filling that box.
OccurrenceNode* Node(OccurrenceNode* parent, double lo, double hi, bool data, bool dirty, uint32_t vertices = 8)
{
    auto* node = new OccurrenceNode;
    node->mBox = Objects::SBox3({lo, lo, lo}, {hi, hi, hi});
    node->mVolume = (hi - lo) * (hi - lo) * (hi - lo);
    node->mDirty = dirty;
    if (data)
    {
        auto* d = new OccurrenceData;
        // Centre and half edge of the interval: lo = 1, hi = 3 gives c = 2 and h = 1.
        const float c = static_cast<float>((lo + hi) / 2), h = static_cast<float>((hi - lo) / 2);
        AddMesh(*d, MakeCube(c, c, c, h));
        // Replaces the count that AddMesh summed up, so a test can claim 1000 vertices for a cube
        // of 8.
        d->mVertexTotal = vertices;
        node->mData = d;
    }
    // Linked last, when box, volume, dirty flag and data are already in place.
    if (parent)
        OccurrenceNode::AddChildNode(parent, node);
    return node;
}

std::set<std::pair<OccurrenceNode*, OccurrenceNode*>> PairsOf(OccurrenceNode* root)
{
    std::vector<OccurrencePair> pairs;
    OccurrenceNode::BuildPairList(root, pairs);
    std::set<std::pair<OccurrenceNode*, OccurrenceNode*>> out;
    for (const OccurrencePair& p : pairs)
    {
        EXPECT_EQ(p.mResult, nullptr);
        // minmax orders the two pointers, so (a, b) and (b, a) become the same key and a pair
        // listed both ways round is caught too.
        EXPECT_TRUE(out.insert(std::minmax(p.mA, p.mB)).second) << "a pair listed twice";
    }
    return out;
}

// Cleans up in the destructor, so the nodes are also released when a failed ASSERT leaves the test
// early.
struct Tree
{
    OccurrenceNode root;
    ~Tree() { OccurrenceNode::DestroyTree(&root); }
};
} // namespace

TEST(OccurrenceTree, OwnTrianglesMoveIntoASyntheticChildBesideTheRealOnes)
{
    Tree t;
    OccurrenceNode* group = Node(&t.root, 0, 4, true, true);
    // Read before the child is added, because adding it empties the group's own data pointer.
    OccurrenceData* own = group->mData.load();
    OccurrenceNode* child = Node(group, 0, 1, true, false);
    EXPECT_EQ(group->mData.load(), nullptr);
    int children = 0;
    OccurrenceNode* synthetic = nullptr;
    for (OccurrenceNode* c = group->mFirstChild.load(); c; c = c->mNext, ++children)
        if (c != child)
            synthetic = c;
    ASSERT_EQ(children, 2);
    ASSERT_NE(synthetic, nullptr);
    EXPECT_EQ(synthetic->mData.load(), own);
    EXPECT_TRUE(synthetic->mDirty);
    EXPECT_EQ(synthetic->mParent, group);
    // Its box is the mesh's model box.
    EXPECT_DOUBLE_EQ(synthetic->mBox.mMin.x, 0.0);
    EXPECT_DOUBLE_EQ(synthetic->mBox.mMax.x, 4.0);
}

TEST(OccurrenceTree, PairsNeedOverlapAndADirtySide)
{
    // Box A is always 0..2 and box B runs from loB to loB + 2, so loB = 1 overlaps in 1..2 and loB
    // = 5 does not. When both are dirty, the two self pairs and the shared pair make 3.
    struct Case
    {
        const char* name;
        bool dirtyA, dirtyB;
        double loB;
        size_t pairs;
    } cases[] = {
        {"both clean", false, false, 1, 0},
        {"one dirty", true, false, 1, 2},   // the pair and the dirty one's self pair
        {"both dirty", true, true, 1, 3},
        {"dirty, overlapping nothing", true, false, 5, 1}, // only its self pair
    };
    for (const Case& c : cases)
    {
        Tree t;
        OccurrenceNode* a = Node(&t.root, 0, 2, true, c.dirtyA);
        Node(&t.root, c.loB, c.loB + 2, true, c.dirtyB);
        const auto pairs = PairsOf(&t.root);
        EXPECT_EQ(pairs.size(), c.pairs) << c.name;
        if (c.dirtyA)
        {
            EXPECT_TRUE(pairs.count({a, a})) << c.name;
        }
    }
}

TEST(OccurrenceTree, NestedSubtreesPairOnlyWhereTheirBoxesOverlap)
{
    // Two groups that overlap only at one corner: of their children, only
    // the two occurrences at that corner meet.
    Tree t;
    // The groups share only 9..10, where l2 (8..10) and r1 (9..11) lie. The groups hold no data
    // themselves, so they are not expected in any pair.
    OccurrenceNode* left = Node(&t.root, 0, 10, false, false);
    OccurrenceNode* right = Node(&t.root, 9, 20, false, false);
    OccurrenceNode* l1 = Node(left, 0, 2, true, true);
    OccurrenceNode* l2 = Node(left, 8, 10, true, true);
    OccurrenceNode* r1 = Node(right, 9, 11, true, true);
    OccurrenceNode* r2 = Node(right, 18, 20, true, true);
    const auto pairs = PairsOf(&t.root);
    // The mixed pair goes through minmax to match the pointer order used by PairsOf; which node
    // has the lower address is not known beforehand.
    const std::set<std::pair<OccurrenceNode*, OccurrenceNode*>> expected = {
        {l1, l1}, {l2, l2}, {r1, r1}, {r2, r2}, std::minmax(l2, r1)};
    EXPECT_EQ(pairs, expected);
}

TEST(OccurrenceTree, LargestPairsComeFirst)
{
    Tree t;
    Node(&t.root, 0, 2, true, true, 10);
    // Overlaps both neighbours, while those two stay apart (2 < 2.5). The expected totals are
    // 2000, 1100, 1010, 200 and 20, with this node's self pair in front.
    OccurrenceNode* large = Node(&t.root, 1, 3, true, true, 1000);
    Node(&t.root, 2.5, 4, true, true, 100);
    std::vector<OccurrencePair> pairs;
    OccurrenceNode::BuildPairList(&t.root, pairs);
    OccurrenceNode::SortPairs(pairs);
    std::vector<uint64_t> totals;
    for (const OccurrencePair& p : pairs)
        totals.push_back(uint64_t(p.mA->mData.load()->mVertexTotal) + p.mB->mData.load()->mVertexTotal);
    // Ascending when read from the back means descending from the front, with equal totals
    // allowed.
    EXPECT_TRUE(std::is_sorted(totals.rbegin(), totals.rend()));
    EXPECT_EQ(pairs.front().mA, large);
    EXPECT_EQ(pairs.front().mB, large);
}
