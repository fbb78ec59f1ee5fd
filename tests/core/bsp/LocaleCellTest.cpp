/*
 * Checks that a cell tree split by locale files each render node under the tree of its own locale,
 * null included, and finds it again the same way. Nodes get their locale before they are added,
 * because that choice picks the tree. Counts and boxes read from the top cell sum up its trees,
 * while CellOfLocale gives access to one tree for closer checks.
 */
#include "core/bsp/LocaleCell.h"

#include "tests/core/SpatialFixtures.h"

#include <gtest/gtest.h>

using namespace SpatialFixtures;
using Objects::ALocale;
using Objects::ISpatialNode;

namespace
{
struct Locales
{
    Objects::AutoPtr<ALocale> a = Objects::MakeShared<ALocale>(vec3<double>{1e6, 0, 0});
    Objects::AutoPtr<ALocale> b = Objects::MakeShared<ALocale>(vec3<double>{0, 1e6, 0});
};

// A spatial node that is not a render node.
class Foreign : public Objects::ISpatialNode
{
public:
    bool IsCell() override { return false; }
    SBox3 WorldBox() override { return Box(0, 0, 0, 1, 1, 1); }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override { return nullptr; }
    bool HasChildren() override { return false; }
};

// A cell whose find calls are counted.
class CountingCell : public BSPCell
{
public:
    CountingCell() : BSPCell(0) {}
    ISpatialCell* FindCellContainingNode(ISpatialNode* node) override
    {
        ++mFinds;
        return BSPCell::FindCellContainingNode(node);
    }
    int mFinds = 0;
};
} // namespace

TEST(LocaleCell, KeepsOneTreePerLocaleWithTheNullLocaleAmongThem)
{
    LocaleCell empty;
    EXPECT_TRUE(empty.IsLeaf());
    EXPECT_EQ(empty.TotalInteriorCellCount(), 0);
    EXPECT_EQ(empty.TotalLeafCellCount(), 1);

    Locales locales;
    LocaleCell cell;
    Nodes nodes;
    // Five nodes over three distinct locales: null and the first locale get two each, the second
    // gets one. That gives three children and five members in total.
    ALocale* placed[] = {nullptr, locales.a, locales.b, locales.a, nullptr};
    for (ALocale* locale : placed)
    {
        BoxNode* n = nodes.Add(Box(0, 0, 0, 1, 1, 1));
        n->Locale(locale);
        cell.AddMember(n);
    }
    // A null node is ignored: the total below stays at five and no further tree appears.
    cell.AddMember(nullptr);
    EXPECT_EQ(cell.ChildCount(), 3);
    EXPECT_FALSE(cell.IsLeaf());
    EXPECT_EQ(cell.TotalMemberCount(), 5);
    // The one interior cell is the locale cell itself; its three trees are still unsplit leaves.
    EXPECT_EQ(cell.TotalInteriorCellCount(), 1);
    EXPECT_EQ(cell.TotalLeafCellCount(), 3);
    ASSERT_NE(cell.CellOfLocale(nullptr), nullptr);
    EXPECT_EQ(cell.CellOfLocale(nullptr)->MemberCount(), 2);
    EXPECT_EQ(cell.CellOfLocale(locales.a)->MemberCount(), 2);
    EXPECT_EQ(cell.FindCellContainingNode(nodes[1]), cell.CellOfLocale(locales.a));
    // Valid child indices are 0 to 2 here; one past the end gives null.
    EXPECT_EQ(cell.Child(3), nullptr);

    // The iterator hands out the locale trees in map order.
    std::vector<ISpatialNode*> trees;
    Objects::IWorldIterator* it = cell.GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst({0, 0, 0});
    while (ISpatialNode* t = it->MoveNext())
        trees.push_back(t);
    it->Delete();
    EXPECT_EQ(trees, (std::vector<ISpatialNode*>{cell.Child(0), cell.Child(1), cell.Child(2)}));

    EXPECT_TRUE(cell.RemoveFromTree(nodes[1]));
    // The first removal took the node out, so a second one finds nothing and reports false.
    EXPECT_FALSE(cell.RemoveFromTree(nodes[1]));
    EXPECT_EQ(cell.TotalMemberCount(), 4);
}

TEST(LocaleCell, AddingAListGroupsItByLocaleAndSplitsEachTree)
{
    Locales locales;
    LocaleCell cell;
    Nodes nodes;
    ListOfNodes list;
    for (int i = 0; i < 10; ++i)
        for (double x : {0.0, 9.0})
            for (ALocale* locale : {locales.a, locales.b})
            {
                // Ten rounds of two positions and two locales make 40 nodes, 20 per locale. In
                // each tree half of the boxes span 0 to 1 on x and half 9 to 10, so a plane
                // between the groups can split it without cutting a box.
                BoxNode* n = nodes.Add(Box(x, 0, 0, x + 1, 1, 1));
                n->Locale(locale);
                list.Add(n);
            }
    cell.AddMembers(list);
    ASSERT_EQ(cell.ChildCount(), 2);
    for (ALocale* locale : {locales.a, locales.b})
    {
        EXPECT_FALSE(cell.CellOfLocale(locale)->IsLeaf());
        EXPECT_EQ(cell.CellOfLocale(locale)->TotalMemberCount(), 20);
    }
    EXPECT_EQ(cell.WorldBox(), Box(0, 0, 0, 10, 1, 1));
}

TEST(LocaleCell, ANodeThatIsNoRenderNodeIsLookedForInEveryTree)
{
    Locales locales;
    LocaleCell cell;
    Nodes nodes;
    for (ALocale* locale : {locales.a, locales.b})
    {
        BoxNode* n = nodes.Add(Box(0, 0, 0, 1, 1, 1));
        n->Locale(locale);
        cell.AddMember(n);
    }
    Foreign foreign;
    EXPECT_EQ(cell.FindCellContainingNode(&foreign), nullptr);
    EXPECT_FALSE(cell.RemoveFromTree(&foreign));
    EXPECT_EQ(cell.TotalMemberCount(), 2);
    // A render node is looked for only in its own locale's tree.
    BoxNode* elsewhere = nodes.Add(Box(0, 0, 0, 1, 1, 1));
    elsewhere->Locale(locales.a);
    // Puts the node straight into the second locale's tree although it names the first, so the
    // lookup by its own locale must miss it.
    cell.CellOfLocale(locales.b)->AddMember(elsewhere);
    EXPECT_EQ(cell.FindCellContainingNode(elsewhere), nullptr);
}
