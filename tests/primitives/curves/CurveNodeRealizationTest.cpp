/*
 * Checks how curve nodes turn their models into cached render items. A test usually builds a node
 * around a curve, visits it through a rig at some level, then inspects the cached item, its mesh
 * and buffers, and the node's realized flags. Changes arrive through packets, which hold new
 * values plus change bits and take effect on UpdateNode, mostly to be seen at the next visit.
 * Sharing of buffers, threads, hooks, clipping of unbounded lines, failed fills and data that are
 * not finite are covered as well. Hooks and counters are static, so the tests that use them have
 * to clear or reset them.
 */
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "core/nodes/ItemFlags.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "primitives/curves/BSplineCurveNode.h"
#include "primitives/curves/BezierCurveNode.h"
#include "primitives/curves/CircleArcNode.h"
#include "primitives/curves/CircleNode.h"
#include "primitives/curves/CurveChangePacket.h"
#include "primitives/curves/CurveNode.h"
#include "primitives/curves/EllipseArcNode.h"
#include "primitives/curves/EllipseNode.h"
#include "primitives/curves/LineSegmentNode.h"
#include "primitives/curves/NurbsCurveNode.h"
#include "primitives/curves/PolylineNode.h"
#include "primitives/curves/RayNode.h"
#include "primitives/curves/XLineNode.h"
#include "symbolization/engine/StylizationEngine.h"
#include "tests/core/style/StyleTestSupport.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace CurveTests
{
namespace
{
// One node of every class, in one precision, built around the origin.
template <class T> std::vector<std::pair<std::string, APrimitiveNode*>> EveryNode()
{
    using namespace Objects;
    // The pairs hold plain pointers, with a name that the checks print when they fail.
    std::vector<std::pair<std::string, APrimitiveNode*>> nodes;
    auto add = [&](const char* what, APrimitiveNode* n) { nodes.emplace_back(what, n); };
    add("ray", new RayNode<T>(new Ray<T>({0, 0, 0}, {1, 0, 0})));
    add("infinite line", new XLineNode<T>(new XLine<T>({0, 1, 0}, {1, 0, 0})));
    add("segment", new LineSegmentNode<T>(new LineSegment<T>({-1, 0, 0}, {1, 1, 0})));
    add("circle", new CircleNode<T>(new Circle<T>({0, 0, 0}, 1, {0, 0, 1})));
    add("arc", new CircleArcNode<T>(new CircleArc<T>({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, T(2))));
    add("ellipse", new EllipseNode<T>(new Ellipse<T>({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1)));
    add("elliptical arc",
        new EllipseArcNode<T>(new EllipseArc<T>({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1, 0, 2)));
    add("polyline",
        new PolylineNode<T>(new Polyline<T>(Points<T>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), false)));
    // The NURBS and the B-spline use the same five control points; the NURBS adds one weight for
    // each, alternating 1 and 2.
    auto control = Points<T>({{-2, 0, 0}, {-1, 1, 0}, {0, -1, 0}, {1, 1, 0}, {2, 0, 0}});
    add("NURBS", new NurbsCurveNode<T>(new NurbsCurve<T>(3, control, {1, 2, 1, 2, 1})));
    add("B-spline", new BSplineCurveNode<T>(new BSplineCurve<T>(3, control)));
    add("Bezier", new BezierCurveNode<T>(new BezierCurve<T>(Points<T>({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}))));
    // The list mixes a closed and an open curve, yet its node must still end up with a single
    // item.
    auto* list = new ListOfCurves<T>();
    list->Add(new Circle<T>({0, 0, 0}, 1, {0, 0, 1}));
    list->Add(new LineSegment<T>({0, 0, 0}, {2, 0, 0}));
    add("curve list", new CurveNode<T>(list));
    // Each node leaves here with a reference added for the caller, who has to give it back with
    // ReleaseRef once done.
    for (auto& n : nodes)
        n.second->AddRef();
    return nodes;
}

// Visits each node class at level 7 and checks that the item handed to the renderer is the very
// one the node caches, with the node's style, clipping planes and effect on it.
template <class T> void EveryNodeHoldsAnItemPerLevel()
{
    CurveRig rig;
    Objects::AutoPtr<Objects::XPlaneSet<float>> planes(new Objects::XPlaneSet<float>());
    for (auto& [what, node] : EveryNode<T>())
    {
        // This 7 is a style ID and has nothing to do with the level 7 of the visit below.
        node->StyleID(7);
        node->ClippingPlanes(planes.Get());
        Devices::ListOfRenderables& items = rig.Visit(node, 7);
        const bool lines = node->Test(ItemFlag::RayOrLine);
        // A node without levels files its item under 15 whatever level was asked for, so looking
        // under 7 would find nothing there.
        const int lod = node->HasLODs() ? 7 : 15;
        std::vector<Devices::IRenderItem*> cached = CachedItems(node, lod);
        ASSERT_EQ(cached.size(), 1u) << what << " at level " << lod;
        ASSERT_EQ(items.Count(), 1) << what;
        // Comparing pointers shows that the visit handed out the cached item and not a copy of it.
        EXPECT_EQ(items[0], cached[0]) << what;
        Devices::IRenderItem* item = cached[0];
        ASSERT_NE(item->EffectInst(), nullptr) << what;
        EXPECT_EQ(item->EffectInst()->Effect()->Name(), APrimitiveNode::StockSolidName()) << what;
        EXPECT_EQ(item->ClippingPlanes(), planes.Get()) << what;
        // Rays and infinite lines are left out of these two checks; their items are clipped to the
        // view and are tested separately below.
        if (!lines)
        {
            EXPECT_EQ(item->StyleID(), 7) << what;
            EXPECT_EQ(item->WorldMatrix(), Objects::SharedMatrix::Identity())
                << what << ": an identity model matrix is the shared identity";
        }
        EXPECT_TRUE(node->TestAll(ItemFlag::FullyRealized)) << what;
        ASSERT_NE(MeshOf(item), nullptr) << what;
        EXPECT_GT(MeshOf(item)->VertexCount(), 1) << what;
        // Gives back the reference that EveryNode added.
        node->ReleaseRef();
    }
}
} // namespace

TEST(CurveNodeRealization, EveryNodeClassHoldsAnItemPerLevelInBothPrecisions)
{
    // The nodes are templates on the number type, so float and double run through separate
    // instantiations.
    EveryNodeHoldsAnItemPerLevel<float>();
    EveryNodeHoldsAnItemPerLevel<double>();
}

// Two circles that differ in centre, radius, normal and precision still use one vertex buffer.
// What is sampled is a unit circle, and each item's world matrix gives it its place and size.
TEST(CurveNodeRealization, EqualSharablePrimitivesShareOneSampledBufferUnderTheirKey)
{
    CurveRig rig;
    Objects::AutoPtr<CircleNode<float>> a(
        new CircleNode<float>(new Objects::Circle<float>({5, 0, 0}, 2, {0, 1, 0})));
    Objects::AutoPtr<CircleNode<double>> b(
        new CircleNode<double>(new Objects::Circle<double>({0, 3, 0}, 0.5, {0, 0, 1})));
    // Visited without a level, the nodes file their items under level 15, which is where the
    // lookups below search.
    rig.Visit(a.Get());
    rig.Visit(b.Get());
    Devices::BufferCache& cache = rig.device->Caches().Buffers();
    // The key is made of the curve kind and its sampling, with neither centre nor radius in it;
    // that is why both circles find the same entry.
    Objects::ARefCounted* held = cache.Acquire(Objects::Intern(u"Circle.32.0.0.VB"));
    ASSERT_NE(held, nullptr) << "a non-fillable circle sampled 32 times, right-handed";
    // The cache hands out the general counted type, so the buffer set has to be asked for by its
    // interface ID before the cast.
    auto* set =
        static_cast<Devices::VertexBufferSet*>(held->GetInterface(Devices::VertexBufferSet::InterfaceID()));
    ASSERT_NE(set, nullptr);
    Devices::SimpleMesh* ma = MeshOf(CachedItems(a.Get(), 15)[0]);
    Devices::SimpleMesh* mb = MeshOf(CachedItems(b.Get(), 15)[0]);
    EXPECT_EQ(ma->VertexBuffer(), mb->VertexBuffer()) << "one sampling for both";
    // The set can hold several channels; the mesh must use the buffer of the standard one.
    EXPECT_EQ(ma->VertexBuffer(), set->SafeBuffer(set->IndexOf(Devices::VertexBufferSet::StandardChannel())));
    EXPECT_EQ(ma->VertexCount(), 32);
    EXPECT_NE(CachedItems(a.Get(), 15)[0]->WorldMatrix(), Objects::SharedMatrix::Identity())
        << "the model matrix places the unit twin";

    // Filled circles share an index buffer too, under another key.
    Objects::AutoPtr<CircleNode<float>> fa(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1})));
    Objects::AutoPtr<CircleNode<float>> fb(
        new CircleNode<float>(new Objects::Circle<float>({1, 0, 0}, 3, {0, 0, 1})));
    // Fillable is set on the models before the first visit, because the flag decides both the
    // cache key and whether an index buffer is made.
    static_cast<Objects::Curve<float>*>(fa->Model())->Fillable(true);
    static_cast<Objects::Curve<float>*>(fb->Model())->Fillable(true);
    rig.Visit(fa.Get());
    rig.Visit(fb.Get());
    // The last digit of the key follows the fill flag: 0 for the outlines above, 1 here. Filled
    // and unfilled circles therefore have separate entries even at the same 32 samples.
    EXPECT_NE(cache.Acquire(Objects::Intern(u"Circle.32.0.1.VB")), nullptr);
    ASSERT_NE(cache.Acquire(Objects::Intern(u"Circle.32.0.1.IB")), nullptr);
    Devices::SimpleMesh* fm = MeshOf(CachedItems(fa.Get(), 15)[0]);
    EXPECT_EQ(fm->IndexBuffer(), MeshOf(CachedItems(fb.Get(), 15)[0])->IndexBuffer());
    EXPECT_EQ(fm->PrimitiveType(), Objects::EPRIMITIVE_TRIANGLELIST);
    // 32 samples repeat the first: 31 corners, 29 triangles.
    EXPECT_EQ(fm->IndexBuffer()->ElementCount(), (31 - 2) * 3);

    // A node with a style graph samples privately.
    Objects::AutoPtr<CircleNode<float>> styled(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1})));
    // Setting the flag is enough here; the node takes the private path without a style graph being
    // attached.
    styled->SetFlags(ItemFlag::HasStyle, true);
    rig.Visit(styled.Get());
    Devices::SimpleMesh* sm = MeshOf(CachedItems(styled.Get(), 15)[0]);
    EXPECT_NE(sm->VertexBuffer(), ma->VertexBuffer());
    // Buffers in the cache are found by name; a private one carries none.
    EXPECT_EQ(sm->VertexBuffer()->Name(), nullptr);
}

// Starts eight realizations at nearly the same moment on circles that need the same cache entry.
// All of them must end up with one buffer object, whichever thread gets there first.
TEST(CurveNodeRealization, ConcurrentRealizationsSampleASharedKeyOnce)
{
    CurveRig rig;
    constexpr int kThreads = 8;
    std::vector<Objects::AutoPtr<CircleNode<float>>> nodes;
    for (int i = 0; i < kThreads; ++i)
    {
        // Centres run from 0 to 7 and radii from 1 to 8, but the sampling count is 40 for all, so
        // the eight keys are equal.
        auto* circle = new Objects::Circle<float>({float(i), 0, 0}, float(i + 1), {0, 0, 1});
        circle->SamplingCount(40);
        nodes.emplace_back(new CircleNode<float>(circle));
    }
    // Counts the threads that have finished their setup and serves as the starting gate.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Each thread works on its own copy of the draw context and its own traversal
                // state; only the device and its caches are meant to be contended.
                ADrawContext dc(*rig.dc);
                TraversalState* ts = TraversalState::NewTraversalState(
                    static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
                // The level must match the 15 used in the lookups after the join.
                ts->GeomLOD(15);
                ready.fetch_add(1);
                // Nobody goes on until all eight have arrived. Without this wait an early thread
                // could finish before the next one starts, and the calls would not overlap.
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                nodes[size_t(i)]->RealizeNode(dc, *ts, nullptr);
                ts->Delete();
            });
    // The caches are read only after the join, so no realization is still running when the buffers
    // are compared.
    for (auto& t : threads)
        t.join();
    // Any thread's buffer would do as the reference. A second sampling that was kept would show up
    // as a different pointer.
    Devices::AVertexBuffer* first = MeshOf(CachedItems(nodes[0].Get(), 15)[0])->VertexBuffer();
    for (auto& n : nodes)
        EXPECT_EQ(MeshOf(CachedItems(n.Get(), 15)[0])->VertexBuffer(), first);
}

// Follows one node through its cache life: two levels are filled, a repeated visit reuses its
// item, a new effect updates the item, and a new model empties both levels.
TEST(CurveNodeRealization, LevelsAndReuseAndNewModelsDropEveryLevel)
{
    CurveRig rig;
    auto* circle = new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1});
    circle->SamplingCount(64);
    Objects::AutoPtr<CircleNode<float>> node(new CircleNode<float>(circle));
    // Before realization the count is an estimate, the sampling count scaled by level over 15 and
    // cut down: 64 * 7 / 15 is 29.87, which gives 29, and level 0 gives 0.
    EXPECT_EQ(node->VertexCountOfLOD(15), 64);
    EXPECT_EQ(node->VertexCountOfLOD(7), 29);
    EXPECT_EQ(node->VertexCountOfLOD(0), 0);
    // Both levels are filled now, so that the model change further down has two entries to drop.
    rig.Visit(node.Get(), 7);
    rig.Visit(node.Get(), 15);
    ASSERT_EQ(CachedItems(node.Get(), 7).size(), 1u);
    EXPECT_EQ(node->VertexCountOfLOD(7), 29) << "the realized count";
    Devices::IRenderItem* before = CachedItems(node.Get(), 15)[0];
    // Nothing changed since the last visit, so the same item has to come back.
    rig.Visit(node.Get(), 15);
    EXPECT_EQ(CachedItems(node.Get(), 15)[0], before) << "reused";

    // A new effect through a packet reaches the cached item at the next visit.
    Devices::ARenderEffect* basic = rig.device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> effect(basic->NewInstance());
    Objects::AutoPtr<IChangePacket> packet(node->NewChangePacket());
    auto* curvePacket = static_cast<CurveChangePacket<float>*>(packet.Get());
    // The packet only carries the effect; the change bit set next tells UpdateNode that there is
    // one to apply.
    curvePacket->NewEffect(effect.Get());
    curvePacket->ChangeType(CurveChange::NewEffect);
    packet->UpdateNode();
    // UpdateNode clears the realized flag and does not rebuild at once. The visit below does the
    // work on the thread that has a draw context.
    EXPECT_FALSE(node->Test(ItemFlag::EffectRealized));
    rig.Visit(node.Get(), 15);
    EXPECT_EQ(CachedItems(node.Get(), 15)[0]->EffectInst(), effect.Get());

    // A new model drops the items of every level at the next realization.
    Objects::AutoPtr<IChangePacket> remodel(node->NewChangePacket());
    static_cast<CurveChangePacket<float>*>(remodel.Get())
        ->NewMathModel(new Objects::Circle<float>({0, 0, 0}, 2, {0, 0, 1}));
    remodel->ChangeType(CurveChange::NewModel);
    remodel->UpdateNode();
    EXPECT_EQ(remodel->ChangeType() & CurveChange::NewModel, 0u) << "the model bit is used up";
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    // Only level 15 is visited after the change. Level 7 being empty therefore shows that the old
    // items went at all levels, not just at the one realized again.
    rig.Visit(node.Get(), 15);
    EXPECT_TRUE(CachedItems(node.Get(), 7).empty());
    EXPECT_EQ(CachedItems(node.Get(), 15).size(), 1u);
}

// Stylized lines were made for the old placement: a curve with a style graph
// drops them when its matrix is set and when a packet brings a new matrix;
// its own items stay.
TEST(CurveNodeRealization, ANewWorldMatrixDropsTheStylizedDataOfAStyledCurve)
{
    // The setter and the packet are separate ways to the same matrix, so each has to drop the
    // stylized data by itself.
    for (bool throughPacket : {false, true})
    {
        // A fresh node for each pass keeps the drop in the first pass from hiding a missing one in
        // the second.
        Objects::AutoPtr<CircleNode<float>> node(
            new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1})));
        // Gives the node stylized data and items of its own without a device or a visit.
        Testing::StyledNodeData data(*node, true);
        ASSERT_EQ(data.Stylized(), 1);
        const Objects::ADevMatrix moved = Objects::ADevMatrix::Translation({3.0f, 0.0f, 0.0f});
        if (throughPacket)
        {
            Objects::AutoPtr<IChangePacket> packet(node->NewChangePacket());
            auto* curvePacket = static_cast<CurveChangePacket<float>*>(packet.Get());
            curvePacket->NewMatrix(new Objects::SharedMatrix(moved));
            curvePacket->ChangeType(ChangeFlag::NewMatrix);
            packet->UpdateNode();
        }
        else
            node->WorldMatrix(new Objects::SharedMatrix(moved), false);
        // Stylized goes from 1 to -1 when its data are dropped, while Base stays at 1 for the
        // node's own items.
        EXPECT_EQ(data.Stylized(), -1) << (throughPacket ? "packet" : "setter");
        EXPECT_EQ(data.Base(), 1) << (throughPacket ? "packet" : "setter");
    }
}

// Merging joins the change bits of both packets, but takes over a value only if the later packet's
// bits announce it.
TEST(CurveNodeRealization, MergedPacketsKeepTheLatestOfEachValue)
{
    Objects::AutoPtr<CircleNode<float>> node(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1})));
    Objects::AutoPtr<IChangePacket> first(node->NewChangePacket());
    Objects::AutoPtr<IChangePacket> later(node->NewChangePacket());
    // The test holds its own reference, so the pointer stays valid for the comparison after the
    // merge.
    Objects::AutoPtr<Objects::Circle<float>> model(new Objects::Circle<float>({0, 0, 0}, 4, {0, 0, 1}));
    static_cast<CurveChangePacket<float>*>(first.Get())->NewMathModel(model.Get());
    first->ChangeType(CurveChange::NewModel);
    // Only the bit is set and no model is given. If the merge copied blindly, the empty model of
    // this packet would wipe out the one in the first.
    later->ChangeType(CurveChange::NewEffect);
    first->MergeChanges(*later);
    EXPECT_EQ(static_cast<CurveChangePacket<float>*>(first.Get())->NewMathModel(), model.Get())
        << "an effect-only packet keeps the model";
    // Both bits have to survive, or UpdateNode would pass over one of the two changes.
    EXPECT_EQ(first->ChangeType() & (CurveChange::NewModel | CurveChange::NewEffect),
              CurveChange::NewModel | CurveChange::NewEffect);
}

// A node may lack a model from the start or lose it later. Visits, boxes and counts must then
// answer with nothing instead of reading through a null model.
TEST(CurveNodeRealization, NodesWithoutModelsRealizeNothingAndHaveEmptyBoxes)
{
    CurveRig rig;
    Objects::AutoPtr<CurveNode<float>> list(new CurveNode<float>(nullptr));
    Objects::AutoPtr<RayNode<double>> ray(new RayNode<double>());
    Objects::AutoPtr<CircleArcNode<float>> arc(new CircleArcNode<float>());
    Objects::AutoPtr<CircleNode<float>> emptied(
        new CircleNode<float>(new Objects::Circle<float>({1, 2, 3}, 1, {0, 0, 1})));
    Objects::AutoPtr<IChangePacket> packet(emptied->NewChangePacket());
    packet->ChangeType(CurveChange::NewModel); // and no model
    packet->UpdateNode();
    EXPECT_EQ(emptied->Model(), nullptr);
    EXPECT_FALSE(list->HasLODs());
    // AddCurve ignores the curve because there is no list to add it to; the AutoPtr makes sure
    // that the curve is still released.
    Objects::AutoPtr<Objects::Circle<float>> extra(new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1}));
    list->AddCurve(extra.Get()); // ignored
    EXPECT_EQ(list->Model(), nullptr);
    // These three lost or never had a model in different ways: null passed in, default
    // construction, and a packet that brought none.
    for (APrimitiveNode* node : std::initializer_list<APrimitiveNode*>{list.Get(), arc.Get(), emptied.Get()})
    {
        EXPECT_TRUE(node->WorldBox().IsEmpty());
        EXPECT_EQ(rig.Visit(node).Count(), 0);
        EXPECT_EQ(node->VertexCountOfLOD(15), 0);
    }
    EXPECT_EQ(rig.Visit(ray.Get()).Count(), 0);
    EXPECT_EQ(ray->VertexCountOfLOD(3), 0);
}

// Installs the three realization hooks and visits one node twice, first with a veto and then
// without. A veto must stop the build before any buffer, item or flag changes, so that the next
// visit tries again.
TEST(CurveNodeRealization, HooksSkipOrFollowTheRealization)
{
    CurveRig rig;
    // The hooks are lambdas without captures, so they can reach these counters only because they
    // are static.
    static int pre = 0, post = 0, buffers = 0;
    static EPrimitiveNodeState answer = ePrimitiveNodeSkip;
    pre = post = buffers = 0;
    // The answer of this hook decides whether the node goes on: Skip ends the realization here,
    // Realize lets it continue.
    APrimitiveNode::PreRealizeNodeCB(
        [](ADrawContext&, TraversalState&, Objects::IWorldIterator**, APrimitiveNode*,
           Objects::APrimitiveContext*)
        {
            ++pre;
            return answer;
        });
    APrimitiveNode::PostRealizeNodeCB(
        [](ADrawContext&, TraversalState&, Objects::IWorldIterator**, APrimitiveNode*,
           Objects::APrimitiveContext*)
        {
            ++post;
            return ePrimitiveNodeRealize;
        });
    // This hook gets the buffers and the primitive type by reference, before they are made into a
    // mesh; the test only counts the calls.
    APrimitiveNode::PostRealizePrimitiveBuffer(
        [](ADrawContext&, TraversalState&, APrimitiveNode*, Objects::AutoPtr<Devices::AVertexBuffer>&,
           Objects::AutoPtr<Devices::AIndexBuffer>&, Objects::EPrimitiveType&, Objects::APrimitiveContext*)
        { ++buffers; });
    Objects::AutoPtr<PolylineNode<float>> node(
        new PolylineNode<float>(new Objects::Polyline<float>(Points<float>({{0, 0, 0}, {1, 0, 0}}), false)));
    rig.Visit(node.Get());
    EXPECT_EQ(pre, 1);
    // The closing hook belongs to a completed realization, so a vetoed one does not reach it.
    EXPECT_EQ(post, 0);
    EXPECT_TRUE(CachedItems(node.Get(), 15).empty());
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized)) << "a vetoed realization changes no flag";
    // Only the answer changes; the node is still unrealized, which is why a plain second visit is
    // enough to build it.
    answer = ePrimitiveNodeRealize;
    rig.Visit(node.Get());
    EXPECT_EQ(post, 1);
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(CachedItems(node.Get(), 15).size(), 1u);
    // The hooks belong to the class and not to a node. If they stayed set, they would run for the
    // nodes of later tests too.
    APrimitiveNode::PreRealizeNodeCB(nullptr);
    APrimitiveNode::PostRealizeNodeCB(nullptr);
    APrimitiveNode::PostRealizePrimitiveBuffer(nullptr);
}

// Rays and infinite lines are cut to the view when they are realized, so the mesh is a short piece
// that depends on the camera. One that misses the view must lose the piece it drew before.
TEST(CurveNodeRealization, RaysAndLinesAreClippedToTheViewAtEveryRealization)
{
    CurveRig rig;
    // The counters are shared by the whole process, so the exact totals below hold only after a
    // reset.
    StylizationEngine::ResetCounters();
    Objects::AutoPtr<RayNode<float>> ray(new RayNode<float>(new Objects::Ray<float>({0, 0, 0}, {1, 0, 0})));
    EXPECT_TRUE(ray->TestAll(ItemFlag::RayOrLine | ItemFlag::NoCulling | ItemFlag::Unbounded));
    // Although the ray is flagged as unbounded, its box ends at a finite value.
    EXPECT_EQ(ray->WorldBox().mMax.x, 6981463572480.0);
    // Two end points are not scaled by the level: 2 * 9 / 15 would come down to 1, which could not
    // make a line.
    EXPECT_EQ(ray->VertexCountOfLOD(9), 2);
    rig.Visit(ray.Get());
    std::vector<Devices::IRenderItem*> items = CachedItems(ray.Get(), 15);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0]->IgnoreParentTransform());
    Devices::SimpleMesh* mesh = MeshOf(items[0]);
    ASSERT_EQ(mesh->VertexCount(), 2);
    EXPECT_EQ(mesh->PrimitiveType(), Objects::EPRIMITIVE_LINESTRIP);
    const Objects::Box3& box = mesh->ModelBox();
    // The ray starts inside the view, so its origin is kept as one end and only the other end is
    // cut.
    EXPECT_FLOAT_EQ(box.mMin.x, 0.0f) << "drawn from its origin";
    EXPECT_GT(box.mMax.x, 5.0f) << "to where it leaves the view";
    EXPECT_EQ(StylizationEngine::MeshCounter(), 1u);
    EXPECT_EQ(StylizationEngine::VertexCounter(), 2u);

    // An infinite line across the view, drawn between its two exits.
    Objects::AutoPtr<XLineNode<double>> line(
        new XLineNode<double>(new Objects::XLine<double>({0, 0, 0}, {1, 0, 0})));
    rig.Visit(line.Get());
    const Objects::Box3& lineBox = MeshOf(CachedItems(line.Get(), 15)[0])->ModelBox();
    EXPECT_LT(lineBox.mMin.x, -5.0f);
    EXPECT_GT(lineBox.mMax.x, 5.0f);

    // Beyond the far plane and pointed away from the view, the ray draws
    // nothing, and not its last piece either.
    Objects::AutoPtr<IChangePacket> packet(ray->NewChangePacket());
    // The new model only reaches the node; the piece from the first visit goes when the ray is
    // realized again.
    static_cast<CurveChangePacket<float>*>(packet.Get())
        ->NewMathModel(new Objects::Ray<float>({0, 0, 60}, {0, 0, 1}));
    packet->ChangeType(CurveChange::NewModel);
    packet->UpdateNode();
    rig.Visit(ray.Get());
    EXPECT_TRUE(CachedItems(ray.Get(), 15).empty());
    // The first visit of the ray and the line's visit make two. The visit that drew nothing must
    // not add a third.
    EXPECT_EQ(StylizationEngine::MeshCounter(), 2u);
}

// The estimate depends on the kind of curve: points for a polyline, scaled samples for a NURBS
// curve, and nothing for a list that has not been realized.
TEST(CurveNodeRealization, VertexEstimatesFollowEachKind)
{
    Objects::AutoPtr<PolylineNode<float>> polyline(new PolylineNode<float>(new Objects::Polyline<float>(
        Points<float>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}), false)));
    // A polyline has no levels and keeps its five points at level 3, where scaling would leave 5 *
    // 3 / 15 = 1.
    EXPECT_EQ(polyline->VertexCountOfLOD(3), 5);
    EXPECT_FALSE(polyline->HasLODs());
    auto* nurbs =
        new Objects::NurbsCurve<double>(3, Points<double>({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}), {});
    // With 10 samples, level 15 gives all 10 and level 1 gives 10 / 15 = 0.67, which becomes 0.
    nurbs->SamplingCount(10);
    Objects::AutoPtr<NurbsCurveNode<double>> n(new NurbsCurveNode<double>(nurbs));
    EXPECT_EQ(n->VertexCountOfLOD(15), 10);
    EXPECT_EQ(n->VertexCountOfLOD(1), 0) << "truncated toward zero";
    EXPECT_TRUE(n->HasLODs());
    auto* list = new Objects::ListOfCurves<float>();
    list->Add(new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1}));
    Objects::AutoPtr<CurveNode<float>> curves(new CurveNode<float>(list));
    // The circle in the list does not count towards an estimate; the node answers 0 as long as
    // nothing is sampled.
    EXPECT_EQ(curves->VertexCountOfLOD(15), 0);
}

// Adding a curve must leave the curves already there in place, clear the box and the geometry, and
// build a new item at the next visit. The node carries on with another list and does not alter the
// one it was given.
TEST(CurveNodeRealization, AddCurveKeepsPlacedCurvesAndRealizesAgain)
{
    CurveRig rig;
    // The test keeps its own reference, because it reads the list again after the node has moved
    // on to another one.
    Objects::AutoPtr<Objects::ListOfCurves<double>> list(new Objects::ListOfCurves<double>());
    list->Add(new Objects::LineSegment<double>({0, 0, 0}, {2, 0, 0}));
    Objects::AutoPtr<CurveNode<double>> node(new CurveNode<double>(list.Get()));
    node->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    Objects::SBox3 before = node->WorldBox();
    EXPECT_DOUBLE_EQ(before.mMin.x, 0.0);
    EXPECT_DOUBLE_EQ(before.mMax.x, 2.0);
    rig.Visit(node.Get());
    Devices::IRenderItem* first = CachedItems(node.Get(), 15)[0];
    // Holding the old item keeps its address taken. If it were freed, the new item could land on
    // the same address and the inequality at the end would fail for no reason.
    Objects::AutoPtr<Devices::IRenderItem> keep(first);
    node->AddCurve(new Objects::LineSegment<double>({10, 0, 0}, {12, 0, 0}));
    // Both flags must go: a box still marked valid would end at x = 2 and leave out the added
    // segment, which reaches 12.
    EXPECT_FALSE(node->Test(ItemFlag::WorldBoxValid));
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    Objects::SBox3 after = node->WorldBox();
    EXPECT_NEAR(after.mMin.x, 0.0, 1e-6) << "the first curve stays where it was";
    EXPECT_NEAR(after.mMax.x, 12.0, 1e-6);
    EXPECT_EQ(list->Count(), 1) << "the list the old realization sampled is left alone";
    rig.Visit(node.Get());
    ASSERT_EQ(CachedItems(node.Get(), 15).size(), 1u);
    EXPECT_NE(CachedItems(node.Get(), 15)[0], first);
    // Two separate segments with two vertices each; the gap between x = 2 and x = 10 adds none.
    EXPECT_EQ(MeshOf(CachedItems(node.Get(), 15)[0])->VertexCount(), 4);
}

// When the triangulation fails, the node warns once and falls back to drawing the outline as a
// line strip.
TEST(CurveNodeRealization, AFillThatFailsIsReportedAndKeepsTheOutline)
{
    CurveRig rig;
    Reports reports;
    // The three points lie on one line, so the closed shape has no area to triangulate.
    auto* flat = new Objects::Polyline<float>(Points<float>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), true);
    flat->Fillable(true);
    Objects::AutoPtr<PolylineNode<float>> node(new PolylineNode<float>(flat));
    rig.Visit(node.Get());
    ASSERT_EQ(reports.warnings.size(), 1u);
    EXPECT_EQ(reports.warnings[0], "Triangulate Failed!");
    Devices::SimpleMesh* mesh = MeshOf(CachedItems(node.Get(), 15)[0]);
    EXPECT_EQ(mesh->PrimitiveType(), Objects::EPRIMITIVE_LINESTRIP);
    // Closing the outline repeats the first point, which makes 3 + 1 = 4 vertices.
    EXPECT_EQ(mesh->VertexCount(), 4);
}

namespace
{
// Every curve node class with one value of its data that is not finite.
template <class T> std::vector<std::pair<std::string, APrimitiveNode*>> NonFiniteNodes()
{
    using namespace Objects;
    // Both kinds of bad value are used, because a check for NaN alone would let infinities
    // through.
    const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
    std::vector<std::pair<std::string, APrimitiveNode*>> nodes;
    auto add = [&](const char* what, APrimitiveNode* n) { nodes.emplace_back(what, n); };
    // The bad value moves about from node to node, through directions, origins, end points, radii,
    // angles and control points, so that a check of one field alone is not enough.
    add("ray", new RayNode<T>(new Ray<T>({0, 0, 0}, {1, nan, 0})));
    add("infinite line", new XLineNode<T>(new XLine<T>({inf, 1, 0}, {1, 0, 0})));
    add("segment", new LineSegmentNode<T>(new LineSegment<T>({-1, 0, 0}, {1, nan, 0})));
    add("circle", new CircleNode<T>(new Circle<T>({nan, 0, 0}, 1, {0, 0, 1})));
    add("arc", new CircleArcNode<T>(new CircleArc<T>({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, nan)));
    add("ellipse", new EllipseNode<T>(new Ellipse<T>({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, inf, 1)));
    add("elliptical arc",
        new EllipseArcNode<T>(new EllipseArc<T>({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1, 0, nan)));
    add("polyline",
        new PolylineNode<T>(new Polyline<T>(Points<T>({{0, 0, 0}, {1, nan, 0}, {1, 1, 0}}), false)));
    auto control = Points<T>({{-2, 0, 0}, {-1, 1, 0}, {0, nan, 0}, {1, 1, 0}, {2, 0, 0}});
    add("NURBS", new NurbsCurveNode<T>(new NurbsCurve<T>(3, control, {1, 2, 1, 2, 1})));
    add("B-spline", new BSplineCurveNode<T>(new BSplineCurve<T>(3, control)));
    add("Bezier", new BezierCurveNode<T>(new BezierCurve<T>(Points<T>({{0, 0, 0}, {1, inf, 0}, {2, 0, 0}}))));
    // The segment is finite and only the circle's radius is not; one bad member is enough for the
    // whole list to be refused.
    auto* list = new ListOfCurves<T>();
    list->Add(new LineSegment<T>({0, 0, 0}, {2, 0, 0}));
    list->Add(new Circle<T>({0, 0, 0}, nan, {0, 0, 1}));
    add("curve list", new CurveNode<T>(list));
    // A filled circle also needs indices, so the refusal is tried on that path as well.
    auto* filled = new Circle<T>({0, nan, 0}, 1, {0, 0, 1});
    filled->Fillable(true);
    add("filled circle", new CircleNode<T>(filled));
    // As in EveryNode, the caller owns one reference to each node.
    for (auto& n : nodes)
        n.second->AddRef();
    return nodes;
}

// Visits each bad node three times and expects no item, no cached entry, an empty box and exactly
// one error.
template <class T> void NonFiniteNodesAreRefused()
{
    CurveRig rig;
    for (auto& [what, node] : NonFiniteNodes<T>())
    {
        // A new collector for each node keeps the errors of one from being counted for the next.
        Reports reports;
        // A refused node stays without an item, so each visit meets the bad data again; only the
        // first may report it.
        for (int visit = 0; visit < 3; ++visit)
        {
            EXPECT_EQ(rig.Visit(node, 7).Count(), 0) << what;
            EXPECT_TRUE(CachedItems(node, node->HasLODs() ? 7 : 15).empty()) << what;
        }
        // The box is asked for before the errors are counted, so it must not add a report of its
        // own.
        EXPECT_TRUE(node->WorldBox().IsEmpty()) << what;
        EXPECT_EQ(reports.errors.size(), 1u) << what << ": reported once";
        node->ReleaseRef();
    }
}
} // namespace

// Curve data with a NaN or an infinite value draw nothing and have no box;
// each node reports it once, and draws again once its data are finite.
TEST(CurveNodeRealization, NonFiniteDataAreRefusedInBothPrecisions)
{
    NonFiniteNodesAreRefused<float>();
    NonFiniteNodesAreRefused<double>();

    CurveRig rig;
    // This collector spans both the refused visit and the one after the repair.
    Reports reports;
    Objects::AutoPtr<CircleNode<float>> node(new CircleNode<float>(
        new Objects::Circle<float>({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 1, {0, 0, 1})));
    EXPECT_EQ(rig.Visit(node.Get()).Count(), 0);
    Objects::AutoPtr<IChangePacket> remodel(node->NewChangePacket());
    static_cast<CurveChangePacket<float>*>(remodel.Get())
        ->NewMathModel(new Objects::Circle<float>({1, 0, 0}, 1, {0, 0, 1}));
    remodel->ChangeType(CurveChange::NewModel);
    // Replacing the model is the way out of the refused state: the next visit checks the new data
    // and draws.
    remodel->UpdateNode();
    EXPECT_EQ(rig.Visit(node.Get()).Count(), 1);
    const Objects::SBox3 box = node->WorldBox();
    ASSERT_FALSE(box.IsEmpty());
    // Centre 1 plus radius 1 puts the right edge at 2, so the box comes from the new model.
    EXPECT_NEAR(box.mMax.x, 2.0, 1e-6);
    // The one error is from the first visit; the good model adds none.
    EXPECT_EQ(reports.errors.size(), 1u);
}
} // namespace CurveTests
