/*
 * Tests how plane nodes realize a finite patch of an endless plane for the current view, and how
 * surface nodes estimate their vertices per level. A camera is activated on a draw context, the
 * node is visited with it, and the node's patch and cached items then show whether it was rebuilt.
 * Patches belong to nodes while the plane model may be shared, so two tests check that the model's
 * own box stays empty, one of them after eight threads have realized at once.
 */
#include <atomic>
#include <cmath>
#include <thread>

#include "core/nodes/ItemFlags.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
namespace
{
// The rig's camera placed at `eye`, looking along +z.
void LookFrom(ADrawContext& dc, const vec3<float>& eye)
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix(eye, {eye.x, eye.y, eye.z + 10.0f}, {0.0f, 1.0f, 0.0f}));
    // 1.5707964 radians is a 90 degree view, so from z = -10 the plane at z = 5 is seen 15 units
    // to each side.
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    Objects::AutoPtr<Devices::ARenderCamera> camera =
        Objects::MakeShared<Devices::ARenderCamera>(view, projection);
    camera->Activate(dc);
}
} // namespace

TEST(PlaneNodeRealization, APlaneNodeIsUnboundedAndLeftAloneByTheLevelAgents)
{
    Objects::AutoPtr<PlaneNode<float>> empty(new PlaneNode<float>());
    EXPECT_FALSE(empty->TestAny(ItemFlag::Unbounded | ItemFlag::NoCulling));
    Objects::AutoPtr<PlaneNode<double>> plane(
        new PlaneNode<double>(new Objects::XPlane<double>(vec3<double>{1, 2, 3}, 4)));
    EXPECT_TRUE(plane->TestAll(0x200 | 0x4000));
    const double h = 6981463572480.0;
    // The null entry reads the box before a matrix is set. The scale by 3 then leaves it
    // unchanged, so the box is a fixed extent and not the model's bounds transformed. `hold`
    // releases the matrix made for the loop.
    for (Objects::SharedMatrix* m : {static_cast<Objects::SharedMatrix*>(nullptr), Scaled(3, 3, 3)})
    {
        Objects::AutoPtr<Objects::SharedMatrix> hold(m);
        if (m)
            plane->WorldMatrix(m, true);
        const Objects::SBox3 box = plane->WorldBox();
        EXPECT_EQ(box.mMin.x, -h);
        EXPECT_EQ(box.mMax.z, h);
    }
    EXPECT_EQ(empty->WorldBox().mMax.y, h);
}

TEST(PlaneNodeRealization, ThePatchIsRebuiltOnlyWhenTheViewLeavesItsSphere)
{
    CurveRig rig;
    auto* model = new Objects::XPlane<float>(vec3<float>{0, 0, 1}, 5.0f); // z = 5
    model->SamplingCountU(10);
    model->SamplingCountV(10);
    Objects::AutoPtr<PlaneNode<float>> node(new PlaneNode<float>(model));
    LookFrom(*rig.dc, {0, 0, -10});
    rig.Visit(node.Get());
    ASSERT_EQ(CachedItems(node.Get(), 15).size(), 1u);
    EXPECT_EQ(MeshOf(CachedItems(node.Get(), 15)[0])->VertexCount(), 100);
    Objects::XPlane<float>* patch = node->Patch();
    ASSERT_NE(patch, nullptr);
    EXPECT_NEAR(patch->Center().z, 5.0f, 1e-3f) << "the patch lies on the plane";
    EXPECT_TRUE(model->GetWorldBox().IsEmpty()) << "the model is not re-boxed";
    // Holding a reference keeps the item's address from being reused after a rebuild, so comparing
    // pointers reliably tells the old item from a new one.
    Objects::AutoPtr<Devices::IRenderItem> first(CachedItems(node.Get(), 15)[0]);

    rig.Visit(node.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15)[0], first.Get()) << "the same view keeps the patch";
    EXPECT_EQ(node->Patch(), patch);

    LookFrom(*rig.dc, {500, 0, -10});
    rig.Visit(node.Get());
    EXPECT_NE(CachedItems(node.Get(), 15)[0], first.Get()) << "far away the patch follows the view";
    EXPECT_NEAR(node->Patch()->Center().x, 500.0f, 50.0f);
    EXPECT_TRUE(node->TestAll(ItemFlag::FullyRealized));

    // An effect given while the view stands still reaches the items at once.
    Objects::AutoPtr<Devices::EffectInstance> effect(
        rig.device->Caches().Effects().Acquire(APrimitiveNode::StockSolidName())->NewInstance());
    // The camera has not moved since the last visit, so the effect cannot rely on a rebuild caused
    // by the view.
    node->EffectInst(effect.Get());
    rig.Visit(node.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15)[0]->EffectInst(), effect.Get());
    // So does a style's.
    Objects::AutoPtr<Devices::EffectInstance> styles(
        rig.device->Caches().Effects().Acquire(APrimitiveNode::StockSolidName())->NewInstance());
    Objects::AutoPtr<SurfaceStyle> style(new SurfaceStyle(styles.Get()));
    // The node still has its own effect from above, and the style's takes its place on the item.
    node->SurfaceStyles(style.Get());
    rig.Visit(node.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15)[0]->EffectInst(), styles.Get());
}

TEST(PlaneNodeRealization, NodesSharingOnePlaneKeepTheirOwnPatches)
{
    // Two rigs give each node its own camera. The views are 1000 apart, far more than the
    // tolerance of 50, so a mixed-up patch would show.
    CurveRig near, far;
    Objects::AutoPtr<Objects::XPlane<double>> model(new Objects::XPlane<double>(vec3<double>{0, 1, 0}, 0));
    Objects::AutoPtr<PlaneNode<double>> a(new PlaneNode<double>(model.Get()));
    Objects::AutoPtr<PlaneNode<double>> b(new PlaneNode<double>(model.Get()));
    LookFrom(*near.dc, {0, 2, -10});
    LookFrom(*far.dc, {1000, 2, -10});
    near.Visit(a.Get());
    far.Visit(b.Get());
    EXPECT_NEAR(a->Patch()->Center().x, 0.0, 50.0);
    EXPECT_NEAR(b->Patch()->Center().x, 1000.0, 50.0);
    Objects::AutoPtr<Devices::IRenderItem> kept(CachedItems(a.Get(), 15)[0]);
    near.Visit(a.Get());
    EXPECT_EQ(CachedItems(a.Get(), 15)[0], kept.Get()) << "b's view did not disturb a's patch";
}

TEST(PlaneNodeRealization, NodesSharingOnePlaneRealizeOnManyThreadsAtOnce)
{
    CurveRig rig;
    constexpr int kThreads = 8;
    Objects::AutoPtr<Objects::XPlane<float>> model(new Objects::XPlane<float>(vec3<float>{0, 1, 0}, 0));
    std::vector<Objects::AutoPtr<PlaneNode<float>>> nodes;
    // The nodes are all made before a thread starts, because the threads index this vector and
    // growth would move its storage.
    for (int i = 0; i < kThreads; ++i)
        nodes.emplace_back(new PlaneNode<float>(model.Get()));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Each thread uses its own context copy, camera, traversal state and node, so the
                // plane model is what the nodes have in common.
                ADrawContext dc(*rig.dc);
                LookFrom(dc, {1000.0f * float(i), 2, -10});
                TraversalState* ts = TraversalState::NewTraversalState(
                    static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
                ts->GeomLOD(15);
                ts->WorldMatrix(nodes[size_t(i)]->WorldMatrix());
                ready.fetch_add(1);
                // Waiting for the full count lets the first passes overlap; without it early
                // threads could finish before later ones start.
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                // The view stays put, so the first pass builds the patch and the other passes take
                // the path that keeps it.
                for (int pass = 0; pass < 20; ++pass)
                    nodes[size_t(i)]->RealizeNode(dc, *ts, nullptr);
                ts->Delete();
            });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
    {
        ASSERT_NE(nodes[size_t(i)]->Patch(), nullptr);
        EXPECT_NEAR(nodes[size_t(i)]->Patch()->Center().x, 1000.0f * float(i), 50.0f) << "node " << i;
        EXPECT_EQ(CachedItems(nodes[size_t(i)].Get(), 15).size(), 1u);
    }
    EXPECT_TRUE(model->GetWorldBox().IsEmpty());
}

TEST(SurfaceNodeEstimates, VertexEstimatesScaleEachKindsSamplingByLevel)
{
    using namespace Objects;
    // Returns the surface it was given with its type intact, so the call can sit inside a node's
    // constructor arguments.
    auto sampled = [](auto* surface, int u, int v)
    {
        surface->SamplingCountU(u);
        surface->SamplingCountV(v);
        return surface;
    };
    struct Case
    {
        const char* what;
        APrimitiveNode* node;
        int at15, at7, at0;
    };
    // Apart from the plane and the box, which ignore the level, each sampling count is scaled by
    // level / 15 and cut to a whole number before multiplying. At level 7 the cone has 32 * 7 / 15
    // = 14 and 8 * 7 / 15 = 3, giving 42; at level 0 nothing is left. The disk counts only its
    // first sampling, 32 and not 32 * 2.
    const std::vector<Case> cases = {
        {"bounded plane",
         new BoundedPlaneNode<float>(
             sampled(new BoundedPlane<float>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 10, 10)),
         100, 16, 0},
        {"plane", new PlaneNode<double>(sampled(new XPlane<double>(vec3<double>{0, 0, 1}, 0), 10, 10)), 100,
         100, 100},
        {"disk", new DiskNode<float>(sampled(new Disk<float>({0, 0, 0}, 1, {0, 0, 1}), 32, 2)), 32, 14, 0},
        {"cone", new ConeNode<double>(sampled(new Cone<double>({0, 0, 0}, {0, 0, 1}, 1, 1), 32, 8)), 256, 42,
         0},
        {"cylinder", new CylinderNode<float>(sampled(new Cylinder<float>({0, 0, 0}, {0, 0, 1}, 1, 1), 32, 8)),
         256, 42, 0},
        {"sphere", new SphereNode<float>(sampled(new Sphere<float>({0, 0, 0}, 1), 40, 20)), 800, 18 * 9, 0},
        {"torus", new TorusNode<double>(sampled(new Torus<double>({0, 0, 0}, 2, 1, {0, 0, 1}), 30, 15)), 450,
         14 * 7, 0},
        {"NURBS",
         new NurbsSurfaceNode<float>(sampled(
             new NurbsSurface<float>(3, 3, 6, 6, Patch<float>(6), std::vector<float>(36, 1.0f)), 16, 12)),
         192, 7 * 5, 0},
        {"B-spline",
         new BSplineSurfaceNode<float>(
             sampled(new BSplineSurface<float>(3, 3, 6, 6, Patch<float>(6)), 16, 12)),
         192, 7 * 5, 0},
        {"Bezier",
         new BezierSurfaceNode<double>(sampled(new BezierSurface<double>(4, 4, Patch<double>(4)), 16, 12)),
         192, 7 * 5, 0},
        {"box", new BoxNode<float>(new Box<float>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1)), 8, 8,
         8},
    };
    for (const Case& c : cases)
    {
        Objects::AutoPtr<APrimitiveNode> hold(c.node);
        EXPECT_EQ(c.node->VertexCountOfLOD(15), c.at15) << c.what;
        EXPECT_EQ(c.node->VertexCountOfLOD(7), c.at7) << c.what;
        EXPECT_EQ(c.node->VertexCountOfLOD(0), c.at0) << c.what;
    }
    Objects::AutoPtr<ASurfaceNode<float>> base(new ASurfaceNode<float>());
    EXPECT_EQ(base->VertexCountOfLOD(15), 0) << "the surface base estimates nothing";
    // The constant 8 of a box applies only once the node has a model.
    Objects::AutoPtr<BoxNode<double>> emptyBox(new BoxNode<double>());
    EXPECT_EQ(emptyBox->VertexCountOfLOD(15), 0);
}
} // namespace SurfaceTests
