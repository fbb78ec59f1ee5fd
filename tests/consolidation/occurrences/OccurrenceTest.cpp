/*
 * Checks the order of occurrence paths and the nodes that carry such a path into consolidation.
 * The first test builds chains of one and two links and compares them in both directions. The
 * second reuses a single traversal state, changing its matrix and then its spatial node, and
 * builds a new occurrence node after each change.
 */
#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/occurrences/AOccurrenceNode.h"
#include "core/nodes/GroupNode.h"
#include "core/states/Occurrence.h"

namespace ConsolidationTests
{
using OccurrenceTest = ConsolidationTest;

TEST_F(OccurrenceTest, PathsCompareFromTheLeafUpwards)
{
    AutoPtr<GroupNode> g1 = Objects::MakeShared<GroupNode>();
    AutoPtr<GroupNode> g2 = Objects::MakeShared<GroupNode>();
    AutoPtr<GroupNode> g3 = Objects::MakeShared<GroupNode>();
    AutoPtr<Occurrence> top1 = new Occurrence(nullptr, g1.Get());
    AutoPtr<Occurrence> top2 = new Occurrence(nullptr, g2.Get());
    AutoPtr<Occurrence> a = new Occurrence(top1.Get(), g3.Get());
    AutoPtr<Occurrence> b = new Occurrence(top2.Get(), g3.Get());
    AutoPtr<Occurrence> shorter = new Occurrence(nullptr, g3.Get());
    // A separate object with the same parent and group as a, so a result of 0 must come from
    // comparing the links and not the occurrence pointers.
    AutoPtr<Occurrence> same = new Occurrence(top1.Get(), g3.Get());

    EXPECT_EQ(Occurrence::Compare(a.Get(), a.Get()), 0);
    EXPECT_EQ(a->Compare(same.Get()), 0) << "equal chains that share their parent";
    EXPECT_EQ(Occurrence::Compare(shorter.Get(), a.Get()), -1) << "the path that ends first orders first";
    EXPECT_EQ(Occurrence::Compare(a.Get(), shorter.Get()), 1);
    // Where the groups are allocated differs from run to run, so the expected sign is worked out
    // from the addresses. The leaf links of a and b both name g3 and therefore decide nothing.
    const int byTop = reinterpret_cast<uintptr_t>(g1.Get()) < reinterpret_cast<uintptr_t>(g2.Get()) ? -1 : 1;
    EXPECT_EQ(Occurrence::Compare(a.Get(), b.Get()), byTop) << "differing top links decide by address";
    EXPECT_EQ(Occurrence::Compare(b.Get(), a.Get()), -byTop);
    EXPECT_EQ(top1->Group(), static_cast<BaseGroupNode*>(g1.Get()));
}

TEST_F(OccurrenceTest, OccurrenceNodesCarryTheirPathsTransform)
{
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    GeometryNode* node = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red);
    node->SetFlags(ItemFlag::NoCastShadow, true);
    AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
    AutoPtr<Occurrence> path = new Occurrence(nullptr, group.Get());
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->SpatialNode(node);
    state->Path(path.Get());
    state->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({5, 0, 0})));

    AutoPtr<Occurrences::AOccurrenceNode> occurrence = new Occurrences::AOccurrenceNode(*state);
    EXPECT_EQ(occurrence->ItemFlags(), node->ItemFlags()) << "every flag bit is the source node's";
    EXPECT_EQ(occurrence->RenderNode(), node);
    EXPECT_EQ(occurrence->Path(), path.Get());
    ASSERT_NE(occurrence->ParentMatrix(), nullptr)
        << "the node has no matrix of its own: the path's is taken";
    // The path moves the node by 5 in x, so the box of the occurrence node must start 5 further
    // along than the source node's own box.
    const Objects::SBox3 own = node->WorldBox();
    const Objects::SBox3 moved = occurrence->WorldBox();
    EXPECT_NEAR(moved.mMin.x, own.mMin.x + 5.0, 1e-6);

    // A node whose own matrix is the state's gets no parent transform.
    Objects::SharedMatrix* m = new Objects::SharedMatrix(Objects::ADevMatrix::Translation({1, 0, 0}));
    // Node and state share the very same matrix object. Taking it as a parent transform as well
    // would move the box by 1 a second time.
    node->WorldMatrix(m, true);
    state->WorldMatrix(m);
    AutoPtr<Occurrences::AOccurrenceNode> plain = new Occurrences::AOccurrenceNode(*state);
    EXPECT_EQ(plain->ParentMatrix(), nullptr);
    EXPECT_NEAR(plain->WorldBox().mMin.x, node->WorldBox().mMin.x, 1e-9);

    // Built from a cell there is no source node, path or transform.
    BSPCell cell(0);
    // The state still holds the path and matrix set earlier, so the null results below follow from
    // the kind of spatial node and not from an empty state.
    state->SpatialNode(&cell);
    AutoPtr<Occurrences::AOccurrenceNode> ofCell = new Occurrences::AOccurrenceNode(*state);
    EXPECT_EQ(ofCell->RenderNode(), nullptr);
    EXPECT_EQ(ofCell->Path(), nullptr);
    EXPECT_EQ(ofCell->ParentMatrix(), nullptr);
    // The cell lives on this function's stack, so the state lets go of it before being deleted.
    state->SpatialNode(nullptr);
    state->Delete();
}
} // namespace ConsolidationTests
