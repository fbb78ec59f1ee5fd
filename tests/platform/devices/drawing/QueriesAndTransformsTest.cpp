/*
 * Covers several drawing helpers: occlusion queries, conversion between world and target
 * positions, fragment graphs, simple meshes, boxes and buffer reservations. The query tests poll
 * for their results through a shared helper, since the device may finish later than the call that
 * ends a query. Tests that use a recording device set up Sys first and release the device before
 * shutting it down.
 */
#include <chrono>

#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/QueryCache.h"
#include "platform/devices/drawing/TransformHelper.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
using Vyx::vec2;
using Vyx::vec3;

// Polls up to 5000 times with a sleep of at least a millisecond between tries, so a result that
// never arrives ends the wait after some seconds instead of hanging the test.
uint64_t Samples(ADeviceQuery& query)
{
    // Starts as a count no test expects, so that a timeout is not mistaken for zero samples as
    // long as GetData leaves the value alone.
    uint64_t n = ~0ull;
    // Results arrive when the rasterizer has done the work; reading does not wait.
    for (int tries = 0; tries < 5000 && !query.GetData(&n, 8, true); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return n;
}

TEST_F(GLDeviceTest, OcclusionQueriesCountTheSamplesThatPassTheDepthTest)
{
    QueryCache& queries = Device().Caches().Queries();
    ADrawContext dc(&Device());
    const std::vector<uint32_t> quad = {0, 1, 2, 0, 2, 3};
    // A near quad over the left half, then a far one over the whole target.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.2f, -1, 1, 0.2f, 0, 1, 0.2f, 0, -1, 0.2f},
                  quad),
         Solid(Device(), 1, 0, 0));
    ADeviceQuery* query = queries.Acquire();
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(query->Begin(dc));
    // Begin fails while another query is open on the device. This second query is not released,
    // which matters for the outstanding count further down.
    EXPECT_FALSE(queries.Acquire()->Begin(dc)) << "one query at a time";
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.8f, -1, 1, 0.8f, 1, 1, 0.8f, 1, -1, 0.8f},
                  quad),
         Solid(Device(), 0, 1, 0));
    query->End(dc);
    // Only the right half (32 x 64 pixels) is in front of what was there.
    EXPECT_EQ(Samples(*query), 32u * 64u);
    // The same result can be read again at another width; the size argument must match the
    // variable, here 4 bytes instead of 8.
    uint32_t narrow = 0;
    EXPECT_TRUE(query->GetData(&narrow, 4, true));
    EXPECT_EQ(narrow, 32u * 64u);
    EXPECT_EQ(queries.Outstanding(), 2);
    queries.Release(query);
    // Only the query that was refused is still out.
    EXPECT_EQ(queries.Outstanding(), 1);
    EXPECT_EQ(queries.Acquire(), query);
}

TEST(RecordingQueryTest, ADeviceWithoutQueriesRefusesToBegin)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    ADrawContext dc(device);
    ADeviceQuery* query = device->Caches().Queries().Acquire();
    // The capability flag and the refusal have to agree, so callers may test either one.
    EXPECT_FALSE(device->Caps().occlusionQueries);
    EXPECT_FALSE(query->Begin(dc));
    uint64_t n = 0;
    EXPECT_FALSE(query->GetData(&n, 8, true));
    device = nullptr;
    Sys::Shutdown();
}

TEST(TransformHelperTest, TargetAndWorldPositionsConvertBothWays)
{
    ADrawContext dc;
    dc.ViewportSize(200, 100);
    ARenderCamera camera(new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::LookAtMatrix(
                             {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
                         new Vyx::Objects::SharedMatrix(
                             Vyx::Objects::ADevMatrix::ComputeFOVProjection(0.8f, 2.0f, 1.0f, 50.0f, true)));
    // The camera lives on the stack. Holding one reference by hand keeps the count from falling to
    // zero, and the object from being deleted, when others take and drop theirs.
    camera.AddRef();
    camera.Activate(dc);
    // The look-at point lands in the middle of the target.
    const vec2<float> centre = Vyx::Utilities::TransformHelper::WorldToTarget(dc, {0.0f, 0.0f, 0.0f});
    // The middle of the view maps to half the viewport, 200 / 2 and 100 / 2, with no half pixel
    // offset.
    EXPECT_NEAR(centre.x, 100.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
    // A point up and to the right lands up (smaller y) and to the right.
    const vec3<float> world{1.0f, 0.5f, 2.0f};
    // The point is 12 in front of the eye, where the half height is 12 * tan(0.4), about 5.07. So
    // y is 0.5 / 5.07 = 0.099 of the half height, and the target position is about (109.9, 45.1).
    const vec2<float> t = Vyx::Utilities::TransformHelper::WorldToTarget(dc, world);
    EXPECT_GT(t.x, 100.0f);
    EXPECT_LT(t.y, 50.0f);
    // Back to world space with the point's projected depth.
    const Vyx::Objects::ADevMatrix& vp = dc.ViewProjMatrix();
    float clip[4];
    // Points are row vectors with w = 1, so the fourth row of the matrix is added as the
    // translation.
    for (int c = 0; c < 4; ++c)
        clip[c] = ((world.x * vp(0, c) + world.y * vp(1, c)) + world.z * vp(2, c)) + vp(3, c);
    // TargetToWorld needs the depth after division by w. The target position alone stands for a
    // whole line of world points.
    const vec3<float> back =
        Vyx::Utilities::TransformHelper::TargetToWorld(dc, {t.x, t.y, clip[2] / clip[3]});
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
    // Near and far are recovered from the matrix alone; this covers the orthographic form, where
    // no perspective division takes part.
    const vec2<float> nf = Vyx::Utilities::TransformHelper::GetNearFarFromProjection(
        Vyx::Objects::ADevMatrix::ComputeOrthoProjection(4.0f, 4.0f, 2.0f, 30.0f, true));
    EXPECT_NEAR(nf.x, 2.0f, 1e-4f);
    EXPECT_NEAR(nf.y, 30.0f, 1e-3f);
    // Sets the count back without going through a release, which might delete an object that is on
    // the stack.
    camera.RefCount(0);
}

class NamedFragment : public AFragment
{
public:
    // Copying a graph has to copy its fragments with their actual type, so a concrete fragment
    // supplies its own Clone.
    Vyx::Objects::IClone* Clone() override { return new NamedFragment(*this); }
};

TEST(FragmentGraphTest, CopiesHoldTheirOwnFragments)
{
    Vyx::Objects::AutoPtr<FragmentGraph> graph = Vyx::Objects::MakeShared<FragmentGraph>();
    NamedFragment* f = new NamedFragment();
    f->Name(Vyx::Objects::Intern(u"first"));
    // Setting the name of a fresh fragment is enough for the internal name to read the same.
    EXPECT_EQ(f->InternalName(), Vyx::Objects::Intern(u"first"));
    ASSERT_TRUE(graph->AddFragment(f));
    ASSERT_TRUE(graph->AddFragment(nullptr));
    EXPECT_EQ(graph->FragmentCount(), 2);
    EXPECT_EQ(graph->Fragment(0), f);
    EXPECT_EQ(graph->Fragment(1), nullptr);
    // An index past the end gives null, just like the empty slot at 1, so only FragmentCount tells
    // them apart.
    EXPECT_EQ(graph->Fragment(2), nullptr);
    // Adding a fragment also links it back to its graph.
    EXPECT_EQ(f->Parent(), graph);
    EXPECT_NE(graph->GetInterface(FragmentGraph::InterfaceID()), nullptr);
    EXPECT_EQ(f->GetInterface(FragmentGraph::InterfaceID()), nullptr);

    auto* copy = dynamic_cast<FragmentGraph*>(graph->Clone());
    ASSERT_NE(copy, nullptr);
    // The clone comes as a raw pointer; taking a reference here lets the ReleaseRef below destroy
    // it.
    copy->AddRef();
    ASSERT_NE(copy->Fragment(0), nullptr);
    EXPECT_NE(copy->Fragment(0), f);
    // Renaming the copy's fragment would show in f if the two graphs shared it.
    copy->Fragment(0)->Name(Vyx::Objects::Intern(u"renamed"));
    EXPECT_EQ(f->Name(), Vyx::Objects::Intern(u"first"));
    copy->ReleaseRef();
    graph = nullptr;
}

TEST(SimpleMeshTest, ComputesItsBoxAndOffersItsBuffersForConsolidation)
{
    Vyx::Objects::AutoPtr<IRenderGeom> mesh =
        MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP, {0, 0, 0, 1, 2, 3, -1, 5, 1, 2, 2, 2});
    // The limits come from different vertices: the least x and greatest y from the third, the
    // greatest z from the second.
    EXPECT_FLOAT_EQ(mesh->ModelBox().mMin.x, -1.0f);
    EXPECT_FLOAT_EQ(mesh->ModelBox().mMax.y, 5.0f);
    EXPECT_FLOAT_EQ(mesh->ModelBox().mMax.z, 3.0f);
    // A strip of 4 vertices makes 4 - 2 = 2 triangles.
    EXPECT_EQ(mesh->PrimitiveCount(), 2);
    // The cast relies on GetInterface returning a pointer that fits the requested ID, so the ID
    // and the target type must be changed together.
    auto* consolidateable =
        static_cast<IConsolidateableGeom*>(mesh->GetInterface(IConsolidateableGeom::InterfaceID()));
    ASSERT_NE(consolidateable, nullptr);
    // Equal formats are expected to be one cached object, so comparing with a second Acquire is
    // enough.
    EXPECT_EQ(consolidateable->VertexFormat(), FormatCache::Acquire(eVFPosition));
    EXPECT_EQ(consolidateable->SafeVertexBuffer()->VertexCount(), 4);
    // Once its buffer is taken away the mesh must report no vertices instead of the earlier 4.
    consolidateable->VertexBuffer(nullptr);
    EXPECT_EQ(mesh->VertexCount(), 0);
    mesh = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, SolidBoxesCoverTheirAreaAndOutlinesOnlyTheirEdges)
{
    ADrawContext dc(&Device());
    const Vyx::Objects::Box3 box({-0.5f, -0.5f, 0.2f}, {0.5f, 0.5f, 0.8f});
    const float green[4] = {0, 1, 0, 1};
    QueryCache& queries = Device().Caches().Queries();
    uint64_t samples[2] = {0, 0};
    for (int solid = 0; solid < 2; ++solid)
    {
        const float blue[4] = {0, 0, 1, 1};
        // Clearing colour and depth makes the two rounds independent: the middle pixel and the
        // sample count then depend on the current box only.
        Device().Clear(eClearAll, blue, 1.0f, 0);
        ADeviceQuery* query = queries.Acquire();
        ASSERT_TRUE(query->Begin(dc));
        Sys::mDrawManager->DrawBox(dc, box, solid == 1, false, green);
        query->End(dc);
        samples[solid] = Samples(*query);
        queries.Release(query);
        EXPECT_EQ(IsColour(At(32, 32), 0, 255, 0), solid == 1) << "the middle of the box";
    }
    // The front face covers 32 x 32 pixels; the outline only the lines around it.
    EXPECT_EQ(samples[1], 32u * 32u);
    EXPECT_GT(samples[0], 0u);
    EXPECT_LT(samples[0], 32u * 8u);
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST(DrawManagerTest, MeshesOverOneBufferGroupAndPoolReservationsAreKept)
{
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    Vyx::Objects::AutoPtr<AVertexBuffer> shared = BufferCache::CreatePositionBuffer(3, xyz);
    {
        Vyx::Objects::AutoPtr<SimpleMesh> a =
            Vyx::Objects::MakeShared<SimpleMesh>(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, shared);
        Vyx::Objects::AutoPtr<SimpleMesh> b =
            Vyx::Objects::MakeShared<SimpleMesh>(Vyx::Objects::EPRIMITIVE_POINTLIST, shared);
        Vyx::Objects::AutoPtr<SimpleMesh> c = Vyx::Objects::MakeShared<SimpleMesh>(
            Vyx::Objects::EPRIMITIVE_TRIANGLELIST, BufferCache::CreatePositionBuffer(3, xyz));
        EXPECT_EQ(a->GroupingKey(), b->GroupingKey());
        EXPECT_NE(a->GroupingKey(), c->GroupingKey());
    }
    // The meshes have gone with the block above, so this drops the test's own hold on the buffer.
    shared = nullptr;

    DrawManager manager;
    // Without a device a reservation is refused, even for a modest size.
    EXPECT_FALSE(manager.ReserveDynamicBufferPool(nullptr, 1 << 20, 4));
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    EXPECT_TRUE(manager.ReserveDynamicBufferPool(device, 0x100000, 0x8000, 2, true));
    // A reservation of 16 * 2 = 32 bytes still succeeds but leaves the reserved total at the
    // larger amount.
    EXPECT_TRUE(manager.ReserveDynamicBufferPool(device, 16, 2, 2, true));
    EXPECT_EQ(manager.ReservedPoolBytes(), size_t(0x100000) * 0x8000);
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
