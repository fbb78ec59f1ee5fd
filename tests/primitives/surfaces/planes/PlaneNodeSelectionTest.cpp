/*
 * Checks how bounded and unbounded plane nodes answer picking by a ray and by spheres, cubes and
 * cylinders. Each test builds a PickRig, wraps a plane model in a node and hands node, region and
 * an optional world matrix to rig.Test; the returned result is the answer, and accepted hits
 * gather in rig.hits. That list and the settings in rig.sc outlive a single call, so a test clears
 * or sets them where a later check depends on them. Float and double nodes are mixed so that both
 * instantiations run.
 */
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
namespace
{
// A 4 x 4 square in the plane z = 0, from (-2, -2).
template <class T> BoundedPlaneNode<T>* Square()
{
    // The arguments are a corner and two side vectors, so x and y each run from -2 to -2 + 4 = 2.
    return new BoundedPlaneNode<T>(new Objects::BoundedPlane<T>({-2, -2, 0}, {4, 0, 0}, {0, 4, 0}));
}
} // namespace

TEST(PlaneNodeSelection, ABoundedPlaneIsPickedWithinItsSidesAtTheDepthOfItsPoint)
{
    PickRig rig;
    Objects::AutoPtr<BoundedPlaneNode<float>> square(Square<float>());
    // Asserted rather than expected, because hits[0] is read below and exists only after a hit.
    ASSERT_EQ(rig.Test(square.Get(), rig.PointOver({1, 1, 0})), Devices::eSelectionHit);
    vec4<float> q;
    // The recorded distance is a projected depth, not a length from the eye, so the picked point
    // goes through the same view-projection matrix to get the value to compare.
    TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{1, 1, 0, 1});
    EXPECT_NEAR(rig.hits[0]->Distance(), q.z, 1e-5f);
    // x = 3 lies one unit past the side at x = 2.
    EXPECT_EQ(rig.Test(square.Get(), rig.PointOver({3, 0, 0})), Devices::eSelectionMiss) << "beyond a side";

    // Double: the same answers through a moved frame.
    Objects::AutoPtr<BoundedPlaneNode<double>> wide(Square<double>());
    // Moved by 5, the square covers x from 3 to 7. The point x = 6 is 1 in the square's own frame
    // and hits; x = 1 is -4 there and misses, although it would hit the unmoved square.
    Objects::AutoPtr<Objects::SharedMatrix> moved(Translated(5, 0, 0));
    EXPECT_EQ(rig.Test(wide.Get(), rig.PointOver({6, 1, 0}), moved.Get()), Devices::eSelectionHit);
    EXPECT_EQ(rig.Test(wide.Get(), rig.PointOver({1, 1, 0}), moved.Get()), Devices::eSelectionMiss);

    // Behind the eye, or edge-on: a miss.
    Objects::AutoPtr<BoundedPlaneNode<float>> behind(new BoundedPlaneNode<float>(
        new Objects::BoundedPlane<float>({-50, -50, -20}, {100, 0, 0}, {0, 100, 0})));
    // The plane reaches 50 units to either side of the axis, so a miss can only come from its
    // place at z = -20, not from its sides.
    EXPECT_EQ(rig.Test(behind.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionMiss);
    // The square lies in y = 0 and contains the origin, so the ray runs along it and has no single
    // crossing point.
    Objects::AutoPtr<BoundedPlaneNode<float>> edgeOn(
        new BoundedPlaneNode<float>(new Objects::BoundedPlane<float>({-2, 0, -2}, {4, 0, 0}, {0, 0, 4})));
    EXPECT_EQ(rig.Test(edgeOn.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionMiss);
}

TEST(PlaneNodeSelection, ABoundedPlaneAtDepthOneAndAHalfThousandthsIsRecordedAndAtTwoIsNot)
{
    PickRig rig;
    // The window is opened up to 2 so that its far end cuts neither depth; what decides is the
    // fixed limit just above 1.
    rig.sc.NearFarClips(0.0f, 2.0f);
    for (float depth : {1.0005f, 1.002f})
    {
        // The wanted depth is turned back into a world z, and the plane is placed there.
        const float z = WorldZAtDepth(rig, depth);
        Objects::AutoPtr<BoundedPlaneNode<float>> plane(new BoundedPlaneNode<float>(
            new Objects::BoundedPlane<float>({-50, -50, z}, {100, 0, 0}, {0, 100, 0})));
        // A hit left over from the first depth would spoil the zero count expected for the second.
        rig.hits.Clear();
        rig.Test(plane.Get(), rig.PointOver({0, 0, z}));
        // 1.001 separates the two rounds: 1.0005 must leave one hit in the list, 1.002 none.
        if (depth < 1.001f)
        {
            ASSERT_EQ(rig.hits.Count(), 1);
            EXPECT_NEAR(rig.hits[0]->Distance(), depth, 1e-4f);
        }
        else
        {
            EXPECT_EQ(rig.hits.Count(), 0);
        }
    }
}

TEST(PlaneNodeSelection, BoundedPlaneVolumeTestsFollowTheSelectionMode)
{
    PickRig rig;
    // Turned a quarter and moved so that the square spans [8, 12] x [-2, 2].
    Objects::AutoPtr<BoundedPlaneNode<double>> square(Square<double>());
    Objects::AutoPtr<Objects::SharedMatrix> moved(TurnedAndMoved(12, -2, 0));
    // The number in each row is the selection mode. With mode 1 a region hits only when it holds
    // the whole square, so merely crossing it is a miss; with mode 3 crossing is enough.
    ExpectRegionCases(
        rig, square.Get(), moved.Get(),
        {
            {"sphere crossing, mode 3", 3, SphereAt(12, 0, 0, 1), Devices::eSelectionHit},
            {"sphere crossing, mode 1", 1, SphereAt(12, 0, 0, 1), Devices::eSelectionMiss},
            {"sphere holding it, mode 1", 1, SphereAt(10, 0, 0, 4), Devices::eSelectionHit},
            {"sphere holding it, mode 2", 2, SphereAt(10, 0, 0, 4), Devices::eSelectionMiss},
            {"cube crossing, mode 3", 3, CubeFrom({11, -1, -1}, {13, 1, 1}), Devices::eSelectionHit},
            {"cube crossing, mode 1", 1, CubeFrom({11, -1, -1}, {13, 1, 1}), Devices::eSelectionMiss},
            {"cube holding it, mode 1", 1, CubeFrom({7, -3, -1}, {13, 3, 1}), Devices::eSelectionHit},
            {"cube apart", 3, CubeFrom({13, -1, -1}, {15, 1, 1}), Devices::eSelectionMiss},
            {"cylinder in its frame", 3, CylinderOf(1, 1, Translated(10, 0, 0)), Devices::eSelectionHit},
            {"cylinder around it, mode 1", 1, CylinderOf(5, 2, Translated(10, 0, 0)), Devices::eSelectionHit},
            {"cylinder apart", 3, CylinderOf(1, 1, Translated(20, 0, 0)), Devices::eSelectionMiss},
        });
    // Volume hits are added whatever the closest-hit option, without distance.
    rig.hits.Clear();
    rig.sc.mode = Vyx::Devices::eSelectCrossing;
    // Option 1 is the closest-hit option, which makes a pick ray reject anything behind a hit
    // already recorded.
    rig.sc.options = 1;
    EXPECT_EQ(rig.Test(square.Get(), SphereAt(10, 0, 0, 1), moved.Get()), Devices::eSelectionHit);
    // The repeated call finds the first hit in the list and must still add its own, which brings
    // the count to 2.
    EXPECT_EQ(rig.Test(square.Get(), SphereAt(10, 0, 0, 1), moved.Get()), Devices::eSelectionHit);
    EXPECT_EQ(rig.hits.Count(), 2);
}

TEST(PlaneNodeSelection, AnUnboundedPlaneMeetsRaysAndRegionsAlongItsWholeExtent)
{
    PickRig rig;
    // z = 3, placed nowhere else: the model's own offset counts.
    Objects::AutoPtr<PlaneNode<float>> plane(
        new PlaneNode<float>(new Objects::XPlane<float>(vec3<float>{0, 0, 1}, 3)));
    // The point lies far off the axis, where a plane with sides could end; an unbounded one still
    // has to be met there.
    ASSERT_EQ(rig.Test(plane.Get(), rig.PointOver({40, -30, 3})), Devices::eSelectionHit);
    vec4<float> q;
    TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{40, -30, 3, 1});
    EXPECT_NEAR(rig.hits[0]->Distance(), q.z, 1e-4f);
    Objects::AutoPtr<PlaneNode<double>> behind(
        new PlaneNode<double>(new Objects::XPlane<double>(vec3<double>{0, 0, 1}, -20)));
    EXPECT_EQ(rig.Test(behind.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionMiss) << "behind the eye";
    // The plane x = 0 contains the ray through the origin, so they are parallel and no crossing
    // exists.
    Objects::AutoPtr<PlaneNode<float>> parallel(
        new PlaneNode<float>(new Objects::XPlane<float>(vec3<float>{1, 0, 0}, 0)));
    EXPECT_EQ(rig.Test(parallel.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionMiss) << "along the ray";

    Objects::AutoPtr<PlaneNode<double>> ground(
        new PlaneNode<double>(new Objects::XPlane<double>(vec3<double>{0, 1, 0}, 0)));
    // The ground y = 0 is lifted to y = 5, and the rows are laid out around that height: a sphere
    // at 5.5 with radius 1 spans 4.5 to 6.5 and crosses, one at 7 ends at 6 and misses.
    Objects::AutoPtr<Objects::SharedMatrix> lifted(Translated(0, 5, 0));
    // No finite region can hold an unbounded plane, so the mode 1 rows are misses. Mode 2 depends
    // on the kind of region: the crossing sphere hits, while the crossing cube misses and needs
    // mode 3.
    ExpectRegionCases(
        rig, ground.Get(), lifted.Get(),
        {
            {"sphere crossing, mode 2", 2, SphereAt(100, 5.5f, 0, 1), Devices::eSelectionHit},
            {"sphere crossing, mode 1", 1, SphereAt(100, 5.5f, 0, 1), Devices::eSelectionMiss},
            {"sphere above", 3, SphereAt(0, 7, 0, 1), Devices::eSelectionMiss},
            {"cube crossing, mode 3", 3, CubeFrom({-1, 4, -1}, {1, 6, 1}), Devices::eSelectionHit},
            {"cube crossing, mode 2", 2, CubeFrom({-1, 4, -1}, {1, 6, 1}), Devices::eSelectionMiss},
            {"cube below", 3, CubeFrom({-1, 0, -1}, {1, 4, 1}), Devices::eSelectionMiss},
            {"cube in its own frame", 3, CubeFrom({-1, -1, -1}, {1, 1, 1}, TurnedAndMoved(0, 5, 0)),
             Devices::eSelectionHit},
            {"cube moved off", 3, CubeFrom({-1, -1, -1}, {1, 1, 1}, Translated(0, 8, 0)),
             Devices::eSelectionMiss},
            {"cylinder crossing", 3, CylinderOf(1, 2, Translated(0, 5.5f, 0)), Devices::eSelectionHit},
            {"cylinder crossing, mode 1", 1, CylinderOf(1, 2, Translated(0, 5.5f, 0)),
             Devices::eSelectionMiss},
            {"cylinder apart", 3, CylinderOf(1, 2, Translated(0, 9, 0)), Devices::eSelectionMiss},
        });
}

TEST(PlaneNodeSelection, ARegionClaimingAKindItIsNotIsReportedForEveryKind)
{
    PickRig rig;
    Reports reports;
    Objects::AutoPtr<BoundedPlaneNode<float>> square(Square<float>());
    Objects::AutoPtr<PlaneNode<float>> plane(
        new PlaneNode<float>(new Objects::XPlane<float>(vec3<float>{0, 0, 1}, 0)));
    // Counts the reports expected so far, so that each pass proves exactly one new error and not
    // just some error.
    int expectedErrors = 0;
    for (APrimitiveNode* node :
         {static_cast<APrimitiveNode*>(square.Get()), static_cast<APrimitiveNode*>(plane.Get())})
        for (int code :
             {Devices::eRegionPoint, Devices::eRegionCube, Devices::eRegionSphere, Devices::eRegionCylinder})
        {
            // The region carries the code of a kind whose type it does not have, so the node must
            // report it and miss instead of reading it as that kind.
            EXPECT_EQ(rig.Test(node, new ClaimedRegion(code)), Devices::eSelectionMiss) << code;
            ASSERT_EQ(int(reports.errors.size()), ++expectedErrors);
            EXPECT_EQ(reports.errors.back(), "Invalid selection region.");
        }
    // A lasso is a kind the bounded plane does not answer at all: the result says so, and the
    // count stays at the 2 x 4 = 8 errors from the loop.
    EXPECT_EQ(rig.Test(square.Get(), new ClaimedRegion(Devices::eRegionLasso)),
              Devices::eSelectionNotHandled);
    EXPECT_EQ(int(reports.errors.size()), expectedErrors);
}
} // namespace SurfaceTests
