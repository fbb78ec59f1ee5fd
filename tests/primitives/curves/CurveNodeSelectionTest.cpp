/*
 * Runs pick rays and volume regions against curve nodes and checks the answer: hit, miss, or not
 * handled, which is distinct from a miss. A rig supplies the selection context, the list of hits
 * and the regions for a pick over a world point. Hits are also looked up in that list, so a result
 * left there by one query can matter to the next one when only the closest hit is wanted. Circles
 * and arcs judge spheres themselves, while other curves, regions or matrices may be left
 * unhandled.
 */
#include "picking/GFXIntersectionCreator.h"
#include "picking/GFXItemIntersection.h"
#include "picking/SelectionState.h"
#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SphereRegion.h"
#include "primitives/curves/CircleArcNode.h"
#include "primitives/curves/CircleNode.h"
#include "primitives/curves/EllipseNode.h"
#include "primitives/curves/LineSegmentNode.h"
#include "primitives/curves/NurbsCurveNode.h"
#include "primitives/curves/RayNode.h"
#include "primitives/curves/XLineNode.h"
#include "primitives/nodes/TransformHelpers.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace CurveTests
{
namespace
{
// A sphere region that reports another type code.
class CodedSphere : public Devices::SphereRegion
{
public:
    CodedSphere(const vec3<float>& c, float r, int code) : SphereRegion(c, r), mCode(code) {}
    // Only the reported code changes; centre and radius still come from the real sphere region.
    int RegionType() const override { return mCode; }

private:
    int mCode;
};

// A region that claims to be a sphere and is none.
class FakeSphere : public Devices::ISelectionRegion
{
public:
    // The type code says sphere, but the class does not derive from SphereRegion, so a node that
    // trusts the code finds no sphere behind it.
    int RegionType() const override { return Devices::eRegionSphere; }
};

} // namespace

// A pick ray is cut with the curve's plane, and the curve point nearest to that cut decides. This
// makes circles and arcs outlines for picking: their inside is a miss.
TEST(CurveNodeSelection, PickRaysJudgeTheCurvePointNearestToWhereTheyPierceItsPlane)
{
    PickRig rig;
    Objects::AutoPtr<CircleNode<float>> circle(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 2, {0, 0, 1})));
    ASSERT_EQ(rig.Test(circle.Get(), rig.PointOver({2, 0, 0})), Devices::eSelectionHit);
    ASSERT_EQ(rig.hits.Count(), 1);
    // The list holds the general intersection type, so the record is asked for by its interface ID
    // before the cast.
    auto* record =
        static_cast<GFXItemIntersection*>(rig.hits[0]->GetInterface(GFXItemIntersection::InterfaceID()));
    ASSERT_NE(record, nullptr) << "the scene graph's record";
    EXPECT_EQ(record->HitRenderNode(), circle.Get());
    EXPECT_EQ(record->WorldMatrix(), circle->WorldMatrix());
    EXPECT_EQ(record->Flags() & 1u, 1u) << "it names a node";
    EXPECT_GT(record->Distance(), 0.0f);
    EXPECT_LT(record->Distance(), 1.0f);

    // Through the centre the pick is judged on the circle itself: a miss.
    EXPECT_EQ(rig.Test(circle.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionMiss);
    // A pick ray in the circle's plane never pierces it.
    Objects::AutoPtr<CircleNode<double>> edgeOn(
        new CircleNode<double>(new Objects::Circle<double>({0, 0, 0}, 2, {0, 1, 0})));
    EXPECT_EQ(rig.Test(edgeOn.Get(), rig.PointOver({2, 0, 0})), Devices::eSelectionMiss);

    // The shared identity and a separate identity give the same answers.
    Objects::AutoPtr<CircleNode<double>> twin(
        new CircleNode<double>(new Objects::Circle<double>({0, 0, 0}, 2, {0, 0, 1})));
    // Equal in value to the shared identity but a different object, so a shortcut that compares
    // pointers does not apply and the general path has to agree.
    Objects::AutoPtr<Objects::SharedMatrix> separate(new Objects::SharedMatrix());
    EXPECT_EQ(rig.Test(twin.Get(), rig.PointOver({0, 2, 0}), Objects::SharedMatrix::Identity()),
              Devices::eSelectionHit);
    EXPECT_EQ(rig.Test(twin.Get(), rig.PointOver({0, 2, 0}), separate.Get()), Devices::eSelectionHit);
    // The point lies in the plane but 1 unit outside the radius of 2.
    EXPECT_EQ(rig.Test(twin.Get(), rig.PointOver({0, 3, 0}), separate.Get()), Devices::eSelectionMiss);

    // An arc answers on its own part of the circle only.
    Objects::AutoPtr<CircleArcNode<float>> arc(
        new CircleArcNode<float>(new Objects::CircleArc<float>({0, 0, 0}, {2, 0, 0}, {0, 0, 1}, 3.14159f)));
    // The arc runs half a turn from (2, 0, 0) over (0, 2, 0). The point (0, -2, 0) below is on the
    // same circle but on the half that is left out.
    EXPECT_EQ(rig.Test(arc.Get(), rig.PointOver({0, 2, 0})), Devices::eSelectionHit);
    EXPECT_EQ(rig.Test(arc.Get(), rig.PointOver({0, -2, 0})), Devices::eSelectionMiss);
}

// With the closest-hit option, a pick counts only if it is nearer than the nearest record already
// in the list. Without it, the list's content plays no part.
TEST(CurveNodeSelection, TheDepthLimitIsTheListsMinimumForTheClosestHitOnly)
{
    PickRig rig;
    Objects::AutoPtr<LineSegmentNode<float>> segment(
        new LineSegmentNode<float>(new Objects::LineSegment<float>({-1, 0, 0}, {1, 0, 0})));
    Objects::AutoPtr<Devices::IIntersection> near(rig.hits.NewItemIntersection());
    // A planted record very close to the eye, nearer than the segment can be.
    near->Distance(0.01f);
    rig.hits.Add(near.Get());
    EXPECT_EQ(rig.Test(segment.Get(), rig.PointOver({0.5f, 0, 0})), Devices::eSelectionHit)
        << "without the closest-hit option every hit is added";
    // The planted record and the segment's own.
    EXPECT_EQ(rig.hits.Count(), 2);
    rig.sc.options = 1;
    EXPECT_EQ(rig.Test(segment.Get(), rig.PointOver({0.5f, 0, 0})), Devices::eSelectionMiss)
        << "farther than the list's nearest";
    // An empty list sets no limit, so the pick that just failed succeeds with the same option.
    rig.hits.Clear();
    EXPECT_EQ(rig.Test(segment.Get(), rig.PointOver({0.5f, 0, 0})), Devices::eSelectionHit);
    EXPECT_EQ(rig.Test(segment.Get(), rig.PointOver({3, 0, 0})), Devices::eSelectionMiss)
        << "beyond the segment's end the nearest point is its end";

    Objects::AutoPtr<RayNode<double>> ray(
        new RayNode<double>(new Objects::Ray<double>({0, -1, 0}, {0, 1, 0})));
    // The segment's record is still in the list; turning the option off keeps it from limiting the
    // picks that follow.
    rig.sc.options = 0;
    EXPECT_EQ(rig.Test(ray.Get(), rig.PointOver({0, 3, 0})), Devices::eSelectionHit);
    // The ray starts at y = -1 and runs upward, so y = -3 is 2 units behind it. The infinite line
    // below has no such end and is hit at the same place.
    EXPECT_EQ(rig.Test(ray.Get(), rig.PointOver({0, -3, 0})), Devices::eSelectionMiss) << "behind its origin";
    Objects::AutoPtr<XLineNode<float>> line(
        new XLineNode<float>(new Objects::XLine<float>({0, -1, 0}, {0, 1, 0})));
    EXPECT_EQ(rig.Test(line.Get(), rig.PointOver({0, -3, 0})), Devices::eSelectionHit);
    // The sphere does cut the line, but lines answer pick rays only, so the result is not handled
    // and not a miss.
    EXPECT_EQ(rig.Test(line.Get(), new Devices::SphereRegion({0, 0, 0}, 5)), Devices::eSelectionNotHandled);
}

// Runs a table of spheres against a circle of radius 2, then checks masked type codes, scaled
// matrices and arcs.
TEST(CurveNodeSelection, SphereRegionsHitByContainmentOrCrossingAsTheModeSays)
{
    PickRig rig;
    Objects::AutoPtr<CircleNode<float>> circle(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 2, {0, 0, 1})));
    struct Case
    {
        vec3<float> center;
        float radius;
        // Modes 1 and 2 want the whole circle inside the sphere; mode 3 also takes a sphere that
        // only crosses it. The sphere of radius 1 at the centre fails even mode 3, since the
        // circle stays 2 units away.
        int mode;
        Devices::ENodeSelectionResult expected;
    } cases[] = {
        {{0, 0, 0}, 3, 1, Devices::eSelectionHit},     {{0, 0, 0}, 3, 2, Devices::eSelectionHit},
        {{0, 0, 0}, 3, 3, Devices::eSelectionHit},     {{2, 0, 0}, 0.5f, 3, Devices::eSelectionHit},
        {{2, 0, 0}, 0.5f, 1, Devices::eSelectionMiss}, {{2, 0, 0}, 0.5f, 2, Devices::eSelectionMiss},
        {{0, 0, 0}, 1, 3, Devices::eSelectionMiss},    {{9, 9, 9}, 1, 3, Devices::eSelectionMiss},
    };
    for (const Case& c : cases)
    {
        rig.sc.mode = static_cast<Vyx::Devices::ESelectionMode>(c.mode);
        rig.sc.options = 1; // volume hits are added whatever the closest-hit option
        // Clearing for each case makes the count at the end exactly 1 or 0.
        rig.hits.Clear();
        EXPECT_EQ(rig.Test(circle.Get(), new Devices::SphereRegion(c.center, c.radius)), c.expected)
            << c.center.x << " r " << c.radius << " mode " << c.mode;
        EXPECT_EQ(rig.hits.Count(), c.expected == Devices::eSelectionHit ? 1 : 0);
    }
    // Type codes count by their low 28 bits.
    rig.sc.mode = Vyx::Devices::eSelectCrossing;
    // Masking 0x10000080 to its low 28 bits leaves 0x80, which must still be taken for a sphere.
    EXPECT_EQ(rig.Test(circle.Get(), new CodedSphere({2, 0, 0}, 0.5f, 0x10000080)), Devices::eSelectionHit);

    // Under a similarity the circle grows with the matrix; under another
    // matrix the sphere test is left to the items.
    Objects::AutoPtr<CircleNode<float>> unit(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 1, {0, 0, 1})));
    // A uniform scale of 2 turns the unit circle into one of radius 2. The sphere at (2, 0, 0)
    // then touches it, while the one at (1, 0, 0) would only touch the unscaled circle.
    Objects::AutoPtr<Objects::SharedMatrix> twice(Scaled(2, 2, 2));
    EXPECT_EQ(rig.Test(unit.Get(), new Devices::SphereRegion({2, 0, 0}, 0.1f), twice.Get()),
              Devices::eSelectionHit);
    EXPECT_EQ(rig.Test(unit.Get(), new Devices::SphereRegion({1, 0, 0}, 0.1f), twice.Get()),
              Devices::eSelectionMiss);
    // Stretched along one axis the circle becomes an ellipse, which a single radius cannot
    // describe. The query is declined although (2, 0, 0) lies on the curve.
    Objects::AutoPtr<Objects::SharedMatrix> stretched(Scaled(2, 1, 1));
    EXPECT_EQ(rig.Test(unit.Get(), new Devices::SphereRegion({2, 0, 0}, 0.1f), stretched.Get()),
              Devices::eSelectionNotHandled);

    Objects::AutoPtr<CircleArcNode<double>> arc(
        new CircleArcNode<double>(new Objects::CircleArc<double>({5, 0, 0}, {7, 0, 0}, {0, 0, 1}, 3.14159)));
    // The arc has radius 2 around (5, 0, 0) and covers the half with positive y, so (5, 2, 0) is
    // on it and (5, -2, 0) is not.
    EXPECT_EQ(rig.Test(arc.Get(), new Devices::SphereRegion({5, 2, 0}, 0.5f)), Devices::eSelectionHit);
    EXPECT_EQ(rig.Test(arc.Get(), new Devices::SphereRegion({5, -2, 0}, 0.5f)), Devices::eSelectionMiss);
}

// Declining a query must be quiet and leave no record. An error is reported only for a region that
// lies about its type.
TEST(CurveNodeSelection, OtherRegionsCurvesAndNodesWithoutModelsAreNotHandled)
{
    PickRig rig;
    Reports reports;
    Objects::AutoPtr<CircleNode<float>> circle(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 2, {0, 0, 1})));
    // The cube holds the whole circle, yet the answer is not handled and nothing is reported.
    EXPECT_EQ(rig.Test(circle.Get(), new Devices::CubeRegion({-5, -5, -5}, {5, 5, 5})),
              Devices::eSelectionNotHandled);
    EXPECT_TRUE(reports.errors.empty());
    // The code leads into the sphere test, which finds no sphere region: that gives a miss with an
    // error, and not an unhandled query.
    EXPECT_EQ(rig.Test(circle.Get(), new FakeSphere()), Devices::eSelectionMiss);
    ASSERT_EQ(reports.errors.size(), 1u);
    EXPECT_EQ(reports.errors[0], "Invalid selection region.");

    Objects::AutoPtr<EllipseNode<float>> ellipse(
        new EllipseNode<float>(new Objects::Ellipse<float>({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2, 1)));
    // The point is on the ellipse, so the answer comes from the kind of curve and not from the
    // geometry.
    EXPECT_EQ(rig.Test(ellipse.Get(), rig.PointOver({2, 0, 0})), Devices::eSelectionNotHandled);
    Objects::AutoPtr<NurbsCurveNode<double>> nurbs(new NurbsCurveNode<double>(
        new Objects::NurbsCurve<double>(2, Points<double>({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), {})));
    EXPECT_EQ(rig.Test(nurbs.Get(), new Devices::SphereRegion({0, 0, 0}, 5)), Devices::eSelectionNotHandled);
    Objects::AutoPtr<CircleArcNode<float>> empty(new CircleArcNode<float>());
    // Without a model there is nothing to judge, and the node declines before looking at the
    // region.
    EXPECT_EQ(rig.Test(empty.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionNotHandled);
    Objects::AutoPtr<RayNode<float>> emptyRay(new RayNode<float>());
    EXPECT_EQ(rig.Test(emptyRay.Get(), rig.PointOver({0, 0, 0})), Devices::eSelectionNotHandled);
    // Covers all the queries above, since the list is not cleared in between.
    EXPECT_EQ(rig.hits.Count(), 0);
}

TEST(CurveNodeSelection, ARecordsCallbackCanStopTheQuery)
{
    PickRig rig;
    // Returning false asks for the query to stop once the record has been offered.
    rig.sc.callback = [](Devices::SelectionCBData&) { return false; };
    Objects::AutoPtr<CircleNode<float>> circle(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 2, {0, 0, 1})));
    ASSERT_NE(rig.state->SelectionState(), nullptr);
    // The stop does not take back the hit that caused it; it is passed on through the state's
    // flag, which is checked next.
    EXPECT_EQ(rig.Test(circle.Get(), new Devices::SphereRegion({0, 0, 0}, 3)), Devices::eSelectionHit);
    EXPECT_TRUE(rig.state->SelectionState()->Flags() & Devices::NodeState::kStop);
}
} // namespace CurveTests
