/*
 * Picks point nodes and point arrays through SelectTest and checks the result code, the records in
 * the hit list, and their depth and hit point. The pick rig supplies the view, the selection state
 * and the list; its Test method prepares region, node, matrix, culling and level, then asks the
 * node. Regions are either geometric ones built from world points or a scripted one with a fixed
 * answer, which separates what the node decides from what the region decides. Hits add up from one
 * Test to the next until the list is cleared.
 */
#include <vector>

#include "core/states/CullState.h"
#include "picking/GFXIntersectionCreator.h"
#include "picking/GFXItemIntersection.h"
#include "picking/GFXVertexIntersection.h"
#include "picking/SelectionState.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "primitives/nodes/TransformHelpers.h"
#include "primitives/points/PointArrayNode.h"
#include "primitives/points/PointNode.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace CurveTests
{
namespace
{
using Objects::AutoPtr;

// A region that counts its vertex tests and answers them as told: a hit
// lowers the limit to `depth` and names `index` (left alone when -2).
class ScriptedRegion : public Devices::ISelectionRegion
{
public:
    ScriptedRegion(bool answer, float depth, int index) : mAnswer(answer), mDepth(depth), mIndex(index) {}
    int RegionType() const override { return Devices::eRegionPolygon; }
    bool TestVerticesIn(int, int, const float*, const Objects::ADevMatrix&, const Objects::ALocale*,
                        const Devices::SelectionContext&, Devices::NodeState&, float& limit,
                        int& index) override
    {
        ++calls;
        if (mAnswer)
        {
            limit = mDepth;
            if (mIndex != -2)
                index = mIndex;
        }
        return mAnswer;
    }
    int calls = 0;

private:
    bool mAnswer;
    float mDepth;
    int mIndex;
};

// Picking on the rig's view, with a selection state on the root state and
// a hit list that makes the scene graph's records.
struct PointPickRig : CurveRig
{
    Devices::IIntersectionList hits;
    GFXIntersectionCreator creator;
    Devices::SelectionContext sc;
    SelectionState* prototype = new SelectionState();
    Reports reports;

    PointPickRig()
    {
        hits.Creator(&creator);
        state->Attach(prototype);
    }
    ~PointPickRig()
    {
        // The draw context comes from the base and outlives this body, so its region is cleared
        // first. The prototype was made with new in this struct and is deleted here.
        dc->SelectionRegion(nullptr);
        delete prototype;
    }
    Devices::NodeState& ns() { return *state->SelectionState(); }
    // The helper divides by w, so the result is a position in the view's normalized space, with z
    // as the depth that a hit there should report.
    vec3<float> Ndc(const vec3<float>& world)
    {
        vec4<float> q;
        TransformProject4f(dc->ViewProjMatrix(), q, vec4<float>{world.x, world.y, world.z, 1.0f});
        return {q.x, q.y, q.z};
    }
    Devices::PointRegion* PointOver(const vec3<float>& world)
    {
        const vec3<float> q = Ndc(world);
        return new Devices::PointRegion(q.x, q.y);
    }
    // The window pixel (y downward) of a world point on the rig's 100 x 100
    // viewport.
    vec3<float> Window(const vec3<float>& world)
    {
        // Maps -1..1 to 0..100 with y turned over: x = 0.5 gives 75, y = 0.5 gives 25. The depth
        // passes through unchanged.
        const vec3<float> q = Ndc(world);
        return {(q.x + 1.0f) * 50.0f, (1.0f - q.y) * 50.0f, q.z};
    }
    // A window rectangle with the world points a and b at its corners.
    Devices::RectangleRegion* RectangleOver(const vec3<float>& a, const vec3<float>& b)
    {
        const vec3<float> p = Window(a), q = Window(b);
        return new Devices::RectangleRegion({p.x, p.y}, {q.x, q.y});
    }
    // Takes over the region: the hold on it ends on return, so a caller that needs it later must
    // add a reference first. The region is initialized from the draw context before the node can
    // ask it anything. Node, world matrix, culling state and level are set afresh, so one rig can
    // run several tests in a row and a moved node is tested at its new place. The level is an int
    // so that values outside the named ones can be passed.
    Devices::ENodeSelectionResult Test(APrimitiveNode* node, Devices::ISelectionRegion* region, int level,
                                       ECullState cull = 0)
    {
        AutoPtr<Devices::ISelectionRegion> hold(region);
        if (region)
            region->Initialize(*dc, sc);
        dc->SelectionRegion(region);
        state->SpatialNode(node);
        state->WorldMatrix(node->WorldMatrix());
        state->CullingState(cull);
        ns().SelectionLevel(static_cast<Vyx::Devices::ESelectionLevel>(level));
        return node->SelectTest(*dc, sc, *state, &hits);
    }
    std::vector<int> Indices() const
    {
        std::vector<int> out;
        for (int i = 0; i < hits.Count(); ++i)
            out.push_back(hits[i]->Index());
        return out;
    }
};

// Runs each selection level against a region that says yes at depth 0.25, and reads from the call
// count whether the node asked it at all. A last run with a region that says no shows that the
// record depends on the answer.
template <class T> void PointLevelsDecideTheRecord()
{
    struct Case
    {
        int level;
        Devices::ENodeSelectionResult result;
        int calls;
        int recordLevel; // 0: no record
        const char* error;
    };
    // A point has no faces or edges, so those levels miss without a region test. Picking by
    // primitive gives a vertex record. For the unknown level 3 the region is still asked and the
    // level refused, hence one call, one error and no record.
    const std::vector<Case> cases = {
        {Devices::eLevelObject, Devices::eSelectionHit, 1, Devices::eLevelObject, nullptr},
        {Devices::eLevelFace, Devices::eSelectionMiss, 0, 0, nullptr},
        {Devices::eLevelEdge, Devices::eSelectionMiss, 0, 0, nullptr},
        {Devices::eLevelVertex, Devices::eSelectionHit, 1, Devices::eLevelVertex, nullptr},
        {Devices::eLevelByPrimitive, Devices::eSelectionHit, 1, Devices::eLevelVertex, nullptr},
        {3, Devices::eSelectionNotHandled, 1, 0, "Invalid Selection Type"},
    };
    for (const Case& c : cases)
    {
        PointPickRig rig;
        AutoPtr<PointNode<T>> node(new PointNode<T>(new Objects::Point<T>(1, 2, 0)));
        auto* region = new ScriptedRegion(true, 0.25f, 0);
        // Keeps the region alive past Test, so that its call count can be read.
        region->AddRef();
        EXPECT_EQ(rig.Test(node.Get(), region, c.level), c.result) << "level " << c.level;
        EXPECT_EQ(region->calls, c.calls) << "level " << c.level;
        region->ReleaseRef();
        ASSERT_EQ(rig.hits.Count(), c.recordLevel ? 1 : 0) << "level " << c.level;
        if (c.error)
            EXPECT_EQ(rig.reports.errors, std::vector<std::string>{c.error});
        else
            EXPECT_TRUE(rig.reports.errors.empty());
        if (!c.recordLevel)
            continue;
        Devices::IIntersection* record = rig.hits[0];
        EXPECT_EQ(record->SelectionLevel(), c.recordLevel) << "level " << c.level;
        EXPECT_EQ(record->Index(), 0);
        EXPECT_EQ(record->Distance(), 0.25f) << "the depth the region left in the limit";
        auto* scene =
            static_cast<GFXItemIntersection*>(record->GetInterface(GFXItemIntersection::InterfaceID()));
        auto* vertex =
            static_cast<GFXVertexIntersection*>(record->GetInterface(GFXVertexIntersection::InterfaceID()));
        EXPECT_EQ(scene ? scene->HitRenderNode() : vertex ? vertex->HitRenderNode() : nullptr, node.Get());
    }
    // A region that says no is a miss without a record.
    PointPickRig rig;
    AutoPtr<PointNode<T>> node(new PointNode<T>(new Objects::Point<T>(1, 2, 0)));
    EXPECT_EQ(rig.Test(node.Get(), new ScriptedRegion(false, 0, 0), Devices::eLevelObject),
              Devices::eSelectionMiss);
    EXPECT_EQ(rig.hits.Count(), 0);
}

TEST(PointNodeSelection, TheSelectionLevelChoosesItemOrVertexRecordsAndUnknownLevelsAreReported)
{
    PointLevelsDecideTheRecord<float>();
    PointLevelsDecideTheRecord<double>();
}

template <class T> void PointsArePickedWhereTheyAreDrawn()
{
    PointPickRig rig;
    AutoPtr<PointNode<T>> node(new PointNode<T>(new Objects::Point<T>(2, 1, 0)));
    const vec3<float> at = rig.Ndc({2, 1, 0});
    ASSERT_EQ(rig.Test(node.Get(), rig.PointOver({2, 1, 0}), Devices::eLevelObject), Devices::eSelectionHit);
    EXPECT_FLOAT_EQ(rig.hits[0]->Distance(), at.z) << "the projected depth of the point";
    // The point is stored relative to itself, so its local x is 0 although it stands at 2.
    EXPECT_EQ(rig.hits[0]->IntersectionPoint().x, 0.0f) << "the local point, without a hit-point mode";
    EXPECT_EQ(rig.Test(node.Get(), rig.PointOver({3, 1, 0}), Devices::eLevelObject), Devices::eSelectionMiss);

    // Moved, it is found at its new place only.
    node->Position(vec3<float>{-3.0f, 0.0f, 0.0f});
    // The first hit is still in the list here, so this miss is judged by the return value alone;
    // the list is cleared before the next record is read.
    EXPECT_EQ(rig.Test(node.Get(), rig.PointOver({2, 1, 0}), Devices::eLevelObject), Devices::eSelectionMiss);
    rig.hits.Clear();
    EXPECT_EQ(rig.Test(node.Get(), rig.PointOver({-3, 0, 0}), Devices::eLevelVertex), Devices::eSelectionHit);

    // A box wholly inside the region needs no test.
    rig.hits.Clear();
    // The region would say no, so the hit can come from the culling state alone.
    EXPECT_EQ(rig.Test(node.Get(), new ScriptedRegion(false, 0, 0), Devices::eLevelObject, CullState::Inside),
              Devices::eSelectionHit);
    // This is the starting depth limit, which no region test has lowered.
    EXPECT_EQ(rig.hits[0]->Distance(), 1.001f);

    // Hit-point mode 2 asks for the hit in the region's frame: the window,
    // homogeneous (undivided) unless the projective bit is set.
    rig.hits.Clear();
    rig.sc.intersectionPoint = 2;
    ASSERT_EQ(rig.Test(node.Get(), rig.PointOver({-3, 0, 0}), Devices::eLevelObject), Devices::eSelectionHit);
    const vec3<float> window = rig.Window({-3, 0, 0});
    const vec3<float> q = rig.hits[0]->IntersectionPoint();
    // With w = 10, a window x of 20 would come out as 200.
    EXPECT_NEAR(q.x, window.x * 10.0f, 1e-3f) << "affine: times w (10 at the view distance)";
    rig.hits.Clear();
    rig.sc.intersectionPoint = 2 | 4;
    ASSERT_EQ(rig.Test(node.Get(), rig.PointOver({-3, 0, 0}), Devices::eLevelObject), Devices::eSelectionHit);
    EXPECT_NEAR(rig.hits[0]->IntersectionPoint().x, window.x, 1e-4f) << "projective: divided by w";
    EXPECT_NEAR(rig.hits[0]->IntersectionPoint().y, window.y, 1e-4f);
    EXPECT_NEAR(rig.hits[0]->IntersectionPoint().z, window.z, 1e-5f);
}

TEST(PointNodeSelection, APointIsPickedWhereItIsDrawnAlsoAfterPositionMovedIt)
{
    PointsArePickedWhereTheyAreDrawn<float>();
    PointsArePickedWhereTheyAreDrawn<double>();
}

// The first point, at x = -4, is the origin, so the local x values of the five are 0, 2, 4, 6 and
// 8.
template <class T> PointArrayNode<T>* FivePointsOnALine()
{
    const vec3<T> points[5] = {{-4, 0, 0}, {-2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    return new PointArrayNode<T>(new Objects::PointArray<T>(points, 5));
}

// An empty array has to miss before anything else counts: level 3, which a single point reports as
// invalid, must give no error here, and a region scripted to say yes must not turn the miss into a
// hit.
template <class T> void EmptyArraysAreNeverTested()
{
    for (int level : {1, 3, 8, 16})
    {
        PointPickRig rig;
        AutoPtr<PointArrayNode<T>> node(new PointArrayNode<T>(new Objects::PointArray<T>()));
        auto* region = new ScriptedRegion(true, 0.5f, 0);
        EXPECT_EQ(rig.Test(node.Get(), region, level), Devices::eSelectionMiss) << "level " << level;
        EXPECT_TRUE(rig.reports.errors.empty()) << "the count is tested before the level";
    }
}

TEST(PointArraySelection, AnEmptyArrayMissesAtEveryLevel)
{
    EmptyArraysAreNeverTested<float>();
    EmptyArraysAreNeverTested<double>();
}

// Vertex levels give a record for every covered point instead of choosing one. The list is cleared
// between the runs, because the indices and counts are compared as a whole.
template <class T> void VertexLevelsGiveOneHitPerPointInTheRegion()
{
    PointPickRig rig;
    rig.sc.options = 1; // closest only: vertex hits are all added all the same
    AutoPtr<PointArrayNode<T>> node(FivePointsOnALine<T>());
    // The pick point lies far from the line, so the five hits come from the culling state and not
    // from the region.
    ASSERT_EQ(rig.Test(node.Get(), rig.PointOver({100, 100, 0}), Devices::eLevelVertex, CullState::Inside),
              Devices::eSelectionHit);
    EXPECT_EQ(rig.Indices(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (int i = 0; i < rig.hits.Count(); ++i)
    {
        EXPECT_EQ(rig.hits[i]->SelectionLevel(), Devices::eLevelVertex);
        EXPECT_EQ(rig.hits[i]->IntersectionPoint().x, float(2 * i)) << "relative to the first point";
    }

    // The region decides: the points it covers, in order.
    rig.hits.Clear();
    // From -2.5 to 2.5 in x the rectangle covers the points at -2, 0 and 2, which are indices 1, 2
    // and 3.
    ASSERT_EQ(
        rig.Test(node.Get(), rig.RectangleOver({-2.5f, -1, 0}, {2.5f, 1, 0}), Devices::eLevelByPrimitive),
        Devices::eSelectionHit);
    EXPECT_EQ(rig.Indices(), (std::vector<int>{1, 2, 3}));
    for (int i = 0; i < rig.hits.Count(); ++i)
    {
        auto* record = static_cast<GFXVertexIntersection*>(
            rig.hits[i]->GetInterface(GFXVertexIntersection::InterfaceID()));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->HitRenderNode(), node.Get());
    }
    // A pointer left in the state would dangle once the node is deleted.
    EXPECT_EQ(rig.ns().VertexArray(), nullptr) << "the state keeps no pointer to the node's positions";

    // With a hit-point mode the records carry the points in the region's
    // frame.
    rig.hits.Clear();
    rig.sc.intersectionPoint = 2 | 4;
    ASSERT_EQ(rig.Test(node.Get(), rig.PointOver({4, 0, 0}), Devices::eLevelVertex), Devices::eSelectionHit);
    ASSERT_EQ(rig.Indices(), std::vector<int>{4});
    EXPECT_NEAR(rig.hits[0]->IntersectionPoint().x, rig.Window({4, 0, 0}).x, 1e-4f);

    rig.hits.Clear();
    EXPECT_EQ(rig.Test(node.Get(), rig.RectangleOver({5, 5, 0}, {6, 6, 0}), Devices::eLevelVertex),
              Devices::eSelectionMiss);
    EXPECT_EQ(rig.hits.Count(), 0);
}

TEST(PointArraySelection, VertexLevelsGiveOneVertexHitPerPointInTheRegionInArrayOrder)
{
    VertexLevelsGiveOneHitPerPointInTheRegion<float>();
    VertexLevelsGiveOneHitPerPointInTheRegion<double>();
}

// At object level the whole array yields one record or none, and the mode and the kind of region
// decide how many points must be covered.
template <class T> void ObjectLevelFollowsTheSelectionMode()
{
    struct Case
    {
        const char* what;
        int mode;
        bool pointRegion; // else a rectangle
        vec3<float> a, b; // the rectangle's corners, or a = the pick point
        Devices::ENodeSelectionResult result;
    };
    // A rectangle that starts at x = -3 leaves out the point at -4 and misses in modes 1, 2 and 3,
    // even though it covers the other four. A pick point in mode 3 needs just one point under it.
    // Mode 7 misses although its rectangle covers everything, and is reported once.
    const std::vector<Case> cases = {
        {"inside, all covered", 1, false, {-5, -1, 0}, {5, 1, 0}, Devices::eSelectionHit},
        {"inside, part covered", 1, false, {-3, -1, 0}, {5, 1, 0}, Devices::eSelectionMiss},
        {"crossing, all covered", 3, false, {-5, -1, 0}, {5, 1, 0}, Devices::eSelectionHit},
        {"crossing, part covered by a rectangle", 3, false, {-3, -1, 0}, {5, 1, 0}, Devices::eSelectionMiss},
        {"outline, part covered by a rectangle", 2, false, {-3, -1, 0}, {5, 1, 0}, Devices::eSelectionMiss},
        {"crossing, a pick point on one point", 3, true, {2, 0, 0}, {}, Devices::eSelectionHit},
        {"crossing, a pick point beside the points", 3, true, {1, 0, 0}, {}, Devices::eSelectionMiss},
        {"an unknown mode", 7, false, {-5, -1, 0}, {5, 1, 0}, Devices::eSelectionMiss},
    };
    for (const Case& c : cases)
    {
        PointPickRig rig;
        rig.sc.mode = static_cast<Vyx::Devices::ESelectionMode>(c.mode);
        AutoPtr<PointArrayNode<T>> node(FivePointsOnALine<T>());
        Devices::ISelectionRegion* region = c.pointRegion
                                                ? static_cast<Devices::ISelectionRegion*>(rig.PointOver(c.a))
                                                : rig.RectangleOver(c.a, c.b);
        EXPECT_EQ(rig.Test(node.Get(), region, Devices::eLevelObject), c.result) << c.what;
        EXPECT_EQ(rig.hits.Count(), c.result == Devices::eSelectionHit ? 1 : 0) << c.what;
        EXPECT_EQ(rig.reports.errors.size(), c.mode == 7 ? 1u : 0u) << c.what;
        if (rig.hits.Count() == 1)
        {
            EXPECT_EQ(rig.hits[0]->SelectionLevel(), Devices::eLevelObject) << c.what;
        }
    }
}

TEST(PointArraySelection, ObjectLevelGivesOneItemHitByTheSelectionMode)
{
    ObjectLevelFollowsTheSelectionMode<float>();
    ObjectLevelFollowsTheSelectionMode<double>();
}

// Puts a record in the list beforehand, once slightly farther than the point under the pick and
// once slightly nearer. With closest-only on, its distance becomes the limit: a nearer hit
// replaces the record, while a farther one is a miss and leaves it in place.
template <class T> void ClosestOnlyStartsFromTheFirstRecord()
{
    PointPickRig probe;
    const float depth = probe.Ndc({2, 0, 0}).z;
    for (float first : {depth + 0.01f, depth - 0.01f})
    {
        PointPickRig rig;
        rig.sc.options = 1;
        AutoPtr<Devices::IIntersection> earlier(rig.hits.NewItemIntersection());
        earlier->Distance(first);
        rig.hits.Add(earlier.Get());
        AutoPtr<PointArrayNode<T>> node(FivePointsOnALine<T>());
        const bool nearer = depth < first;
        EXPECT_EQ(rig.Test(node.Get(), rig.PointOver({2, 0, 0}), Devices::eLevelObject),
                  nearer ? Devices::eSelectionHit : Devices::eSelectionMiss);
        ASSERT_EQ(rig.hits.Count(), 1) << "the nearest record is kept";
        EXPECT_FLOAT_EQ(rig.hits[0]->Distance(), nearer ? depth : first);
        if (nearer)
        {
            // The pick is on x = 2, which lies 2 - (-4) = 6 from the origin.
            EXPECT_EQ(rig.hits[0]->IntersectionPoint().x, 6.0f) << "the covered point, local";
        }
    }
}

TEST(PointArraySelection, ClosestOnlyStartsTheDepthLimitAtTheFirstRecord)
{
    ClosestOnlyStartsFromTheFirstRecord<float>();
    ClosestOnlyStartsFromTheFirstRecord<double>();
}

TEST(PointArraySelection, ARegionThatHitsWithoutNamingAPointHitsTheFirstPoint)
{
    PointPickRig rig;
    rig.sc.mode = Vyx::Devices::eSelectWindow;
    AutoPtr<PointArrayNode<float>> node(FivePointsOnALine<float>());
    // An index of -2 makes the region leave the caller's index as it found it, so the record must
    // fall back on the first point, whose local x is 0.
    ASSERT_EQ(rig.Test(node.Get(), new ScriptedRegion(true, 0.5f, -2), Devices::eLevelObject),
              Devices::eSelectionHit);
    EXPECT_EQ(rig.hits[0]->IntersectionPoint().x, 0.0f);
    // The region wrote 0.5 into the limit it was given, but for an array without closest-only that
    // value does not reach the record.
    EXPECT_EQ(rig.hits[0]->Distance(), 1.001f) << "without closest-only the limit stays";
}
} // namespace
} // namespace CurveTests
