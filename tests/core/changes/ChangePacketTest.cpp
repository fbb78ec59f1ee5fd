/*
 * Checks how change packets for one node are combined and then applied to it. A packet carries a
 * mask of change bits and, for some bits, a payload such as a matrix or billboard. MergeChanges
 * folds a later packet into an earlier one, and UpdateNode then writes the result to the node. A
 * payload bit without its payload clears the matching state on the node.
 */
#include "tests/core/SceneFixtures.h"

#include "core/changes/ChangePacket.h"
#include "core/nodes/Billboard.h"
#include "tests/core/style/StyleTestSupport.h"

#include <gtest/gtest.h>

using namespace Fixtures;

namespace
{
// Folds the later mask into the earlier packet and returns what that packet then holds. The order
// of the arguments matters, as the rules are not symmetric.
unsigned int Merged(unsigned int earlier, unsigned int later)
{
    Ref<TestNode> node;
    Objects::AutoPtr<ChangePacket> a(new ChangePacket(node));
    Objects::AutoPtr<ChangePacket> b(new ChangePacket(node));
    a->ChangeType(earlier);
    b->ChangeType(later);
    a->MergeChanges(*b);
    return a->ChangeType();
}
} // namespace

TEST(ChangePacket, MergeRules)
{
    struct Case
    {
        unsigned int earlier, later, expected;
    };
    // In the first row 0x4000 and 0x8000 cancel, 0x2 and 0x10 go with the add, and only 0x80 is
    // left. In the second row the node was there before the remove, so its 0x2 still counts and
    // joins 0x10. The row with 0x80000 and 0x200000 shows that the shadow pairs are independent:
    // 0x400000 replaces 0x200000 and leaves 0x80000 alone.
    const Case cases[] = {
        // remove after add drops everything the earlier packet recorded
        {0x4000 | 0x2 | 0x10, 0x8000 | 0x80, 0x80},
        // add after remove cancels both, other changes stay
        {0x8000 | 0x2, 0x4000 | 0x10, 0x2 | 0x10},
        // exclusive pairs: the later choice wins
        {0x20, 0x10, 0x10},
        {0x100, 0x200, 0x200},
        {0x40, 0x80, 0x80},
        {0x10000, 0x80000000, 0x80000000},
        {0x80000000, 0x10000, 0x10000},
        // so are the shadow pairs
        {0x80000, 0x100000, 0x100000},
        {0x100000, 0x80000, 0x80000},
        {0x200000, 0x400000, 0x400000},
        {0x400000, 0x200000, 0x200000},
        {0x80000 | 0x200000, 0x400000, 0x80000 | 0x400000},
        // nothing merges into a remove
        {0x8000, 0x2 | 0x10, 0x8000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Merged(c.earlier, c.later), c.expected) << std::hex << c.earlier << " + " << c.later;
}

TEST(ChangePacket, MergedShadowChangesApplyTheLaterChoice)
{
    struct Case
    {
        unsigned int earlier, later, nodeFlag;
        bool expected;
    };
    const Case cases[] = {
        {ChangeFlag::ClearNoCastShadow, ChangeFlag::SetNoCastShadow, ItemFlag::NoCastShadow, true},
        {ChangeFlag::SetNoCastShadow, ChangeFlag::ClearNoCastShadow, ItemFlag::NoCastShadow, false},
        {ChangeFlag::ClearNoReceiveShadow, ChangeFlag::SetNoReceiveShadow, ItemFlag::NoReceiveShadow, true},
        {ChangeFlag::SetNoReceiveShadow, ChangeFlag::ClearNoReceiveShadow, ItemFlag::NoReceiveShadow, false},
    };
    for (const Case& c : cases)
    {
        Ref<TestNode> node;
        // The node starts opposite to the later choice, so that the update must change it.
        node->SetFlags(c.nodeFlag, !c.expected);
        Objects::AutoPtr<ChangePacket> a(new ChangePacket(node));
        Objects::AutoPtr<ChangePacket> b(new ChangePacket(node));
        a->ChangeType(c.earlier);
        b->ChangeType(c.later);
        a->MergeChanges(*b);
        // Only the merged packet is applied; the later one has done its work once it is folded in.
        a->UpdateNode();
        EXPECT_EQ(node->Test(c.nodeFlag), c.expected) << std::hex << c.earlier << " + " << c.later;
    }
}

TEST(ChangePacket, StaticMasks)
{
    // Each mask function returns those of the given bits that matter to its subject, or 0 if none
    // do. Bit 0x8000000 matters to multi-draw but not to instancing.
    EXPECT_EQ(IChangePacket::AffectsWorldBox(0x8), 0u);
    EXPECT_EQ(IChangePacket::AffectsWorldBox(0x4000), 0x4000u);
    EXPECT_EQ(IChangePacket::AffectsInstancing(0x8000000), 0u);
    EXPECT_EQ(IChangePacket::AffectsMultiDraw(0x8000000), 0x8000000u);
    EXPECT_EQ(IChangePacket::AffectsConsolidation(0x10000000), 0x10000000u);
}

TEST(ChangePacket, UpdateAppliesFlagPairsAndKeepsEqualMatrices)
{
    Ref<TestNode> node;
    node->ItemFlags(ItemFlag::NotDrawn | ItemFlag::NoCastShadow);
    Objects::AutoPtr<ChangePacket> p(new ChangePacket(node));
    // Setting the mask directly bypasses the merge rules, so both halves of one pair, 0x80000 and
    // 0x100000, can be present at once.
    p->ChangeType(0x20 | 0x80 | 0x100 | 0x80000 | 0x100000 | 0x400000);
    // These flag changes reach the node, yet the update returns false; the missing matrix further
    // down makes it return true.
    EXPECT_FALSE(p->UpdateNode());
    EXPECT_FALSE(node->Test(ItemFlag::NotDrawn));
    EXPECT_TRUE(node->Test(ItemFlag::SelectionOff));
    EXPECT_TRUE(node->Test(ItemFlag::HostBit2));
    EXPECT_FALSE(node->Test(ItemFlag::NoCastShadow)); // clear wins
    EXPECT_TRUE(node->Test(ItemFlag::NoReceiveShadow));

    Objects::ADevMatrix m = Objects::ADevMatrix::Translation({1.0f, 2.0f, 3.0f});
    node->mMatrix = new Objects::SharedMatrix(m);
    Objects::AutoPtr<ChangePacket> same(new ChangePacket(node));
    same->ChangeType(ChangeFlag::NewMatrix);
    // A separate object with an equal value. The node must keep its old matrix object, which shows
    // that the comparison is by value and not by pointer.
    same->NewMatrix(new Objects::SharedMatrix(m));
    Objects::SharedMatrix* before = node->WorldMatrix();
    EXPECT_FALSE(same->UpdateNode());
    EXPECT_EQ(node->WorldMatrix(), before);

    Objects::AutoPtr<ChangePacket> none(new ChangePacket(node));
    // The bit is set but no matrix is given, so the update takes the node's matrix away and
    // reports a change.
    none->ChangeType(ChangeFlag::NewMatrix);
    EXPECT_TRUE(none->UpdateNode());
    EXPECT_EQ(node->WorldMatrix(), nullptr);
}

TEST(ChangePacket, ANewMatrixDropsTheStylizedDataOfAStyledNode)
{
    const Objects::ADevMatrix here = Objects::ADevMatrix::Translation({1.0f, 2.0f, 3.0f});
    const Objects::ADevMatrix there = Objects::ADevMatrix::Translation({4.0f, 2.0f, 3.0f});
    // The data is dropped only if the node is styled and the matrix differs in value; each of the
    // last two rows takes away one of these conditions.
    struct Case
    {
        const char* what;
        bool styled;
        const Objects::ADevMatrix* next;
        bool dropped;
    } cases[] = {
        {"a new matrix", true, &there, true},
        {"the same matrix", true, &here, false},
        {"no style graph", false, &there, false},
    };
    for (const Case& c : cases)
    {
        Ref<TestNode> node;
        node->mMatrix = new Objects::SharedMatrix(here);
        Vyx::Graphics::Testing::StyledNodeData data(*node, c.styled);
        // Makes sure there is stylized data to lose, since the -1 expected after a drop would
        // otherwise prove nothing.
        ASSERT_EQ(data.Stylized(), 1) << c.what;
        Objects::AutoPtr<ChangePacket> p(new ChangePacket(node));
        p->ChangeType(ChangeFlag::NewMatrix);
        p->NewMatrix(new Objects::SharedMatrix(*c.next));
        p->UpdateNode();
        EXPECT_EQ(data.Stylized(), c.dropped ? -1 : 1) << c.what;
        EXPECT_EQ(data.Base(), 1) << c.what << ": the node's own data stays";
    }
}

TEST(ChangePacket, BillboardPacketAttachesAndFlagsTheNode)
{
    Ref<TestNode> node;
    Objects::AutoPtr<Billboard> billboard(new Billboard());
    Objects::AutoPtr<ChangePacket> p(new ChangePacket(node));
    p->ChangeType(ChangeFlag::NewBillboard);
    p->NewBillboard(billboard);
    p->UpdateNode();
    EXPECT_TRUE(node->Test(ItemFlag::Billboard));
    EXPECT_EQ(node->GetAttachmentRefCountedData(Billboard::InterfaceID()), billboard.Get());

    // A billboard change with no billboard set switches the node's flag off again.
    Objects::AutoPtr<ChangePacket> off(new ChangePacket(node));
    off->ChangeType(ChangeFlag::NewBillboard);
    off->UpdateNode();
    EXPECT_FALSE(node->Test(ItemFlag::Billboard));
}
