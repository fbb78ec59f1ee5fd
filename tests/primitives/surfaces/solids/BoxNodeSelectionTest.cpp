/*
 * Checks how a box node answers pick rays and volume regions, and that its flag word survives
 * changes from two threads. The selection tests share one pattern: a PickRig, a box model inside a
 * node, and calls to rig.Test whose result and recorded hits are compared with depths worked out
 * by projecting the expected face. Hits, depth window, mode and options stay in the rig between
 * calls, so the order of the steps within a test matters. The last test uses no rig: a second
 * thread writes through the node's change packet while the test thread toggles flags.
 */
#include <atomic>
#include <thread>

#include "core/nodes/ItemFlags.h"
#include "primitives/surfaces/solids/BoxChangePacket.h"
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
namespace
{
using Box = Objects::Box<float>;
// The three sizes are full edge lengths around the centre, so Cube(2) runs from -1 to 1 on each
// axis. The caller takes over the new model.
Box* Cube(float size, const vec3<float>& centre = {0, 0, 0})
{
    return new Box(centre, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, size, size, size);
}
} // namespace

TEST(BoxNodeSelection, PickRaysTakeTheFirstRootInFrontOfTheEyeWithinTheDepthWindow)
{
    PickRig rig;
    Objects::AutoPtr<BoxNode<float>> box(new BoxNode<float>(Cube(2)));
    ASSERT_EQ(rig.Test(box.Get(), rig.PointOver({0.5f, 0.5f, 0})), Devices::eSelectionHit);
    ASSERT_EQ(rig.hits.Count(), 1);
    const float front = rig.hits[0]->Distance();
    vec4<float> q;
    // The cube's faces are at z = -1 and z = 1, and the eye is on the negative side, so the
    // expected depth is that of z = -1 and not of the picked point at z = 0.
    TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{0.5f, 0.5f, -1, 1});
    EXPECT_NEAR(front, q.z, 1e-5f) << "the depth of the face towards the eye";
    EXPECT_EQ(rig.Test(box.Get(), rig.PointOver({3, 0, 0})), Devices::eSelectionMiss);

    // An eye inside the box: the root behind it is skipped, the far face hit.
    Objects::AutoPtr<BoxNode<double>> around(new BoxNode<double>(
        new Objects::Box<double>({0, 0, -5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 30, 30, 30)));
    // Needed so that hits[0] below belongs to the surrounding box.
    rig.hits.Clear();
    ASSERT_EQ(rig.Test(around.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionHit);
    // The box is centred on z = -5 with an edge of 30, so it spans -20 to 10 and the face ahead of
    // the eye is at z = 10.
    TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{0, 0, 10, 1});
    EXPECT_NEAR(rig.hits[0]->Distance(), q.z, 1e-5f);

    // The closest-hit option: a box behind a recorded hit is rejected, one at
    // the same depth accepted.
    rig.hits.Clear();
    rig.sc.options = 1;
    // A made-up hit stands in the list as the rival, which sets the depth to beat exactly.
    Objects::AutoPtr<Devices::IIntersection> nearer(rig.hits.NewItemIntersection());
    nearer->Distance(front);
    rig.hits.Add(nearer.Get());
    EXPECT_EQ(rig.Test(box.Get(), rig.PointOver({0.5f, 0.5f, 0})), Devices::eSelectionHit)
        << "equal is accepted";
    // Moves the rival already in the list 1e-4 nearer, so the unchanged box now lies behind it.
    nearer->Distance(front - 1e-4f);
    EXPECT_EQ(rig.Test(box.Get(), rig.PointOver({0.5f, 0.5f, 0})), Devices::eSelectionMiss);
}

TEST(BoxNodeSelection, TheDepthLimitIsOneThousandthBeyondTheFarEnd)
{
    PickRig rig;
    // With the window open up to 2, neither depth is cut by its far end, and the limit of 1.001 is
    // tested alone.
    rig.sc.NearFarClips(0.0f, 2.0f);
    struct Case
    {
        float depth;
        Devices::ENodeSelectionResult expected;
    };
    for (const Case& c : {Case{1.0005f, Devices::eSelectionHit}, Case{1.002f, Devices::eSelectionMiss}})
    {
        const float z = WorldZAtDepth(rig, c.depth);
        // The cube has an edge of 1 and its centre is half an edge behind z, so its front face
        // lies exactly at the wanted depth.
        Objects::AutoPtr<BoxNode<float>> box(new BoxNode<float>(Cube(1, {0, 0, z + 0.5f})));
        rig.hits.Clear();
        EXPECT_EQ(rig.Test(box.Get(), rig.PointOver({0, 0, z})), c.expected) << c.depth;
        if (c.expected == Devices::eSelectionHit)
        {
            EXPECT_NEAR(rig.hits[0]->Distance(), c.depth, 1e-4f);
        }
    }
    // The near end of the window is inclusive too; in front of it, a miss.
    rig.sc.NearFarClips(0.999f, 2.0f);
    Objects::AutoPtr<BoxNode<float>> close(new BoxNode<float>(Cube(1)));
    EXPECT_EQ(rig.Test(close.Get(), rig.PointOver({0, 0, -0.5f})), Devices::eSelectionMiss);
}

TEST(BoxNodeSelection, VolumeRegionsHitByModeAndContainment)
{
    PickRig rig;
    Objects::AutoPtr<BoxNode<float>> box(new BoxNode<float>(Cube(2)));
    Objects::AutoPtr<Objects::SharedMatrix> moved(TurnedAndMoved(10, 0, 0));
    // The box stands around x = 10 and reaches from 9 to 11. The sphere at 11.5 with radius 1
    // begins at 10.5 and crosses its side, the cube from 12 stays clear, and the sphere of radius
    // 5 around 10 holds it whole.
    ExpectRegionCases(
        rig, box.Get(), moved.Get(),
        {
            {"sphere crossing, mode 3", 3, SphereAt(11.5f, 0, 0, 1), Devices::eSelectionHit},
            {"sphere holding it, mode 3", 3, SphereAt(10, 0, 0, 5), Devices::eSelectionHit},
            {"sphere holding it, mode 1", 1, SphereAt(10, 0, 0, 5), Devices::eSelectionHit},
            {"sphere crossing, mode 1", 1, SphereAt(11.5f, 0, 0, 1), Devices::eSelectionMiss},
            {"sphere holding it, mode 2", 2, SphereAt(10, 0, 0, 5), Devices::eSelectionMiss},
            {"sphere apart", 3, SphereAt(0, 0, 0, 5), Devices::eSelectionMiss},
            {"cube crossing, mode 3", 3, CubeFrom({10.5f, -5, -5}, {20, 5, 5}), Devices::eSelectionHit},
            {"cube holding it, mode 1", 1, CubeFrom({5, -5, -5}, {15, 5, 5}), Devices::eSelectionHit},
            {"cube crossing, mode 1", 1, CubeFrom({10.5f, -5, -5}, {20, 5, 5}), Devices::eSelectionMiss},
            {"cube apart", 3, CubeFrom({12, -5, -5}, {20, 5, 5}), Devices::eSelectionMiss},
            {"cube in its own frame", 3, CubeFrom({-1, -1, -1}, {1, 1, 1}, Translated(10, 0, 0)),
             Devices::eSelectionHit},
            {"cylinder: not answered", 3, CylinderOf(100, 100), Devices::eSelectionNotHandled},
        });
    rig.sc.mode = Vyx::Devices::eSelectCrossing;
    Objects::AutoPtr<Objects::SharedMatrix> shear(Sheared());
    // Under a shear, spheres and cubes get the answer "not handled" and not a miss, so a caller
    // can tell an unanswered question from a region that lies apart.
    EXPECT_EQ(rig.Test(box.Get(), SphereAt(0, 0, 0, 5), shear.Get()), Devices::eSelectionNotHandled);
    EXPECT_EQ(rig.Test(box.Get(), CubeFrom({-5, -5, -5}, {5, 5, 5}), shear.Get()),
              Devices::eSelectionNotHandled);
    EXPECT_EQ(rig.Test(box.Get(), rig.PointOver({0, 0, 0}), shear.Get()), Devices::eSelectionHit)
        << "the pick ray inverts the whole matrix";
}

TEST(BoxNodeSelection, ARegionThatIsNotItsKindIsReported)
{
    PickRig rig;
    Reports reports;
    Objects::AutoPtr<BoxNode<double>> box(
        new BoxNode<double>(new Objects::Box<double>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1)));
    EXPECT_EQ(rig.Test(box.Get(), new ClaimedRegion(Devices::eRegionPoint)), Devices::eSelectionMiss);
    // The kind is read from the low bits, so this code still claims a cube and is reported like
    // the one before.
    EXPECT_EQ(rig.Test(box.Get(), new ClaimedRegion(0x10000000 | Devices::eRegionCube)),
              Devices::eSelectionMiss)
        << "the high bits do not count";
    ASSERT_EQ(reports.errors.size(), 2u);
    EXPECT_EQ(reports.errors[0], "Invalid selection region.");
    EXPECT_EQ(rig.Test(box.Get(), new ClaimedRegion(Devices::eRegionCylinder)),
              Devices::eSelectionNotHandled);
    EXPECT_EQ(reports.errors.size(), 2u) << "a kind the box does not answer is no fault";

    // Parallel axes: the model reports them, the node samples and hits nothing.
    CurveRig realize;
    // The first two axes both run along x, so the box has no volume; it must give no geometry, an
    // empty world box and no hit.
    Objects::AutoPtr<BoxNode<float>> flat(
        new BoxNode<float>(new Objects::Box<float>({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 1, 1, 1)));
    EXPECT_EQ(realize.Visit(flat.Get()).Count(), 0);
    EXPECT_TRUE(flat->WorldBox().IsEmpty());
    EXPECT_EQ(rig.Test(flat.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionMiss);
}

TEST(BoxNodeSelection, AHostFillingABoxPacketLosesNoFlagATraversalSets)
{
    // The host marks the geometry stale through the packet while a traversal
    // thread keeps changing other bits of the same word: no change of either
    // may be lost.
    Objects::AutoPtr<BoxNode<float>> node(new BoxNode<float>(Cube(1)));
    Objects::AutoPtr<IChangePacket> packet(node->NewChangePacket());
    // The cast relies on a float box node making a packet of the same element type.
    auto* boxPacket = static_cast<BoxChangePacket<float>*>(packet.Get());
    Objects::AutoPtr<Box> model(Cube(2));
    std::atomic<bool> stop{false};
    // The thread captures locals by reference, so it has to be joined before any of them goes out
    // of scope.
    std::thread host(
        [&]
        {
            while (!stop.load())
                boxPacket->NewMathModel(model.Get());
        });
    int lost = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const bool on = (i & 1) == 0;
        // Two bits are switched together, on for even i and off for odd i, so every round really
        // changes the word.
        node->SetFlags(ItemFlag::NotDrawn | ItemFlag::EffectRealized, on);
        // Only this thread changes these two bits. A different value read back means the host
        // wrote an old copy of the word over them.
        if (node->Test(ItemFlag::NotDrawn) != on || node->Test(ItemFlag::EffectRealized) != on)
            ++lost;
    }
    // Stop comes before join, as the host loops until it sees the flag and join would otherwise
    // never return.
    stop.store(true);
    host.join();
    EXPECT_EQ(lost, 0);
    // The other direction: the traversal's writes must not bring back the bit that the host's
    // change cleared.
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
}
} // namespace SurfaceTests
