/*
 * Checks the scene node base class through a small test node: how item flags follow attached data,
 * how the bounding box is realized and widened, and how copies, packets and static callbacks
 * behave. The realizing tests pass a draw context and a traversal state to the node, then read the
 * box and the world matrix back from that state. The box hook and the consolidation callbacks are
 * static and so shared between nodes, which is why the tests that set them also take them out
 * again.
 */
#include "tests/core/SceneFixtures.h"

#include "core/nodes/AttributeCache.h"
#include "core/style/StyleGraph.h"
#include "core/states/TraversalState.h"
#include "platform/devices/recording/RecordingDevice.h"

#include <gtest/gtest.h>

using namespace Fixtures;

namespace
{
// Holds a traversal state for one scope. The state comes from a factory and is given back through
// its own Delete, which the destructor also reaches when an ASSERT leaves the test early.
struct Traversal
{
    Devices::ADrawContext dc;
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    ~Traversal() { state->Delete(); }
};

Objects::SharedMatrix* Shared(const Objects::ADevMatrix& m)
{
    return new Objects::SharedMatrix(m);
}
} // namespace

TEST(ARenderNode, FlagsMarkAndPriority)
{
    Ref<TestNode> node;
    EXPECT_EQ(node->ItemFlags(), 0u);
    // An empty mask tells the queries apart: all of no bits is true, any of no bits is false, and
    // Test sides with the latter.
    EXPECT_TRUE(node->TestAll(0));
    EXPECT_FALSE(node->Test(0));
    EXPECT_FALSE(node->TestAny(0));
    EXPECT_FALSE(node->HasLODs());
    node->HasLODs(true);
    EXPECT_EQ(node->ItemFlags(), ItemFlag::HasLODs);

    // The call works as a mark: a second one fails until EndTraversal clears it, so a node is not
    // entered twice in the same pass.
    EXPECT_TRUE(node->BeginTraversal());
    EXPECT_FALSE(node->BeginTraversal());
    node->EndTraversal();
    EXPECT_TRUE(node->BeginTraversal());

    EXPECT_EQ(node->Priority(), 0);
    // The flag follows the value: 5 sets HasPriority, and writing 0 clears it again, so a node
    // without the flag reads as priority 0.
    node->Priority(5);
    EXPECT_EQ(node->Priority(), 5);
    EXPECT_TRUE(node->Test(ItemFlag::HasPriority));
    node->Priority(0);
    EXPECT_EQ(node->Priority(), 0);
    EXPECT_FALSE(node->Test(ItemFlag::HasPriority));
}

TEST(ARenderNode, ClippingPlanesAreAnAttachmentBehindAFlag)
{
    Ref<TestNode> node;
    EXPECT_EQ(node->ClippingPlanes(), nullptr);
    Objects::XPlane<float> plane;
    Objects::AutoPtr<Objects::XPlaneSet<float>> planes(new Objects::XPlaneSet<float>(1, &plane));
    node->ClippingPlanes(planes.Get());
    EXPECT_TRUE(node->Test(ItemFlag::HasClippingPlanes));
    EXPECT_EQ(node->ClippingPlanes(), static_cast<Objects::APlaneSetBase*>(planes.Get()));
    // Null has to remove the attachment as well as the flag; the lookup by name would find one
    // that was left behind.
    node->ClippingPlanes(nullptr);
    EXPECT_EQ(node->ClippingPlanes(), nullptr);
    EXPECT_FALSE(node->HasAttachment(Objects::Intern(u"Vyx.ClippingPlanes")));
}

TEST(ARenderNode, RealizeWorldBoxStatuses)
{
    Ref<TestNode> empty; // infinite box
    empty->mMatrix = Shared(Objects::ADevMatrix::Translation({1, 2, 3}));
    {
        Traversal t;
        Objects::SBox3 before = t.state->CurrentBox();
        // An infinite box gives status 1 and leaves the current box as it was, unlike the finite
        // boxes further down, which give 0 and become the current box.
        EXPECT_EQ(empty->RealizeWorldBox(t.dc, *t.state), 1);
        EXPECT_EQ(t.state->CurrentBox(), before);
        // The matrix is still handed on.
        EXPECT_EQ(t.state->WorldMatrix(), empty->WorldMatrix());
    }
    // A hook's non-zero status is returned and leaves the state alone.
    ARenderNode::RealizeBoxMethodCB([](Devices::ADrawContext&, TraversalState&, ARenderNode*)
                                    { return static_cast<Devices::EWorldBoxStatus>(3); });
    {
        // The box is finite, so the default path would have placed it and set a matrix. The null
        // world matrix shows that the hook ran in place of that path.
        Traversal t;
        Ref<TestNode> boxed(Box(0, 0, 0, 1, 1, 1));
        EXPECT_EQ(boxed->RealizeWorldBox(t.dc, *t.state), 3);
        EXPECT_EQ(t.state->WorldMatrix(), nullptr);
    }
    // Null brings back the default implementation instead of leaving the hook empty. Without this
    // line the hook would stay in force for later tests.
    ARenderNode::RealizeBoxMethodCB(nullptr);
    EXPECT_EQ(ARenderNode::RealizeBoxMethodCB(), &ARenderNode::RealizeWorldBoxImp);
}

TEST(ARenderNode, ModelSpaceWideningGrowsTheBoxUnderAnyRotation)
{
    Ref<TestNode> node;
    // A quarter turn about z with a negative entry: the widening must not invert the box.
    Objects::ADevMatrix turn;
    turn.M11(0.0f);
    turn.M12(1.0f);
    turn.M21(-1.0f);
    turn.M22(0.0f);
    node->mMatrix = Shared(turn);
    Objects::SBox3 box = Box(0, 0, 0, 1, 1, 1);
    // Each side moves out by half the modifier, 2.0 / 2 = 1, so 0..1 becomes -1..2 on each axis.
    // The turn has unit scale and leaves that amount as it is.
    node->CalcStylizedBoundingBoxMS(box, 2.0);
    EXPECT_EQ(box, Box(-1, -1, -1, 2, 2, 2));
    EXPECT_EQ(box.mRadius, -1.0);
    // Without a matrix the growth is half the modifier on every axis.
    node->mMatrix = nullptr;
    Objects::SBox3 plain = Box(0, 0, 0, 1, 1, 1);
    node->CalcStylizedBoundingBoxMS(plain, 1.0);
    EXPECT_EQ(plain, Box(-0.5, -0.5, -0.5, 1.5, 1.5, 1.5));
}

TEST(ARenderNode, ScreenSpaceWideningIsInPixelsOfTargetZero)
{
    // The using declaration puts the base method into this struct's public part, so that the test
    // can call it.
    struct Widening : TestNode
    {
        using ARenderNode::CalcStylizedBoundingBoxSS;
    };
    Ref<Widening> node;
    Objects::AutoPtr<Devices::RecordingDevice> device(
        new Devices::RecordingDevice(u"RecordingDevice", false, 200, 100));
    Devices::ADrawContext dc(device.Get());
    // Clip space equals world space here: identity view and projection.
    Objects::SBox3 box = Box(0, 0, 0.5, 0.5, 0.5, 0.5);
    // Clip space is 2 wide, so on a target of 200 by 100 one pixel is 2 / 200 = 0.01 in x and 2 /
    // 100 = 0.02 in y. Half the modifier of 2 is one pixel a side: x goes from 0..0.5 to
    // -0.01..0.51 and y to -0.02..0.52. Depth is not measured in pixels and stays at 0.5.
    node->CalcStylizedBoundingBoxSS(dc, box, 2.0);
    EXPECT_DOUBLE_EQ(box.mMin.x, -0.01);
    EXPECT_DOUBLE_EQ(box.mMax.x, 0.51);
    EXPECT_DOUBLE_EQ(box.mMin.y, -0.02);
    EXPECT_DOUBLE_EQ(box.mMax.y, 0.52);
    EXPECT_EQ(box.mMin.z, 0.5);
    // Without a device nothing changes.
    Devices::ADrawContext bare;
    Objects::SBox3 same = Box(0, 0, 0, 1, 1, 1);
    node->CalcStylizedBoundingBoxSS(bare, same, 2.0);
    EXPECT_EQ(same, Box(0, 0, 0, 1, 1, 1));
}

// A style graph that widens lines widens the box a node realizes: a
// model-space one before the box is placed by the parent's matrix, a
// screen-space one after, by its pixels; neither without a modifier or a
// space.
TEST(ARenderNode, RealizeWorldBoxWidensTheBoxOfAStyledNode)
{
    struct Widening : TestNode
    {
        using TestNode::TestNode;
        using ARenderNode::CalcStylizedBoundingBoxSS;
    };
    Objects::AutoPtr<Devices::RecordingDevice> device(
        new Devices::RecordingDevice(u"RecordingDevice", false, 200, 100));
    const Objects::ADevMatrix twice = Objects::ADevMatrix::Scaling(2, 2, 2);
    Ref<Widening> probe;
    Devices::ADrawContext probeDc(device.Get());
    // The expected screen-space box comes from the widening itself, applied to the box after
    // scaling, 0..2, because this test is about when the widening runs and not how much it adds.
    // The ASSERT below rules out a widening that does nothing, with which that case would prove
    // nothing.
    Objects::SBox3 screenWidened = Box(0, 0, 0, 2, 2, 2);
    probe->CalcStylizedBoundingBoxSS(probeDc, screenWidened, 2.0);
    ASSERT_NE(screenWidened, Box(0, 0, 0, 2, 2, 2));
    // In the model-space case a modifier of 1 widens 0..1 to -0.5..1.5, and the scale by 2 then
    // gives -1..3. Adding the same 0.5 after the scaling would give -0.5..2.5, so the expected box
    // pins the order of the two steps.
    struct Case
    {
        const char* what;
        bool styled;
        StyleGraph::ResultType space;
        double modifier;
        Objects::SBox3 expected;
    } cases[] = {
        {"no style graph", false, StyleGraph::eResultModelSpace, 1.0, Box(0, 0, 0, 2, 2, 2)},
        {"model space: widened, then placed", true, StyleGraph::eResultModelSpace, 1.0, Box(-1, -1, -1, 3, 3, 3)},
        {"screen space: placed, then widened", true, StyleGraph::eResultScreenSpace, 2.0, screenWidened},
        {"no modifier", true, StyleGraph::eResultModelSpace, 0.0, Box(0, 0, 0, 2, 2, 2)},
        {"no space", true, StyleGraph::eResultNotSet, 1.0, Box(0, 0, 0, 2, 2, 2)},
    };
    for (const Case& c : cases)
    {
        Ref<Widening> node(Box(0, 0, 0, 1, 1, 1));
        // The graph is filled in for the unstyled case too and merely not attached, so the first
        // two cases differ in nothing but the node having a style.
        Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
        graph->ResultSpace(c.space);
        graph->BoundsModifier(c.modifier);
        if (c.styled)
            node->Style(graph.Get());
        Traversal t;
        Devices::ADrawContext dc(device.Get());
        // Plays the part of the parent's matrix; the node has none of its own. The temporary
        // pointer is gone after this statement, so the state has to keep its own reference for the
        // call below.
        t.state->WorldMatrix(Objects::AutoPtr<Objects::SharedMatrix>(Shared(twice)).Get());
        EXPECT_EQ(node->RealizeWorldBox(dc, *t.state), 0) << c.what;
        EXPECT_EQ(t.state->CurrentBox(), c.expected) << c.what;
    }
}

TEST(ARenderNode, OriginHelpers)
{
    Ref<TestNode> node;
    Objects::AutoPtr<Objects::SharedMatrix> m(Shared(Objects::ADevMatrix::Translation({1, 0, 0})));
    // A zero offset hands back the very matrix passed in, so a caller can't take the result for a
    // fresh one that is free to change. A real offset gives another matrix, here with x at 1 + 2 =
    // 3.
    EXPECT_EQ(node->OffsetWorldMatrix(m.Get(), {0, 0, 0}), m.Get());
    Objects::AutoPtr<Objects::SharedMatrix> moved(node->OffsetWorldMatrix(m.Get(), {2, 0, 0}));
    EXPECT_EQ(moved->M41(), 3.0f);
    EXPECT_TRUE(node->WorldMatrixWithoutOrigin().IsIdentity());
    // With neither an origin nor a world matrix the result is an identity matrix and not null.
    Objects::AutoPtr<Objects::SharedMatrix> none(
        node->CombineOriginAndWorld(static_cast<Objects::SharedMatrix*>(nullptr)));
    EXPECT_TRUE(none->IsIdentity());
}

TEST(ARenderNode, CopyingMovesTheCache)
{
    Ref<TestNode> source;
    AttributeCache* cache = AttributeCache::New();
    source->Attributes(cache);
    // Copying changes the original: the cache moves to the copy and the source is left with none.
    // It has one owner at a time, so clearing it on the copy destroys it and the live count drops
    // by one.
    Ref<TestNode> copy(*source.get());
    EXPECT_EQ(source->Attributes(), nullptr);
    EXPECT_EQ(copy->Attributes(), cache);
    int live = AttributeCache::CurObjectCount();
    copy->Attributes(nullptr);
    EXPECT_EQ(AttributeCache::CurObjectCount(), live - 1);
}

TEST(ARenderNode, ConsolidationCallbacksAreASet)
{
    // Callbacks registered earlier would upset the counts below.
    ARenderNode::ClearAttachmentConsolidationCallback();
    auto fn = [](Devices::AVirtualDevice&, Devices::IRenderGeom&, Devices::ListOfRenderables&) {};
    auto other = [](Devices::AVirtualDevice&, Devices::IRenderGeom&, Devices::ListOfRenderables&) {};
    ARenderNode::AddAttachmentConsolidationCallback(fn);
    // The repeated add and the null one are both dropped, so the count stays 1 and a single
    // removal of fn empties the set. Removing a function that was not added leaves the set alone.
    ARenderNode::AddAttachmentConsolidationCallback(fn);
    ARenderNode::AddAttachmentConsolidationCallback(nullptr);
    EXPECT_EQ(ARenderNode::AttachmentConsolidationCallbackSet().Count(), 1);
    ARenderNode::RemoveAttachmentConsolidationCallback(other);
    EXPECT_EQ(ARenderNode::AttachmentConsolidationCallbackSet().Count(), 1);
    ARenderNode::RemoveAttachmentConsolidationCallback(fn);
    EXPECT_EQ(ARenderNode::AttachmentConsolidationCallbackSet().Count(), 0);
}

TEST(ARenderNode, LocalSchemesFollowTheirFlags)
{
    Ref<TestNode> node;
    EXPECT_EQ(node->LocalGraphicScheme(), nullptr);
    EXPECT_EQ(node->LocalShaderStageSet(), nullptr);
    Objects::AutoPtr<Devices::GraphicScheme> scheme(new Devices::GraphicScheme());
    Objects::AutoPtr<Devices::ShaderStageSet> stages(new Devices::ShaderStageSet());
    node->LocalShaderStageSet(stages.Get());
    EXPECT_TRUE(node->Test(ItemFlag::HasShaderStageSet));
    EXPECT_EQ(node->LocalShaderStageSet(), stages.Get());

    // Through a packet, merged with a later one that names another scheme.
    Objects::AutoPtr<Devices::GraphicScheme> later(new Devices::GraphicScheme());
    Objects::AutoPtr<ChangePacket> a(new ChangePacket(node));
    Objects::AutoPtr<ChangePacket> b(new ChangePacket(node));
    a->ChangeType(ChangeFlag::NewGraphicScheme);
    a->NewLocalGraphicScheme(scheme.Get());
    b->ChangeType(ChangeFlag::NewGraphicScheme);
    b->NewLocalGraphicScheme(later.Get());
    // The merge has to come before the update: a takes over the scheme of b, so the node receives
    // the later one and the first is not set on it.
    a->MergeChanges(*b);
    a->UpdateNode();
    EXPECT_TRUE(node->Test(ItemFlag::HasGraphicScheme));
    EXPECT_EQ(node->LocalGraphicScheme(), later.Get());
    node->LocalGraphicScheme(nullptr);
    EXPECT_FALSE(node->Test(ItemFlag::HasGraphicScheme));
    EXPECT_FALSE(node->HasAttachment(Devices::GraphicScheme::InterfaceID()));
}
