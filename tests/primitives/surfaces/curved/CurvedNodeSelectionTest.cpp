/*
 * Tests how sphere, torus and disk nodes answer selection regions, and which references a disk
 * node keeps. Regions go through the rig, which returns hit, miss or not handled and collects hits
 * with their projected depths; the pick test clears that list before it reads the first entry
 * again. Volume regions are judged under a mode, and a sheared matrix makes sphere and torus nodes
 * decline them.
 */
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
TEST(CurvedNodeSelection, ASpherePickTakesTheFirstRootInFrontOfTheEye)
{
    PickRig rig;
    Objects::AutoPtr<SphereNode<float>> sphere(
        new SphereNode<float>(new Objects::Sphere<float>({0, 0, 0}, 2)));
    ASSERT_EQ(rig.Test(sphere.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionHit);
    vec4<float> q;
    TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{0, 0, -2, 1});
    EXPECT_NEAR(rig.hits[0]->Distance(), q.z, 1e-5f) << "the near side";
    EXPECT_EQ(rig.Test(sphere.Get(), rig.PointOver({2.5f, 0, 0})), Devices::eSelectionMiss);

    // The eye inside a sphere: the negative root is skipped.
    Objects::AutoPtr<SphereNode<double>> around(
        new SphereNode<double>(new Objects::Sphere<double>({0, 0, -10}, 15)));
    rig.hits.Clear();
    ASSERT_EQ(rig.Test(around.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionHit);
    TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{0, 0, 5, 1});
    EXPECT_NEAR(rig.hits[0]->Distance(), q.z, 1e-5f);

    // A near clip past the front root: the back root gives the hit.
    rig.hits.Clear();
    vec4<float> front, back;
    TransformProject4f(rig.dc->ViewProjMatrix(), front, vec4<float>{0, 0, -2, 1});
    TransformProject4f(rig.dc->ViewProjMatrix(), back, vec4<float>{0, 0, 2, 1});
    // Halfway between the two depths, the near clip cuts off z = -2 and keeps z = 2.
    rig.sc.NearFarClips(0.5f * (front.z + back.z), 1.0f);
    ASSERT_EQ(rig.Test(sphere.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionHit);
    EXPECT_NEAR(rig.hits[0]->Distance(), back.z, 1e-5f);
    // The picks that follow need the full depth range back.
    rig.sc.NearFarClips(0.0f, 1.0f);

    // A nearer sphere replaces a farther one under the closest-hit option.
    rig.hits.Clear();
    rig.sc.options = 1;
    Objects::AutoPtr<SphereNode<float>> nearer(
        new SphereNode<float>(new Objects::Sphere<float>({0, 0, -5}, 1)));
    // The far sphere is recorded at z = -2, the near one replaces it at z = -6, and the repeat
    // misses because it is no longer closest. The list therefore ends with one hit.
    EXPECT_EQ(rig.Test(sphere.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionHit);
    EXPECT_EQ(rig.Test(nearer.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionHit);
    EXPECT_EQ(rig.Test(sphere.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionMiss);
    ASSERT_EQ(rig.hits.Count(), 1);
    TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{0, 0, -6, 1});
    EXPECT_NEAR(rig.hits[0]->Distance(), q.z, 1e-5f);
}

TEST(CurvedNodeSelection, SphereVolumeTestsFollowTheModeUnderSimilaritiesOnly)
{
    PickRig rig;
    Objects::AutoPtr<SphereNode<double>> sphere(
        new SphereNode<double>(new Objects::Sphere<double>({10, 0, 0}, 1)));
    // The node's matrix carries the centre; doubled, the radius is 2.
    Objects::AutoPtr<Objects::SharedMatrix> doubled(Scaled(2, 2, 2));
    // The matrix given to the rig supplies the centre outright: it lies at x = 20, not at the
    // model's 10 doubled and shifted. With radius 2 the sphere covers x from 18 to 22.
    doubled->Matrix().M41(20);
    // A region at 23 with radius 1.5 reaches down to 21.5, so it crosses the sphere without
    // holding it. The one at 23.5 with radius 1.6 reaches 21.9, which an unscaled radius, ending
    // at 21, would not meet. Modes 1 and 2 both want the sphere wholly inside.
    ExpectRegionCases(
        rig, sphere.Get(), doubled.Get(),
        {
            {"sphere holding it, mode 1", 1, SphereAt(20, 0, 0, 3), Devices::eSelectionHit},
            {"sphere holding it, mode 2", 2, SphereAt(20, 0, 0, 3), Devices::eSelectionHit},
            {"sphere crossing, mode 3", 3, SphereAt(23, 0, 0, 1.5f), Devices::eSelectionHit},
            {"sphere crossing, mode 1", 1, SphereAt(23, 0, 0, 1.5f), Devices::eSelectionMiss},
            {"sphere crossing, mode 2", 2, SphereAt(23, 0, 0, 1.5f), Devices::eSelectionMiss},
            {"a scaled radius reaches", 3, SphereAt(23.5f, 0, 0, 1.6f), Devices::eSelectionHit},
            {"sphere apart", 3, SphereAt(25, 0, 0, 1), Devices::eSelectionMiss},
            {"cube crossing, mode 3", 3, CubeFrom({21, -1, -1}, {30, 1, 1}), Devices::eSelectionHit},
            {"cube crossing, mode 1", 1, CubeFrom({21, -1, -1}, {30, 1, 1}), Devices::eSelectionMiss},
            {"cube holding it, mode 1", 1, CubeFrom({17, -3, -3}, {23, 3, 3}), Devices::eSelectionHit},
            {"cube in its frame", 1, CubeFrom({-3, -3, -3}, {3, 3, 3}, TurnedAndMoved(20, 0, 0)),
             Devices::eSelectionHit},
            {"cylinder crossing", 3, CylinderOf(1, 2, Translated(22.5f, 0, 0)), Devices::eSelectionHit},
            {"cylinder holding it, mode 1", 1, CylinderOf(3, 6, Translated(20, 0, 0)),
             Devices::eSelectionHit},
            {"cylinder apart", 3, CylinderOf(1, 2, Translated(30, 0, 0)), Devices::eSelectionMiss},
        });
    rig.sc.mode = Vyx::Devices::eSelectCrossing;
    Objects::AutoPtr<Objects::SharedMatrix> shear(Sheared());
    Objects::AutoPtr<Objects::SharedMatrix> shearedRegion(Sheared());
    // A sheared sphere is no longer a sphere, so the node declines even regions large enough to
    // hold it.
    EXPECT_EQ(rig.Test(sphere.Get(), SphereAt(0, 0, 0, 50), shear.Get()), Devices::eSelectionNotHandled);
    EXPECT_EQ(rig.Test(sphere.Get(), CubeFrom({-50, -50, -50}, {50, 50, 50}), shear.Get()),
              Devices::eSelectionNotHandled);
    EXPECT_EQ(rig.Test(sphere.Get(), CylinderOf(50, 50), shear.Get()), Devices::eSelectionNotHandled);
    // The identity node matrix leaves the region's own shear as the only reason to decline.
    EXPECT_EQ(rig.Test(sphere.Get(), CubeFrom({-50, -50, -50}, {50, 50, 50}, shearedRegion.Get()),
                       Objects::SharedMatrix::Identity()),
              Devices::eSelectionNotHandled)
        << "the region's matrix is guarded too";
    EXPECT_EQ(rig.Test(sphere.Get(), rig.PointOver({0, 0, 0}), shear.Get()), Devices::eSelectionHit)
        << "pick rays still answer";
}

TEST(CurvedNodeSelection, ATorusAnswersSphereRegionsOnlyAndADiskNone)
{
    PickRig rig;
    Objects::AutoPtr<TorusNode<float>> torus(
        new TorusNode<float>(new Objects::Torus<float>({5, 0, 0}, 3, 1, {0, 0, 1})));
    Objects::AutoPtr<Objects::SharedMatrix> turned(TurnedAndMoved(5, 0, 0));
    // The ring's centre again comes from the matrix, at (5, 0, 0). Its tube lies between 2 and 4
    // from there, so a sphere of radius 1 at the centre sits in the hole and one of radius 4.5
    // holds the whole ring. Mode 2 misses even then, unlike for a sphere node.
    ExpectRegionCases(
        rig, torus.Get(), turned.Get(),
        {
            {"on the tube, mode 3", 3, SphereAt(8, 0, 0, 0.5f), Devices::eSelectionHit},
            {"in the hole", 3, SphereAt(5, 0, 0, 1), Devices::eSelectionMiss},
            {"holding it, mode 1", 1, SphereAt(5, 0, 0, 4.5f), Devices::eSelectionHit},
            {"on the tube, mode 1", 1, SphereAt(8, 0, 0, 0.5f), Devices::eSelectionMiss},
            {"holding it, mode 2", 2, SphereAt(5, 0, 0, 4.5f), Devices::eSelectionMiss},
            {"a point", 3, rig.PointOver({8, 0, 0}), Devices::eSelectionNotHandled},
            {"a cube", 3, CubeFrom({-50, -50, -50}, {50, 50, 50}), Devices::eSelectionNotHandled},
            {"a cylinder", 3, CylinderOf(50, 50), Devices::eSelectionNotHandled},
        });
    rig.sc.mode = Vyx::Devices::eSelectCrossing;
    Objects::AutoPtr<Objects::SharedMatrix> shear(Sheared());
    EXPECT_EQ(rig.Test(torus.Get(), SphereAt(0, 0, 0, 50), shear.Get()), Devices::eSelectionNotHandled);

    Objects::AutoPtr<DiskNode<double>> disk(
        new DiskNode<double>(new Objects::Disk<double>({0, 0, 0}, 2, {0, 0, 1})));
    for (Devices::ISelectionRegion* region :
         std::vector<Devices::ISelectionRegion*>{rig.PointOver({0, 0, 0}), SphereAt(0, 0, 0, 5),
                                                 CubeFrom({-5, -5, -5}, {5, 5, 5}), CylinderOf(5, 5)})
        EXPECT_EQ(rig.Test(disk.Get(), region), Devices::eSelectionNotHandled);
    // Regions that were missed or declined, the disk's included, must add nothing to the list.
    EXPECT_EQ(rig.hits.Count(), 2) << "only the torus's two hits";
}

TEST(CurvedNodeSelection, ADiskNodeKeepsItsDiskAfterANewModel)
{
    Objects::AutoPtr<Objects::Disk<float>> disk(new Objects::Disk<float>({0, 0, 0}, 1, {0, 0, 1}));
    Objects::AutoPtr<DiskNode<float>> node(new DiskNode<float>(disk.Get()));
    // Three references exist here: the test's, the model's and the node's own. The new model drops
    // one, the copy adds only an own reference, and with both nodes gone the test's remains.
    const int held = disk->RefCount();
    node->Model(new Objects::Disk<float>({1, 0, 0}, 2, {0, 0, 1}));
    EXPECT_EQ(disk->RefCount(), held - 1) << "the model's reference goes, the node's own stays";
    Objects::AutoPtr<DiskNode<float>> copy(new DiskNode<float>(*node));
    EXPECT_EQ(disk->RefCount(), held) << "a copy shares it";
    copy = nullptr;
    node = nullptr;
    EXPECT_EQ(disk->RefCount(), 1);
}
} // namespace SurfaceTests
