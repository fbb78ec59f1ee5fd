/*
 * Tests the nodes that consolidation puts in place of source nodes: merged ones, single ones left
 * unmerged, and occurrences of a node along a path. The checks cover which interfaces they answer,
 * what they delete with themselves, what realizing them runs, and what they take from or keep off
 * their source. Live object counts are compared with a count taken beforehand, so objects left
 * from elsewhere do not matter.
 */
#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/members/ConsolidatedNode.h"
#include "consolidation/members/NonConsolidatedNode.h"
#include "consolidation/members/OccurrenceNode.h"
#include "consolidation/members/SourceMapping.h"
#include "core/nodes/GroupNode.h"
#include "core/states/Occurrence.h"
#include "platform/devices/drawing/DrawContext.h"

namespace ConsolidationTests
{
using MergedNodesTest = ConsolidationTest;

namespace
{
// An entity of a node's own, which merged nodes must not delete.
class OtherEntity : public Objects::IBaseInterface
{
public:
    // Keeps a reference to the caller's flag, which must therefore outlive the entity; the
    // destructor sets it, which makes a deletion visible.
    explicit OtherEntity(bool& gone) : mGone(gone) {}
    ~OtherEntity() override { mGone = true; }

private:
    bool& mGone;
};

// The realize callback has no parameter for a test's own data, so it records its calls in these
// globals. Reset the counter before each use.
int gRealized = 0;
GeometryNode* gRealizedNode = nullptr;
void CountRealize(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**, GeometryNode* node)
{
    ++gRealized;
    gRealizedNode = node;
}
} // namespace

TEST_F(MergedNodesTest, BothKindsShareOneIdAndAnswerTheirKeysInterfaces)
{
    // Declared before the nodes, which only point to it, so that it is destroyed after them.
    BaseBucketKey key;
    AutoPtr<ConsolidatedNode> merged = new ConsolidatedNode(&key);
    AutoPtr<NonConsolidatedNode> single = new NonConsolidatedNode(&key);
    EXPECT_EQ(merged->ClassName(), single->ClassName());
    EXPECT_EQ(merged->ClassName(), Objects::Intern(u"ConsolidatedNode"));
    for (GeometryNode* node :
         {static_cast<GeometryNode*>(merged.Get()), static_cast<GeometryNode*>(single.Get())})
    {
        // The unmerged node answers this ID as well, so the ID does not tell the two kinds apart;
        // IsOriginal below does.
        EXPECT_EQ(node->GetInterface(ConsolidatedNode::InterfaceID()), node);
        EXPECT_EQ(node->GetInterface(GeometryNode::InterfaceID()), node);
        EXPECT_EQ(node->GetInterface(ARenderNode::InterfaceID()), static_cast<ARenderNode*>(node));
        EXPECT_EQ(node->GetInterface(BaseBucketKey::InterfaceID()), &key)
            << "an interface of the key is answered with the key object";
        // An ID that neither the node nor its key knows ends in null.
        EXPECT_EQ(node->GetInterface(Objects::Intern(u"NoSuchInterface")), nullptr);
    }
    EXPECT_FALSE(merged->IsOriginal());
    EXPECT_TRUE(single->IsOriginal()) << "an unmerged node keeps the geometry node's answer";

    // Without a key there is nothing to pass the question on to, and the answer must be null.
    AutoPtr<ConsolidatedNode> keyless = new ConsolidatedNode(nullptr);
    EXPECT_EQ(keyless->GetInterface(BaseBucketKey::InterfaceID()), nullptr);
}

TEST_F(MergedNodesTest, MergedNodesDeleteTheirSourceMappingAndNothingElse)
{
    const int before = SourceMapping::NetObjectCount();
    {
        AutoPtr<ConsolidatedNode> merged = new ConsolidatedNode(nullptr);
        AutoPtr<NonConsolidatedNode> single = new NonConsolidatedNode(nullptr);
        // The flag asks for a mapping to be made when the node has none, so each node now holds
        // one in its entity slot.
        ASSERT_NE(SourceMapping::Get(merged.Get(), true), nullptr);
        ASSERT_NE(SourceMapping::Get(single.Get(), true), nullptr);
        EXPECT_EQ(SourceMapping::NetObjectCount(), before + 2);
    }
    EXPECT_EQ(SourceMapping::NetObjectCount(), before) << "both kinds of node delete their mapping";

    bool gone = false;
    // Lives on the stack and in the outer scope, so the flag can only be set by the check below if
    // the node deleted it.
    OtherEntity other(gone);
    {
        AutoPtr<ConsolidatedNode> merged = new ConsolidatedNode(nullptr);
        merged->Entity(&other);
        // With the slot taken, Get gives null even though it was asked to create a mapping.
        EXPECT_EQ(SourceMapping::Get(merged.Get(), true), nullptr) << "another entity is not replaced";
        EXPECT_EQ(merged->Entity(), &other);
        // A node whose slot was never filled must also be destroyed without trouble.
        AutoPtr<ConsolidatedNode> bare = new ConsolidatedNode(nullptr);
    }
    EXPECT_FALSE(gone) << "an entity that is no SourceMapping is not deleted";
}

TEST_F(MergedNodesTest, RealizingAMergedNodeRunsOnlyTheRealizationCallback)
{
    AutoPtr<ConsolidatedNode> merged = new ConsolidatedNode(nullptr);
    merged->RenderItem(new Devices::RenderItem(Solid(1, 0, 0), Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1)));
    // Serves as a marker: a geometry node's own realization would carry this flag over to the
    // render item, so an item left without it shows that those steps did not run.
    merged->SetFlags(ItemFlag::IgnoreDCClipping, true);
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));

    // The callback is shared by all geometry nodes, so the previous one is kept and put back for
    // later tests.
    const GeometryNode::RealizeCB previous = GeometryNode::RealizeMethodCB();
    GeometryNode::RealizeMethodCB(&CountRealize);
    gRealized = 0;
    merged->RealizeNode(*dc, *state, nullptr);
    EXPECT_EQ(gRealized, 1);
    EXPECT_EQ(gRealizedNode, merged.Get());
    EXPECT_FALSE(merged->RenderItem()->IgnoreDCClippingPlanes())
        << "the geometry node's own realization steps are not run";
    GeometryNode::RealizeMethodCB(previous);

    // With the earlier callback back in place, CountRealize must not be reached, which shows that
    // the node looks the callback up at each call and does not remember it.
    gRealized = 0;
    merged->RealizeNode(*dc, *state, nullptr);
    EXPECT_EQ(gRealized, 0);
    state->Delete();
}

TEST_F(MergedNodesTest, AnUnmergedNodeKeepsItsMatrixOffTheItem)
{
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    AutoPtr<Devices::IRenderItem> item =
        new Devices::RenderItem(red, Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1));
    AutoPtr<NonConsolidatedNode> single = new NonConsolidatedNode(nullptr);
    single->RenderItem(item.Get());
    AutoPtr<Objects::SharedMatrix> m = new Objects::SharedMatrix(Objects::ADevMatrix::Translation({4, 0, 0}));
    const Objects::SBox3 before = single->WorldBox();
    single->WorldMatrix(m.Get(), true);
    EXPECT_EQ(single->WorldMatrix(), m.Get());
    // The item belongs to the source node too, so a matrix set on it would also move the source.
    EXPECT_EQ(item->WorldMatrix(), nullptr) << "the source's item is never given the matrix";
    EXPECT_NEAR(single->WorldBox().mMin.x, before.mMin.x + 4.0, 1e-6) << "the box follows the node's matrix";

    // Taken while the node still holds the matrix, so clearing it must lower the count by exactly
    // one.
    const int refs = m->RefCount();
    single->WorldMatrix(nullptr, false);
    EXPECT_EQ(single->WorldMatrix(), nullptr);
    EXPECT_EQ(m->RefCount(), refs - 1) << "the previous matrix is released";
}

TEST_F(MergedNodesTest, OccurrenceNodesAddTheGeneratedFlagToTheSourcesFlags)
{
    GeometryNode* node = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), Solid(0, 1, 0));
    // Two flags are set so that the occurrence has something to inherit.
    node->SetFlags(ItemFlag::NoCastShadow | ItemFlag::HasLODs, true);
    // Were the flag already on the source, the comparison below would pass without the occurrence
    // adding anything.
    ASSERT_FALSE(node->Test(ItemFlag::Generated));
    AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
    AutoPtr<Occurrence> path = new Occurrence(nullptr, group.Get());
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->SpatialNode(node);
    state->Path(path.Get());

    const int before = OccurrenceNode::NetObjectCount();
    {
        AutoPtr<OccurrenceNode> occurrence = new OccurrenceNode(*state);
        EXPECT_EQ(occurrence->ItemFlags(), node->ItemFlags() | ItemFlag::Generated);
        EXPECT_EQ(occurrence->RenderNode(), node);
        EXPECT_EQ(occurrence->Path(), path.Get());
        EXPECT_EQ(occurrence->ClassName(), Objects::Intern(u"LODConsolidation.OccurrenceNode"));
        EXPECT_EQ(occurrence->GetInterface(OccurrenceNode::InterfaceID()), occurrence.Get());
        // Compared with the cast pointer because a base class may lie at another address than the
        // object itself.
        EXPECT_EQ(occurrence->GetInterface(Occurrences::AOccurrenceNode::InterfaceID()),
                  static_cast<Occurrences::AOccurrenceNode*>(occurrence.Get()));
        EXPECT_EQ(occurrence->GetInterface(ARenderNode::InterfaceID()),
                  static_cast<ARenderNode*>(occurrence.Get()));
        EXPECT_EQ(OccurrenceNode::NetObjectCount(), before + 1);
        // A copy stands for the same source node and is counted as an object of its own.
        AutoPtr<OccurrenceNode> copy = new OccurrenceNode(*occurrence);
        EXPECT_EQ(copy->RenderNode(), node);
        EXPECT_EQ(OccurrenceNode::NetObjectCount(), before + 2);
    }
    // Both the occurrence and its copy are gone with the scope.
    EXPECT_EQ(OccurrenceNode::NetObjectCount(), before);
    state->SpatialNode(nullptr);
    state->Delete();
}
} // namespace ConsolidationTests
