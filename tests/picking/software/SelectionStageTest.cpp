/*
 * Runs the selection stage on small scenes and checks which records each query leaves in the hit
 * list. The fixture's set-up fills one world with boxes, a group and an instanced mesh; a test
 * then changes the shared context, builds a region and calls Query, which feeds the stage's
 * arguments and runs it once. Changes to the context carry over to the next query, and records
 * pile up in the list until a test clears it, so the order of steps inside a test matters. Hits
 * are compared by node pointer, as multisets where their order is not at issue. Further tests call
 * ConvertRegion directly, read the errors the stage reports for its arguments, and compare picks
 * that prune early with picks that visit every node.
 */
#include <functional>
#include <string>

#include "tests/picking/software/SelectionTestSupport.h"

#include "picking/GFXIntersectionCreator.h"
#include "picking/software/SelectionFilterAgent.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "platform/objects/factory/ClassFactory.h"

using namespace SelectionTests;

namespace
{
// Two boxes apart, a group of two boxes and an instanced mesh of three boxes:
//   A at (-10, 0), B at (10, 0), the group's boxes at (0, 10) and (2, 10),
//   the instances at (0, -10), (3, -10) and (6, -10).
class SelectionStageTest : public SelectionFixture
{
protected:
    void SetUp() override
    {
        // Comes first because it starts the library and makes the world; the meshes, effects and
        // nodes below need both.
        SelectionFixture::SetUp();
        a = Geometry(UnitBoxMesh(), {-10.0f, 0.0f, 0.0f});
        b = Geometry(UnitBoxMesh(), {10.0f, 0.0f, 0.0f});
        g0 = Geometry(UnitBoxMesh(), {0.0f, 10.0f, 0.0f});
        g1 = Geometry(UnitBoxMesh(), {2.0f, 10.0f, 0.0f});
        group = Objects::MakeShared<GroupNode>();
        // The group holds its boxes through a world of its own. Only the group is added to the
        // queried world further down, so a query reaches g0 and g1 through the group alone.
        group->World(Objects::MakeShared<BSPWorld>().Get());
        ASSERT_TRUE(group->AddChild(g0.Get(), true));
        ASSERT_TRUE(group->AddChild(g1.Get(), true));
        // The node itself stays at the origin; the offsets inside the mesh place the three boxes,
        // so one node covers x from 0 to 7 at y from -10 to -9.
        instanced =
            Geometry(InstancedBoxes({{0.0f, -10.0f, 0.0f}, {3.0f, -10.0f, 0.0f}, {6.0f, -10.0f, 0.0f}}),
                     {0.0f, 0.0f, 0.0f});
        // The casts give the braced list a single element type; with the bare pointers the
        // compiler could not deduce one.
        for (ARenderNode* n :
             {static_cast<ARenderNode*>(a.Get()), static_cast<ARenderNode*>(b.Get()),
              static_cast<ARenderNode*>(group.Get()), static_cast<ARenderNode*>(instanced.Get())})
            ASSERT_TRUE(world->Add(n));
    }

    // Kept for the whole test because the expected hits are raw pointers to these nodes.
    Objects::AutoPtr<GeometryNode> a, b, g0, g1, instanced;
    Objects::AutoPtr<GroupNode> group;
};

// The device library's errors while it lives, each as its context.
struct ErrorContexts
{
    // Takes over the report sink and remembers the earlier one, so watchers may be nested as long
    // as they end in reverse order.
    ErrorContexts() { previous = Devices::Sys::SetReportSink(&Sink, this); }
    // The old sink has to come back here because Sink writes through this object's address, which
    // means nothing once the object is gone.
    ~ErrorContexts() { Devices::Sys::SetReportSink(previous, nullptr); }
    // A static function with no object of its own: it finds its watcher through the self pointer
    // given at registration. Warnings are dropped, so a test may demand an exact number of errors.
    static void Sink(const Objects::ErrorReport& r, void* self)
    {
        if (!r.isWarning)
            static_cast<ErrorContexts*>(self)->contexts.push_back(r.texts[0]);
    }
    std::vector<std::u16string> contexts;
    Devices::Sys::ReportSink previous = nullptr;
};

} // namespace

// Runs one query for each kind of region with the context left at its defaults. The region and the
// expected set come from functions, so both are made only when their case runs.
TEST_F(SelectionStageTest, ObjectLevelFindsTheNodesInEachKindOfRegion)
{
    // Shows the triangle for B, the rectangle (10, 0) to (11, 1): lo is (420, 230), hi is (430,
    // 240), w and h are 10, and the corners come out as (406, 242), (444, 242) and (425, 216). At
    // the top edge y = 230 the triangle still spans about 415 to 435, so the box fits inside.
    auto polygonAround = [](float x0, float y0, float x1, float y1)
    {
        // A triangle of the window holding the world rectangle.
        const vec2<float> lo = Pixel(x0, y1), hi = Pixel(x1, y0);
        const float w = hi.x - lo.x, h = hi.y - lo.y;
        return Polygon({{lo.x - w - 4.0f, hi.y + 2.0f},
                        {hi.x + w + 4.0f, hi.y + 2.0f},
                        {lo.x + w / 2, lo.y - h - 4.0f}});
    };
    struct Case
    {
        const char* what;
        std::function<Objects::AutoPtr<Devices::ISelectionRegion>()> region;
        std::function<std::multiset<Objects::IBaseInterface*>()> expected;
    };
    // The cases fix what a partly covered node gives. The second rectangle spans pixels x 225 to
    // 425, so it cuts A (220 to 230) and B (420 to 430), and both are still found. The group is
    // named itself when both its boxes are covered, but one covered box is named alone. The last
    // rectangle, (352, 332) to (358, 338), lies inside the middle instance's face and touches no
    // edge, and still gives one record for the whole node.
    const Case cases[] = {
        {"a rectangle around A",
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(-10, 0, -9, 1)); },
         [this] { return std::multiset<Objects::IBaseInterface*>{AsHit(a.Get())}; }},
        {"a rectangle over half of A and half of B",
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(-9.5f, 0.2f, 10.5f, 0.8f, 0.0f)); },
         [this] {
             return std::multiset<Objects::IBaseInterface*>{AsHit(a.Get()), AsHit(b.Get())};
         }},
        {"a point on B", [] { return Objects::AutoPtr<Devices::ISelectionRegion>(PickAt(10.3f, 0.6f)); },
         [this] { return std::multiset<Objects::IBaseInterface*>{AsHit(b.Get())}; }},
        {"a point between the boxes",
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(PickAt(0.0f, 0.5f)); },
         [] { return std::multiset<Objects::IBaseInterface*>{}; }},
        {"a polygon around B",
         [&] { return Objects::AutoPtr<Devices::ISelectionRegion>(polygonAround(10, 0, 11, 1)); },
         [this] { return std::multiset<Objects::IBaseInterface*>{AsHit(b.Get())}; }},
        {"a rectangle around the whole group",
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(0, 10, 3, 11)); },
         [this] { return std::multiset<Objects::IBaseInterface*>{AsHit(group.Get())}; }},
        {"a rectangle around the group's first box only",
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(0, 10, 1, 11)); },
         [this] { return std::multiset<Objects::IBaseInterface*>{AsHit(g0.Get())}; }},
        {"a rectangle over the middle instance",
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(3.2f, -9.8f, 3.8f, -9.2f, 0.0f)); },
         [this] { return std::multiset<Objects::IBaseInterface*>{AsHit(instanced.Get())}; }},
    };
    for (const Case& c : cases)
    {
        hits.Clear();
        // Query passes on only the raw pointer, so this local has to hold the region until the run
        // is over.
        Objects::AutoPtr<Devices::ISelectionRegion> region = c.region();
        ASSERT_TRUE(Query(region.Get())) << c.what;
        EXPECT_EQ(HitSet(hits), c.expected()) << c.what;
        for (int i = 0; i < hits.Count(); ++i)
        {
            // The cast fits only the type whose ID was asked for, so the ID and the cast must be
            // changed together.
            auto* item =
                static_cast<GFXItemIntersection*>(hits[i]->GetInterface(GFXItemIntersection::InterfaceID()));
            ASSERT_NE(item, nullptr) << c.what;
            EXPECT_EQ(item->WorldMatrix(), item->HitRenderNode()->WorldMatrix())
                << c.what << ": a hit names the node's world matrix";
        }
    }
}

// Asks for the same box at each level with one rectangle and checks the kind, the number and the
// node of the records.
TEST_F(SelectionStageTest, EachLevelGivesItsOwnRecords)
{
    // A's box seen from the front: a rectangle around it holds its 8 corners,
    // 18 distinct edges and 12 triangles; B's box is not in it.
    struct Case
    {
        int level;
        int mode;
        Objects::UString* kind;
        int count;
    };
    // The 18 edges are the cube's 12 and one diagonal for each of its 6 faces. Counted from the
    // triangles, 12 * 3 = 36 sides, each shared by two triangles, again give 18. The 8 vertices
    // hold only while the mesh shares its corners between faces.
    const Case cases[] = {
        {Devices::eLevelVertex, 3, GFXVertexIntersection::InterfaceID(), 8},
        {Devices::eLevelEdge, 3, GFXEdgeIntersection::InterfaceID(), 18},
        {Devices::eLevelFace, 3, GFXFacetIntersection::InterfaceID(), 12},
        {Devices::eLevelByPrimitive, 3, GFXFacetIntersection::InterfaceID(), 12},
        {Devices::eLevelObject, 3, GFXItemIntersection::InterfaceID(), 1},
    };
    Objects::AutoPtr<Devices::RectangleRegion> region = Around(-10, 0, -9, 1);
    for (const Case& c : cases)
    {
        hits.Clear();
        context.level = static_cast<Vyx::Devices::ESelectionLevel>(c.level);
        context.mode = static_cast<Vyx::Devices::ESelectionMode>(c.mode);
        ASSERT_TRUE(Query(region.Get()));
        ASSERT_EQ(hits.Count(), c.count) << "level " << c.level;
        // As many distinct indices as records means that no vertex, edge or face was reported
        // twice, although neighbouring triangles share corners and edges.
        std::set<int> indices;
        for (int i = 0; i < hits.Count(); ++i)
        {
            // Both sides are string pointers, so this compares identity and not text.
            EXPECT_EQ(hits[i]->ClassName(), c.kind) << "level " << c.level;
            EXPECT_EQ(hits[i]->HitNode(), AsHit(a.Get()));
            if (c.level != Devices::eLevelObject)
            {
                EXPECT_NE(hits[i]->HitGeom(), nullptr) << "level " << c.level;
            }
            indices.insert(hits[i]->Index());
        }
        if (c.level != Devices::eLevelObject)
        {
            EXPECT_EQ(int(indices.size()), c.count) << "distinct indices at level " << c.level;
        }
    }
}

// Checks that window and outline modes split between them what crossing mode finds, so that their
// counts add up to the crossing count.
TEST_F(SelectionStageTest, WindowAndOutlineModesJudgeCrossingPrimitives)
{
    // The rectangle holds the left half of A's front face: window mode keeps
    // only the triangles wholly inside, outline mode only those crossing.
    Objects::AutoPtr<Devices::RectangleRegion> region = Around(-10.0f, -0.0f, -9.5f, 1.0f, 1.0f);
    // With its margin of 1 the rectangle covers pixels (219, 229) to (226, 241), while A covers
    // (220, 230) to (230, 240). The full height of the box is inside and only x decides.
    context.level = Devices::eLevelFace;
    context.mode = Devices::eSelectCrossing;
    ASSERT_TRUE(Query(region.Get()));
    const int crossing = hits.Count();
    hits.Clear();
    context.mode = Devices::eSelectWindow;
    ASSERT_TRUE(Query(region.Get()));
    const int inside = hits.Count();
    hits.Clear();
    context.mode = Devices::eSelectOutline;
    ASSERT_TRUE(Query(region.Get()));
    const int outline = hits.Count();
    // The left side of the box is seen edge-on, its two triangles on the
    // line x = 220 inside the rectangle; the front, back, top and bottom
    // triangles reach out of it.
    EXPECT_EQ(crossing, 10);
    // The right side of the box at x = 230 lies beyond the rectangle's edge at 226, so its two
    // triangles miss. That leaves 12 - 2 = 10 touched, of which 2 are inside and 8 cross.
    EXPECT_EQ(inside, 2);
    EXPECT_EQ(outline, crossing - inside);
    // At object level window mode takes a node only when wholly inside.
    hits.Clear();
    context.level = Devices::eLevelObject;
    context.mode = Devices::eSelectWindow;
    ASSERT_TRUE(Query(region.Get()));
    // The rectangle ends at pixel 226 and A reaches 230, so A is not wholly inside and is left
    // out.
    EXPECT_EQ(hits.Count(), 0);
    Objects::AutoPtr<Devices::RectangleRegion> whole = Around(-10, 0, -9, 1);
    // No clear is needed before this query because the one above left the list empty.
    ASSERT_TRUE(Query(whole.Get()));
    EXPECT_EQ(HitNodes(hits), std::vector<Objects::IBaseInterface*>{AsHit(a.Get())});
}

// Picks through two boxes in line, first for every hit and then for the nearest only, and checks
// that a rectangle cannot ask for the nearest.
TEST_F(SelectionStageTest, NearestOnlyKeepsTheFrontBoxOfAPick)
{
    // A second box right behind A.
    Objects::AutoPtr<GeometryNode> behind = Geometry(UnitBoxMesh(), {-10.0f, 0.0f, 5.0f});
    ASSERT_TRUE(world->Add(behind.Get()));
    // Pixel (223, 236), which both boxes cover. Inside the front face the point is (0.3, 0.4), off
    // the diagonal shared by the face's two triangles, so it falls into one triangle of that face.
    Objects::AutoPtr<Devices::PointRegion> pick = PickAt(-9.7f, 0.4f);
    ASSERT_TRUE(Query(pick.Get()));
    EXPECT_EQ(HitSet(hits), (std::multiset<Objects::IBaseInterface*>{AsHit(a.Get()), AsHit(behind.Get())}));
    // At face level the ray also passes through A's back face and through the box behind, yet one
    // record must remain. The camera looks along +z from z = -10, so A's front at z = 0 is 10 away
    // and the other box's front is 15 away.
    for (int level : {int(Devices::eLevelObject), int(Devices::eLevelFace)})
    {
        hits.Clear();
        context.level = static_cast<Vyx::Devices::ESelectionLevel>(level);
        context.options = 1;
        ASSERT_TRUE(Query(pick.Get()));
        ASSERT_EQ(hits.Count(), 1) << "level " << level;
        EXPECT_EQ(hits[0]->HitNode(), AsHit(a.Get())) << "level " << level;
    }
    // Nearest only needs a point region.
    hits.Clear();
    // The context still asks for the nearest only from the loop above, and this is what makes the
    // stage refuse the rectangle.
    Objects::AutoPtr<Devices::RectangleRegion> rectangle = Around(-10, 0, -9, 1);
    EXPECT_FALSE(Query(rectangle.Get()));
    EXPECT_EQ(hits.Count(), 0);
}

TEST_F(SelectionStageTest, StopAfterFirstHitAndTheCallbackEndTheQuery)
{
    // The whole window, so each of the four nodes in the world is inside.
    Objects::AutoPtr<Devices::RectangleRegion> everything =
        Objects::MakeShared<Devices::RectangleRegion>(vec2<float>{0.0f, 0.0f}, vec2<float>{640.0f, 480.0f});
    ASSERT_TRUE(Query(everything.Get()));
    // The group counts once because both its boxes are covered, and the instanced node counts once
    // because no hit point is asked for.
    EXPECT_EQ(hits.Count(), 4) << "A, B, the group and the instanced node";
    hits.Clear();
    context.stopAfterFirstHit = true;
    ASSERT_TRUE(Query(everything.Get()));
    EXPECT_EQ(hits.Count(), 1);

    // A rectangle over A only: the other nodes (or their cells) miss and call
    // the callback; one that asks to abort ends the query at its first call.
    context.stopAfterFirstHit = false;
    struct Calls
    {
        int count = 0;
        bool abort = false;
    } calls;
    // The callback below captures nothing and finds its counter through this pointer. Later code
    // assigns to calls in place, so the address stays good for each query.
    context.userData = &calls;
    // Hits call it with their record (true goes on); misses without one.
    context.callback = [](Devices::SelectionCBData& data)
    {
        auto* c = static_cast<Calls*>(data.userData);
        // The meaning of the answer depends on the record: true goes on after a hit but aborts
        // after a miss. A's own hit therefore returns before the counter and never ends the query.
        if (data.record)
            return true;
        ++c->count;
        return c->abort;
    };
    Objects::AutoPtr<Devices::RectangleRegion> overA = Around(-10, 0, -9, 1);
    hits.Clear();
    ASSERT_TRUE(Query(overA.Get()));
    EXPECT_EQ(HitNodes(hits), std::vector<Objects::IBaseInterface*>{AsHit(a.Get())});
    EXPECT_GT(calls.count, 0);
    calls = Calls{0, true};
    hits.Clear();
    ASSERT_TRUE(Query(overA.Get()));
    EXPECT_EQ(calls.count, 1) << "the first answer true aborts";
    // Nothing found after the abort: with A the only hit, the query ends
    // having found it or not, but never visits more after the call.
    const int found = hits.Count();
    EXPECT_LE(found, 1);
}

// Checks that an instanced node gives one record for each instance when a hit point is asked for,
// and that face records come only from the instance inside the region.
TEST_F(SelectionStageTest, InstancedMeshesNameTheirInstances)
{
    // The whole instanced node inside a rectangle at object level, with a
    // hit point asked for: one item record per instance, numbered from 0.
    Objects::AutoPtr<Devices::RectangleRegion> all = Around(0, -10, 7, -9);
    // This is what splits the node into its instances. The whole-window query of the test before,
    // which asks for no hit point, gets one record for the same node.
    context.intersectionPoint = 1;
    ASSERT_TRUE(Query(all.Get()));
    ASSERT_EQ(hits.Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* item = static_cast<Devices::ItemIntersection*>(
            hits[i]->GetInterface(Devices::ItemIntersection::InterfaceID()));
        ASSERT_NE(item, nullptr);
        // The index must equal the place in the list, so the order of the records is checked as
        // well as their number.
        EXPECT_EQ(item->InstanceIndex(), i);
        EXPECT_EQ(item->HitNode(), AsHit(instanced.Get()));
    }
    // Faces of the middle instance only.
    hits.Clear();
    context.intersectionPoint = 0;
    context.level = Devices::eLevelFace;
    Objects::AutoPtr<Devices::RectangleRegion> middle = Around(3, -10, 4, -9);
    ASSERT_TRUE(Query(middle.Get()));
    // The rectangle covers pixels x 348 to 362, while the neighbouring instances end at 330 and
    // begin at 380. The count is thus the 12 triangles of one box.
    EXPECT_EQ(hits.Count(), 12);
}

TEST_F(SelectionStageTest, ModeTwoQueriesARectangleAsAClosedPolygonAndRestoresEverything)
{
    // A node that notes the region it is tested against.
    struct Seen
    {
        // Stays 0 until the node is tested against a region, so a query that never reaches the
        // node cannot pass the checks on it.
        int kind = 0;
        std::vector<vec2<float>> points;
        vec2<float> window{0, 0};
    };
    // Looks at the region from inside the query, the one moment at which the stage's own polygon
    // can be seen. It only notes what it finds and leaves the actual test to GeometryNode.
    class NotingNode : public GeometryNode
    {
    public:
        Seen* seen = nullptr;
        Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc,
                                                 const Devices::SelectionContext& sc, TraversalState& ts,
                                                 Devices::IIntersectionList* list) override
        {
            // Reads the region from the draw context and not from the stage's argument, so it sees
            // what the nodes are really tested against.
            if (Devices::ISelectionRegion* r = dc.SelectionRegion())
            {
                seen->kind = r->RegionType() & Devices::kRegionKindMask;
                // Null for a region that is no polygon; points and window then keep their initial
                // values.
                if (auto* p = static_cast<Devices::PolygonRegion*>(
                        r->GetInterface(Devices::PolygonRegion::InterfaceID())))
                {
                    // Copied out, because the polygon belongs to the query and the checks run
                    // after it.
                    seen->points = p->Points();
                    seen->window = p->WindowSize();
                }
            }
            return GeometryNode::SelectTest(dc, sc, ts, list);
        }
    };
    Seen seen;
    Objects::AutoPtr<NotingNode> noting = Objects::MakeShared<NotingNode>();
    noting->seen = &seen;
    // The same steps as in Geometry, done by hand because that helper makes a plain GeometryNode
    // and not this subclass.
    Devices::ARenderEffect* effect =
        Devices::Sys::Caches()->Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> instance(effect->NewInstance());
    Objects::AutoPtr<Devices::SimpleMesh> mesh(UnitBoxMesh());
    noting->RenderItem(new Devices::RenderItem(instance.Get(), mesh.Get()));
    // At pixels (10 .. 20, 20 .. 30): world x -31 .. -30, y 21 .. 22.
    noting->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({-31.0f, 21.0f, 0.0f})),
                        false);
    ASSERT_TRUE(world->Add(noting.Get()));

    // Covers pixels (10, 20) to (30, 40). The node's box at (10, 20) to (20, 30) is within it, so
    // the query gets as far as the node's own test.
    Objects::AutoPtr<Devices::RectangleRegion> rectangle =
        Objects::MakeShared<Devices::RectangleRegion>(vec2<float>{10.0f, 20.0f}, vec2<float>{30.0f, 40.0f});
    // Set so that the checks below can tell that the window size is carried over to the polygon.
    rectangle->WindowSize({kWidth, kHeight});
    // A creator of the host's own in the list: its address shows afterwards whether the stage gave
    // the list back as it found it.
    GFXIntersectionCreator hostCreator;
    hits.Creator(&hostCreator);
    context.mode = Devices::eSelectOutline;
    ASSERT_TRUE(Query(rectangle.Get()));
    EXPECT_EQ(seen.kind, Devices::eRegionPolygon);
    // The four corners go round from the upper left one, and the first is repeated as a fifth
    // point to close the outline.
    EXPECT_EQ(Pairs(seen.points), (PairList{{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}}));
    EXPECT_EQ(seen.window.x, float(kWidth));
    EXPECT_EQ(seen.window.y, float(kHeight));
    EXPECT_EQ(Arg(u"Selection Region")->AsPointer(), rectangle.Get()) << "the caller's region is back";
    EXPECT_EQ(hits.Creator(), &hostCreator) << "the caller's creator is back";
    EXPECT_EQ(stage->Context()->SelectionRegion(), nullptr) << "the stage keeps no region after the query";

    // Any other mode tests the rectangle itself.
    seen = Seen{};
    context.mode = Devices::eSelectCrossing;
    ASSERT_TRUE(Query(rectangle.Get()));
    // The kind was reset to 0 above, so this value can only come from the second query.
    EXPECT_EQ(seen.kind, Devices::eRegionRectangle);
}

// Spoils one part of a good query at a time and checks that the list, its creator and the region
// argument stay as the caller left them.
TEST_F(SelectionStageTest, RefusedQueriesAddNothingAndChangeNothing)
{
    Objects::AutoPtr<Devices::RectangleRegion> region = Around(-10, 0, -9, 1);
    // A list already holding a record of the host.
    Objects::AutoPtr<Devices::IIntersection> held(hits.NewItemIntersection());
    hits.Add(held.Get());
    GFXIntersectionCreator hostCreator;
    struct Case
    {
        const char* what;
        // Called after Feed, so it takes away one argument or changes the context of an otherwise
        // complete query.
        std::function<void()> spoil;
        // The query runs but finds nothing: the recording device reads no
        // pixels back for the hardware road.
        bool runs = false;
        // The argument an error names, with the stage, when the query lacks it.
        const char16_t* missing = nullptr;
    };
    // Four cases take away an argument and expect an error that names it. Two ask for options that
    // are refused without an error. The hardware cases do run, but must leave the list just as
    // untouched.
    const Case cases[] = {
        {"no selection context", [&] { Arg(u"Selection Context")->AsPointer(nullptr); }, false,
         u"Selection Context"},
        {"no region", [&] { Arg(u"Selection Region")->AsPointer(nullptr); }, false, u"Selection Region"},
        {"no world", [&] { Arg(u"World")->AsWorld(nullptr); }, false, u"World"},
        {"no camera", [&] { Arg(u"Camera")->AsCamera(nullptr); }, false, u"Camera"},
        {"nearest only with a rectangle", [&] { context.options = 1; }},
        {"a flagged region asked for", [&] { context.options = 2; }},
        {"a hardware query", [&] { context.hardwarePicking = true; }, true},
        {"a hardware query in mode 2",
         [&]
         {
             context.hardwarePicking = true;
             context.mode = Devices::eSelectOutline;
         },
         true},
    };
    for (const Case& c : cases)
    {
        // Assigned in place, so the address held by the stage stays valid while the last case's
        // options are wiped out.
        context = Devices::SelectionContext{};
        hits.Creator(&hostCreator);
        // Feeding everything again also puts back the argument that the case before took away. It
        // has to come before spoil, or it would undo the case.
        Feed(region.Get());
        c.spoil();
        // Made anew for each case, after the spoiling, so that it counts only errors from this one
        // run.
        ErrorContexts errors;
        EXPECT_EQ(stage->Run(0.0, nullptr), c.runs) << c.what;
        if (c.missing)
        {
            ASSERT_EQ(errors.contexts.size(), 1u) << c.what;
            EXPECT_EQ(errors.contexts[0],
                      u"argument \"" + std::u16string(c.missing) + u"\" of the stage \"SelectionStage\"")
                << c.what;
        }
        else if (!c.runs)
        {
            EXPECT_TRUE(errors.contexts.empty()) << c.what;
        }
        // The list is not cleared between cases, so a record added by any earlier case would show
        // here too.
        EXPECT_EQ(hits.Count(), 1) << c.what;
        EXPECT_EQ(hits[0], held.Get()) << c.what;
        EXPECT_EQ(hits.Creator(), &hostCreator) << c.what;
        AParameter* r = Arg(u"Selection Region");
        // In the case without a region the test itself has set this argument to null, so there is
        // nothing to compare.
        if (r->AsPointer())
        {
            EXPECT_EQ(r->AsPointer(), region.Get()) << c.what;
        }
        EXPECT_EQ(stage->Context()->SelectionRegion(), nullptr) << c.what;
    }
    // No intersection list at all.
    Feed(region.Get());
    // Only the list is missing now, as Feed has just put the rest back. The context still asks for
    // the hardware query of the last case, and the missing list has to refuse the run even so.
    Arg(u"Intersection List")->AsPointer(nullptr);
    ErrorContexts errors;
    EXPECT_FALSE(stage->Run(0.0, nullptr));
    EXPECT_EQ(hits.Count(), 1);
    EXPECT_EQ(errors.contexts,
              std::vector<std::u16string>{u"argument \"Intersection List\" of the stage \"SelectionStage\""});
}

TEST_F(SelectionStageTest, AnArgumentAskedForByANameTheStageLacksIsReportedWithTheStage)
{
    ErrorContexts errors;
    // For a known name Argument gives the same object as a lookup in the list of arguments, and
    // reports nothing.
    EXPECT_EQ(stage->Argument(u"Selection Context"), Arg(u"Selection Context"));
    EXPECT_TRUE(errors.contexts.empty());
    // The name is misspelt on purpose. The stage must answer null and report one error that holds
    // the name just as it was asked for.
    EXPECT_EQ(stage->Argument(u"Selection Contxt"), nullptr);
    ASSERT_EQ(errors.contexts.size(), 1u);
    EXPECT_EQ(errors.contexts[0], u"argument \"Selection Contxt\" of the stage \"SelectionStage\"");
}

// Calls the conversion by itself: outside mode 2, for a point and for a polygon without points it
// must decline, and for a real polygon it must replace what out held.
TEST_F(SelectionStageTest, ConvertsOnlyRectanglesAndPolygonsInModeTwo)
{
    Devices::PolygonRegion out;
    // A marker point: it shows that a declined conversion leaves out alone, and that a successful
    // one replaces the points and does not append to them.
    out.AddPoint({1, 1});
    Objects::AutoPtr<Devices::PolygonRegion> polygon = Polygon({{5, 5}, {50, 5}, {20, 40}});
    polygon->WindowSize({320, 200});
    Objects::AutoPtr<Devices::PolygonRegion> empty = Objects::MakeShared<Devices::PolygonRegion>();
    Objects::AutoPtr<Devices::PointRegion> point = PickAt(0, 0);
    context.mode = Devices::eSelectCrossing;
    // ConvertRegion takes no region as a parameter but works from the stage's arguments, so each
    // call below needs its own Feed first.
    Feed(polygon.Get());
    EXPECT_FALSE(stage->ConvertRegion(out));
    EXPECT_EQ(out.Points().size(), 1u) << "untouched";
    context.mode = Devices::eSelectOutline;
    Feed(point.Get());
    EXPECT_FALSE(stage->ConvertRegion(out));
    Feed(empty.Get());
    EXPECT_FALSE(stage->ConvertRegion(out)) << "no first point to close with";
    Feed(polygon.Get());
    // A value other than 0, so that the check at the end proves the conversion resets it.
    out.FlagByte(7);
    ASSERT_TRUE(stage->ConvertRegion(out));
    // Three points become four: the first, (5, 5), is repeated at the end and the marker (1, 1) is
    // gone.
    EXPECT_EQ(Pairs(out.Points()), (PairList{{5, 5}, {50, 5}, {20, 40}, {5, 5}}));
    EXPECT_EQ(out.WindowSize().x, 320.0f);
    EXPECT_EQ(out.WindowSize().y, 200.0f);
    EXPECT_EQ(out.FlagByte(), 0);
}

TEST_F(SelectionStageTest, ParametersPipelineAndRegisteredClasses)
{
    EXPECT_EQ(std::u16string(stage->GetStageName()), u"SelectionStage");
    // Names are compared as interned pointers and in order, so moving an argument in the stage
    // fails this test just as renaming it does.
    std::vector<Objects::UString*> arguments, expected;
    for (int i = 0; i < stage->Arguments().Count(); ++i)
        arguments.push_back(stage->Arguments()[i]->Name());
    for (const wchar* name : {u"List of Agent Strings", u"World", u"StateList", u"Camera",
                              u"Intersection List", u"Selection Region", u"Selection Context",
                              u"Selection Callbacks", u"HW pick buffer Stage Agent Names", u"HW pick buffer"})
        expected.push_back(Objects::Intern(name));
    EXPECT_EQ(arguments, expected);
    auto* agents = static_cast<ListOfAgents*>(stage->Properties()[StageNames::ListOfAgents()]->AsPointer());
    ASSERT_NE(agents, nullptr);
    std::vector<Objects::UString*> names;
    for (int i = 0; i < agents->Count(); ++i)
        names.push_back(agents->GetAt(i)->ClassName());
    EXPECT_EQ(names, SelectionStage::DefaultAgentNames()) << "every agent of the pipeline is registered";
    EXPECT_NE(Objects::ObjModel::Factory()->Find(Objects::Intern(u"Vyx::Graphics::SelectionState")), nullptr);
}

// Picks through many boxes and cells find the same hits, in the same order
// at the same distances, whether the stage prunes the nodes and cells that
// miss the pick before their states are prepared or visits them (as it does
// for a query with a callback), serial and parallel. Only the stage's own
// list of agents, beginning with the filter, the realize-box agent and the
// region culling, prunes early, and only during a query.
// A pick through a group's matrix finds the group's boxes where the matrix
// puts them, pick after pick (the later ones take the boxes the nodes kept
// and prune early), and where a new matrix moves them; early pruned and
// visiting picks agree, serial and parallel.
TEST_F(SelectionStageTest, PicksThroughAGroupMatrixFollowTheMatrixAsItMoves)
{
    // The world never holds the group while its matrix changes. ASSERT_TRUE needs a function
    // without a result and leaves only this lambda, so after a failure the steps still go on.
    auto move = [&](float x, float y)
    {
        // The host takes the group out of the world to move it.
        ASSERT_TRUE(world->Remove(group.Get()));
        group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, 0.0f})), true);
        ASSERT_TRUE(world->Add(group.Get()));
    };
    // Returns a value, which rules out ASSERT_TRUE in here, so a failed query is recorded and its
    // hits are returned all the same.
    auto pick = [&](float x, float y, bool parallel, bool callback)
    {
        hits.Clear();
        // The plus turns the lambda into a function pointer, which can share a type with nullptr
        // in the conditional. Its answer is true for a hit and false for a miss, so it ends
        // nothing and changes no result; it only makes the stage visit the nodes.
        context.callback = callback ? +[](Devices::SelectionCBData& data) { return data.record != nullptr; }
                                    : nullptr;
        stage->MultiThreaded(parallel);
        Objects::AutoPtr<Devices::PointRegion> region = PickAt(x, y);
        EXPECT_TRUE(Query(region.Get()));
        return HitSet(hits);
    };
    const std::multiset<Objects::IBaseInterface*> none, first{AsHit(g0.Get())}, second{AsHit(g1.Get())};
    struct Step
    {
        float x, y; // the group's translation
        std::multiset<Objects::IBaseInterface*> atFirst, atSecond, atMovedFirst;
    };
    // With the group at (20, -3) its first box runs from (20, 7) to (21, 8), so only the pick at
    // (20.5, 7.5) finds it. The last step moves the group back, which would show a box kept from
    // the step before.
    const Step steps[] = {{0.0f, 0.0f, first, second, none},
                          {20.0f, -3.0f, none, none, first},
                          {0.0f, 0.0f, first, second, none}};
    for (const Step& step : steps)
    {
        move(step.x, step.y);
        for (int round = 0; round < 3; ++round)
            for (bool parallel : {false, true})
                for (bool callback : {false, true})
                {
                    SCOPED_TRACE(testing::Message() << "group at " << step.x << ", " << step.y << ", round "
                                                    << round << ", parallel " << parallel << ", callback "
                                                    << callback);
                    EXPECT_EQ(pick(0.5f, 10.5f, parallel, callback), step.atFirst);
                    EXPECT_EQ(pick(2.5f, 10.5f, parallel, callback), step.atSecond);
                    EXPECT_EQ(pick(20.5f, 7.5f, parallel, callback), step.atMovedFirst);
                }
    }
    context.callback = nullptr;
    stage->MultiThreaded(false);
}

TEST_F(SelectionStageTest, PicksPrunedEarlyFindWhatPicksVisitingEveryNodeFind)
{
    // Replaces the world of the set-up, so these picks see only the boxes of the grid.
    world = Objects::MakeShared<BSPWorld>();
    std::vector<Objects::AutoPtr<GeometryNode>> boxes;
    // Makes 8 * 8 * 3 = 192 boxes with gaps of one unit in x and y, stacked three deep at z = 0, 3
    // and 6, so a pick on a box passes through three.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 3; ++z)
            {
                boxes.push_back(Geometry(UnitBoxMesh(), {2.0f * x - 8.0f, 2.0f * y - 8.0f, 3.0f * z}));
                ASSERT_TRUE(world->Add(boxes.back().Get()));
            }
    using Hit = std::pair<Objects::IBaseInterface*, float>;
    auto pick = [&](float x, float y, unsigned options, bool parallel, bool callback)
    {
        hits.Clear();
        context.options = options;
        context.callback = callback ? +[](Devices::SelectionCBData& data) { return data.record != nullptr; }
                                    : nullptr;
        stage->MultiThreaded(parallel);
        Objects::AutoPtr<Devices::PointRegion> region = PickAt(x, y);
        EXPECT_TRUE(Query(region.Get()));
        std::vector<Hit> found;
        for (int i = 0; i < hits.Count(); ++i)
            found.emplace_back(hits[i]->HitNode(), hits[i]->Distance());
        // Parallel picks of every hit add them in no fixed order.
        if (parallel && options == 0)
            std::sort(found.begin(), found.end());
        return found;
    };
    int found = 0;
    for (const vec2<float> p : {vec2<float>{-7.5f, -7.5f}, vec2<float>{0.3f, 4.6f}, vec2<float>{-3.0f, 1.0f},
                                vec2<float>{5.9f, -2.2f}, vec2<float>{20.0f, 0.0f}})
        for (unsigned options : {0u, 1u})
            for (bool parallel : {false, true})
            {
                // The same pick twice: without a callback the stage may prune early, with one it
                // visits the nodes. The node, the distance and, where it is fixed, the order must
                // agree.
                const std::vector<Hit> early = pick(p.x, p.y, options, parallel, false);
                EXPECT_EQ(early, pick(p.x, p.y, options, parallel, true))
                    << "pick at " << p.x << ", " << p.y << ", options " << options << ", parallel " << parallel;
                found += int(early.size());
            }
    // Guards against comparing empty results alone. The first two points each hit a stack of
    // three, so in serial and parallel they give (3 + 1) * 2 * 2 = 16 hits between them.
    EXPECT_GT(found, 8);
    context.callback = nullptr;
    stage->MultiThreaded(false);

    SelectionFilterAgent* filter = SelectionStage::LinkEarlyCulling(*stage->Pipeline());
    ASSERT_NE(filter, nullptr) << "the stage's own list";
    // Without a culling agent to ask, the filter has to stop pruning early.
    filter->EarlyCulling(nullptr);
    EXPECT_FALSE(filter->PrunesEarly()) << "the link is the query's";
    // A list without the realize-box agent between them: the region culling
    // would compare another box.
    Arg(u"List of Agent Strings")
        ->AsUStringArray({Objects::Intern(u"SelectionFilterAgent"), Objects::Intern(u"RegionCullingAgent"),
                          Objects::Intern(u"EntityAgent"), Objects::Intern(u"SWPickAgent")});
    Arg(u"List of Agent Strings")->IsDirty(true);
    // The hits are not looked at. The query runs so that the pipeline is checked after a run with
    // the new agent names.
    pick(0.3f, 4.6f, 0, false, false);
    EXPECT_EQ(SelectionStage::LinkEarlyCulling(*stage->Pipeline()), nullptr);
}
