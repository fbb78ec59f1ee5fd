/*
 * Runs the intersection graph on small scenes and checks what it computes, stores and reuses. Bind
 * hands worlds and camera to the fragments, the interpreter renders the graph, and results are
 * read from three places: the pair count, the bounding box output and the nodes added to the
 * results world. A run stores its results with the cubes' realized data, so a repeated run finds
 * no work until TwoCubes::Renew discards that data. Many expected numbers follow from the two
 * standard cubes, whose overlap measures 0.3 by 0.4 by 0.45.
 */
#include <gtest/gtest.h>

#include "IntersectionEdgesTestSupport.h"
#include "hiddenline/intersection/IEAttribute.h"
#include "hiddenline/intersection/TriangleBVH.h"
#include "hiddenline/intersection/WorldVertices.h"
#include "hiddenline/intersection/display/DisplayAgent.h"
#include "hiddenline/intersection/fragments/BoundingBoxFragment.h"
#include "hiddenline/intersection/fragments/CreationFragment.h"
#include "hiddenline/intersection/fragments/FragmentSupport.h"
#include "hiddenline/intersection/registration/IntersectionEdgesClasses.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/OutParameter.h"
#include "script/plugins/ScriptPipeRenderer.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Graphics::IntersectionEdges;
using namespace IntersectionFixtures;
using ScriptTests::Reports;
using ScriptTests::U;
using Vyx::Devices::AParameter;

namespace
{
// Has to list each registered name once: the registration test creates every entry and expects the
// factory to shrink by exactly nine when the classes are unregistered.
const wchar* const kNames[] = {
    u"IntersectionEdges.BoundingBoxFragment",
    u"IntersectionEdges.BoundingBoxFragment.Agent",
    u"IntersectionEdges.CreationFragment",
    u"IntersectionEdges.CreationFragment.CullingAgent",
    u"IntersectionEdges.CreationFragment.GeometryAgent",
    u"IntersectionEdgesDisplayAgent",
    u"IntersectionEdgesValidityFragment",
    u"Vyx.Graphics.IntersectionEdges.CullingAgent.ClientState",
    u"IntersectionEdgesFragmentGraph",
};

class IntersectionEdgesGraph : public ScriptTests::ScriptTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first and its tear-down last, so the graph and the camera are
        // released while what the base provides still exists.
        ScriptTest::SetUp();
        camera = ScriptTests::IdentityCamera();
        graph = CreateByName<Devices::FragmentGraph>(u"IntersectionEdgesFragmentGraph");
        ASSERT_TRUE(graph);
    }
    void TearDown() override
    {
        graph = nullptr;
        camera = nullptr;
        ScriptTest::TearDown();
    }

    // The graph's inputs for a scene; the results go to `results` when given.
    void Bind(Objects::IWorld* world, Objects::IWorld* results, bool multiThreaded)
    {
        // SetInputs writes to each fragment that has an input of this name. World, camera and
        // multiThreaded reach both fragments this way, while the results world has a single taker.
        SetInputs(*graph, u"world", [&](AParameter& p) { p.AsWorld(world); });
        SetInputs(*graph, u"camera", [&](AParameter& p) { p.AsCamera(camera.Get()); });
        SetInputs(*graph, u"intersectionEdgesWorld", [&](AParameter& p) { p.AsWorld(results); });
        SetInputs(*graph, u"multiThreaded", [&](AParameter& p) { p.AsBool(multiThreaded); });
    }
    int Count() { return graph->ResultOutput()->AsInt(); }
    Objects::SBox3 Box()
    {
        // Fragment 0 computes the box of the occurrences that still need work, so after a run with
        // nothing to do this box is empty.
        Devices::AFragment* bounds = graph->Fragment(0);
        return FragmentSupport::ReadBox(bounds->Output(U(u"boundingBox")));
    }

    Objects::AutoPtr<Devices::ARenderCamera> camera;
    Objects::AutoPtr<Devices::FragmentGraph> graph;
};
} // namespace

TEST_F(IntersectionEdgesGraph, StartUpRegistersTheNineNamesOnceAndShutDownRemovesThem)
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (const wchar* name : kNames)
    {
        // Create hands back a raw pointer that the test must dispose of. A counted object is
        // released by a temporary AutoPtr, and another deletable one through its own Delete.
        Objects::IClone* clone = factory->Create(U(name));
        EXPECT_NE(clone, nullptr) << ScriptTests::Utf8(name);
        if (auto* counted = dynamic_cast<Objects::ARefCounted*>(clone))
            Objects::AutoPtr<Objects::ARefCounted> dropped(counted);
        else if (auto* deletable = dynamic_cast<Objects::IDelete*>(clone))
            deletable->Delete();
    }
    const int count = factory->Count();
    RegisterClasses();
    EXPECT_EQ(factory->Count(), count) << "a second registration adds nothing";

    // A display pass makes the shared default edge effect.
    TwoCubes scene(*device);
    // Without this render the null check after unregistering would prove little, since the effect
    // might never have existed.
    Objects::AutoPtr<ScriptPipeRenderer> pass = new ScriptPipeRenderer(U(u"IntersectionEdgesDisplayAgent"));
    ASSERT_TRUE(pass->Render(*context, scene.world.Get()));
    ASSERT_NE(DisplayAgent::DefaultEffect(), nullptr);

    UnregisterClasses();
    EXPECT_EQ(factory->Count(), count - 9);
    for (const wchar* name : kNames)
        EXPECT_FALSE(factory->Contains(U(name))) << ScriptTests::Utf8(name);
    EXPECT_EQ(DisplayAgent::DefaultEffect(), nullptr);
    EXPECT_TRUE(graph->FragmentCount() == 2) << "a graph made before lives on";
    // Puts the classes back, so the factory ends with the same count as before and later creation
    // by name can work.
    RegisterClasses();
    EXPECT_EQ(factory->Count(), count);
}

TEST_F(IntersectionEdgesGraph, TheGraphChainsTheBoxIntoTheCreationFragment)
{
    ASSERT_EQ(graph->FragmentCount(), 2);
    EXPECT_EQ(graph->Name(), U(u"IntersectionEdgesFragmentGraph"));
    EXPECT_EQ(graph->FeatureLevel(), 5);
    EXPECT_EQ(graph->Fragment(0)->Name(), BoundingBoxFragment::InterfaceID());
    EXPECT_EQ(graph->Fragment(1)->Name(), CreationFragment::InterfaceID());
    EXPECT_EQ(graph->ResultOutput()->Name(), U(u"intersectionEdgesCount"));
    // The empty setter changes nothing; SetInputs serves here to count the inputs of that name.
    // Two means that both fragments have one, and zero for boundingBox below means that the graph
    // does not offer it as an input.
    for (const wchar* input : {u"world", u"camera", u"multiThreaded"})
        EXPECT_EQ(SetInputs(*graph, input, [](AParameter&) {}), 2) << ScriptTests::Utf8(input);
    EXPECT_EQ(SetInputs(*graph, u"intersectionEdgesWorld", [](AParameter&) {}), 1);
    EXPECT_EQ(SetInputs(*graph, u"boundingBox", [](AParameter&) {}), 0) << "connected inside the graph";
    Objects::AutoPtr<Devices::FragmentGraph> other =
        CreateByName<Devices::FragmentGraph>(u"IntersectionEdgesFragmentGraph");
    EXPECT_NE(other->Fragment(0), graph->Fragment(0)) << "each graph holds fragments of its own";
}

TEST_F(IntersectionEdgesGraph, TwoCubesGiveOneClosedLoopSeriallyAndInParallel)
{
    std::vector<float> serial;
    for (bool multiThreaded : {false, true})
    {
        // A new scene for each mode. With the serial run's cubes the parallel run would find
        // everything stored and count 0 pairs instead of 3.
        TwoCubes scene(*device);
        Bind(scene.world.Get(), scene.results.Get(), multiThreaded);
        ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
        EXPECT_EQ(Count(), 3) << "the pair and each cube's self pair";
        const Objects::SBox3 box = Box();
        // Cube A reaches down to -0.1 - 0.25 = -0.35 in x, and cube B up to 0.1 + 0.25 = 0.35 in
        // y, so these two sides show that the box covers both cubes.
        EXPECT_NEAR(box.mMin.x, -0.35, 1e-6);
        EXPECT_NEAR(box.mMax.y, 0.35, 1e-6);
        std::vector<IERenderNode*> nodes = ResultNodes(*scene.results);
        ASSERT_EQ(nodes.size(), 1u) << "no cube cuts itself";
        EXPECT_FALSE(nodes[0]->IsSelfIntersection());
        const std::vector<float> s = SegmentsOf(nodes[0]);
        ASSERT_FALSE(s.empty());
        scene.ExpectOnBothSurfaces(s);
        ExpectClosed(s);
        // The serial pass runs first and fills the reference. Sorting both lists leaves the order
        // in which segments were found out of the comparison.
        if (multiThreaded)
            EXPECT_EQ(Sorted(s), Sorted(serial));
        else
            serial = s;

        // Both occurrences know the node; nothing is left to compute.
        ARenderNode* side0 = nullptr;
        Occurrence* path = nullptr;
        ASSERT_TRUE(nodes[0]->GetNodeOccurrence(0, side0, path));
        // Either cube may be side 0, so the order within the pair is left open.
        EXPECT_TRUE(side0 == scene.a.Get() || side0 == scene.b.Get());
        ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
        EXPECT_EQ(Count(), 0);
        EXPECT_TRUE(Box().IsEmpty());
        EXPECT_EQ(ResultNodes(*scene.results).size(), 1u) << "a second run adds nothing";
    }
}

TEST_F(IntersectionEdgesGraph, DiscardedRealizedDataMakesOnlyThatCubesPairsDirty)
{
    TwoCubes scene(*device);
    Bind(scene.world.Get(), scene.results.Get(), true);
    ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
    std::vector<IERenderNode*> first = ResultNodes(*scene.results);
    ASSERT_EQ(first.size(), 1u);
    // This reference keeps the node alive, so that Deleted() can be asked after cube A's data is
    // gone and the address can be told apart from the new node's.
    Objects::AutoPtr<IERenderNode> old = first[0];

    TwoCubes::Renew(*scene.a);
    EXPECT_TRUE(old->Deleted()) << "the results went with the realized data";
    ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
    // Three pairs exist, and B with itself is still up to date. That leaves A with B and A with
    // itself.
    EXPECT_EQ(Count(), 2) << "the pair and the dirty cube's self pair";
    const Objects::SBox3 box = Box();
    EXPECT_NEAR(box.mMin.x, -0.35, 1e-6);
    // Cube A ends at -0.1 + 0.25 = 0.15. Had the clean cube B been included, the side would be at
    // 0.35.
    EXPECT_NEAR(box.mMax.x, 0.15, 1e-6) << "the box of the dirty cube alone";
    std::vector<IERenderNode*> nodes = ResultNodes(*scene.results);
    ASSERT_EQ(nodes.size(), 2u) << "removing deleted nodes is the host's task";
    IERenderNode* fresh = nodes[0] == old.Get() ? nodes[1] : nodes[0];
    EXPECT_FALSE(fresh->Deleted());
    scene.ExpectOnBothSurfaces(SegmentsOf(fresh));

    // The other cube's entry lists only the new node.
    IEAttribute* attribute = IEAttribute::FindIEAttribute(scene.b.Get(), 15);
    ASSERT_NE(attribute, nullptr);
    ASSERT_EQ(attribute->Entries().size(), 1u);
    // A single edge means that the deleted node was taken out of B's entry when the new one was
    // added, and that B's self pair, which has no cut, left no node there.
    ASSERT_EQ(attribute->Entries()[0]->mEdges.size(), 1u);
    EXPECT_EQ(attribute->Entries()[0]->mEdges[0].mNode.Get(), fresh);
}

TEST_F(IntersectionEdgesGraph, RunsWithoutTheirInputsFailWithAWarningAndKeepTheStoredResults)
{
    TwoCubes scene(*device);
    Bind(scene.world.Get(), scene.results.Get(), false);
    ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
    ASSERT_EQ(ResultNodes(*scene.results).size(), 1u);
    Objects::AutoPtr<IERenderNode> kept = ResultNodes(*scene.results)[0];
    // Gives the failing runs something to compute. It also removes A's stored attribute, so
    // finding none after each case shows that a failed run wrote nothing.
    TwoCubes::Renew(*scene.a);
    Objects::AutoPtr<ARenderNode> aNode = scene.a.Get();

    struct Case
    {
        const char* what;
        std::function<void(Devices::AFragment&)> spoil;
        const char* message;
    };
    Objects::AutoPtr<ScriptPipeRenderer> bare = new ScriptPipeRenderer(U(u"DrawAgent"));
    const Case cases[] = {
        {"no world",
         [](Devices::AFragment& f) { SetInputs(f, u"world", [](AParameter& p) { p.AsWorld(nullptr); }); },
         "has no world"},
        {"no camera",
         [](Devices::AFragment& f) { SetInputs(f, u"camera", [](AParameter& p) { p.AsCamera(nullptr); }); },
         "has no camera"},
        {"renderer without the agents",
         [&](Devices::AFragment& f)
         { SetInputs(f, u"intersectEdgesRenderer", [&](AParameter& p) { p.AsCountedObject(bare.Get()); }); },
         "IntersectionEdgesBoundingBox"},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own graph, so one spoiled input does not carry over to the next. Bind
        // works on the member, hence the assignment, and spoil must follow Bind or its change
        // would be overwritten.
        Objects::AutoPtr<Devices::FragmentGraph> g =
            CreateByName<Devices::FragmentGraph>(u"IntersectionEdgesFragmentGraph");
        graph = g.Get();
        Bind(scene.world.Get(), scene.results.Get(), false);
        c.spoil(*graph);
        Reports reports;
        EXPECT_FALSE(interpreter->RenderFragment(graph.Get())) << c.what;
        EXPECT_TRUE(reports.Has(c.message)) << c.what << ": " << reports.Joined();
        EXPECT_EQ(ResultNodes(*scene.results).size(), 1u) << c.what;
        EXPECT_EQ(IEAttribute::FindIEAttribute(aNode.Get(), 15), nullptr) << c.what << ": nothing stored";
    }
    // The box fragment is also run alone, outside a graph, with a renderer that has just a
    // DrawAgent. The warning must then name the output that could not be produced.
    Objects::AutoPtr<BoundingBoxFragment> bounds = new BoundingBoxFragment();
    SetInputs(*bounds, u"world", [&](AParameter& p) { p.AsWorld(scene.world.Get()); });
    SetInputs(*bounds, u"camera", [&](AParameter& p) { p.AsCamera(camera.Get()); });
    SetInputs(*bounds, u"intersectEdgesBoundsRenderer",
              [&](AParameter& p) { p.AsCountedObject(bare.Get()); });
    Reports reports;
    EXPECT_FALSE(interpreter->RenderFragment(bounds.Get()));
    EXPECT_TRUE(reports.Has("boundingBox")) << reports.Joined();
}

TEST_F(IntersectionEdgesGraph, BadMeshesGiveNoEdgesAndLeaveTheOthersStored)
{
    TwoCubes scene(*device);
    // A cube whose index buffer names vertices it does not have, one with no
    // triangles, and one whose triangles are all degenerate.
    std::vector<float> p;
    // The three low bits of i choose x, y and z, so i = 5 gives (0.1, 0, 0.6).
    for (int i = 0; i < 8; ++i)
        p.insert(p.end(), {0.1f * (i & 1), 0.1f * ((i >> 1) & 1), 0.5f + 0.1f * (i >> 2)});
    const float far[3] = {0, 0, 0.5f};
    // Index 40 is beyond the eight vertices. The centre argument has no effect in these three
    // calls, because AddCube uses it only to make a mesh when none is given.
    TwoCubes::AddCube(*device, scene.world.Get(), far, 1, 0, 0, MakeMesh(p, {0, 1, 2, 1, 2, 40}));
    TwoCubes::AddCube(*device, scene.world.Get(), far, 1, 0, 0, MakeMesh({}, {}));
    // Six vertices without indices make two triangles, each of three equal points.
    TwoCubes::AddCube(
        *device, scene.world.Get(), far, 1, 0, 0,
        MakeMesh({0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0.1f, 0.1f, 0.5f, 0.1f, 0.1f, 0.5f, 0.1f, 0.1f, 0.5f}));
    Bind(scene.world.Get(), scene.results.Get(), true);
    ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
    std::vector<IERenderNode*> nodes = ResultNodes(*scene.results);
    ASSERT_EQ(nodes.size(), 1u) << "only the good cubes cut each other";
    scene.ExpectOnBothSurfaces(SegmentsOf(nodes[0]));
    ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
    // If the bad occurrences were not stored, their pairs would count as work again in every run.
    EXPECT_EQ(Count(), 0) << "the bad occurrences are stored as computed too";
}

TEST_F(IntersectionEdgesGraph, SmallPairsKeepTheirCutsWhateverTheirSizeOnScreen)
{
    // The two cubes shrunk about their places to a few pixels and less,
    // through the default agents: their loop scales with them.
    for (const float s : {1.0f, 1e-2f, 1e-3f})
    {
        Objects::AutoPtr<ARenderList> world = Objects::MakeShared<ARenderList>();
        Objects::AutoPtr<ARenderList> results = Objects::MakeShared<ARenderList>();
        // Offsets and half sizes share the factor s, so the overlap is s times 0.3 by 0.4 by 0.45
        // at every scale.
        const float a[3] = {-0.1f * s, 0, 0.5f}, b[3] = {0.1f * s, 0.1f * s, 0.5f + 0.05f * s};
        TwoCubes::AddCube(*device, world.Get(), a, 1, 1, 1, MakeCube(a[0], a[1], a[2], TwoCubes::kHalf * s));
        TwoCubes::AddCube(*device, world.Get(), b, 0, 1, 0, MakeCube(b[0], b[1], b[2], TwoCubes::kHalf * s));
        Bind(world.Get(), results.Get(), false);
        ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
        EXPECT_EQ(Count(), 3) << s;
        const std::vector<IERenderNode*> nodes = ResultNodes(*results);
        ASSERT_EQ(nodes.size(), 1u) << s;
        const std::vector<float> loop = SegmentsOf(nodes[0]);
        // The loop follows each dimension of the overlap box twice, 2 * 1.15 = 2.3. Dividing by s
        // first makes the tolerance relative: at s = 1e-3 the raw length may be off by about 1e-6.
        EXPECT_NEAR(Length(loop) / s, 2 * (0.3 + 0.4 + 0.45), 1e-3) << s;
        results->Clear();
        world->Clear();
    }
}

TEST_F(IntersectionEdgesGraph, ANonFiniteVertexTakesOutOnlyItsTriangles)
{
    // Cube A with one more triangle whose third vertex is not a number: the
    // loop is that of the clean cubes, with one warning naming A's node.
    TwoCubes clean(*device);
    Bind(clean.world.Get(), clean.results.Get(), false);
    ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
    ASSERT_EQ(ResultNodes(*clean.results).size(), 1u);
    const std::vector<float> reference = Sorted(SegmentsOf(ResultNodes(*clean.results)[0]));

    Objects::AutoPtr<ARenderList> world = Objects::MakeShared<ARenderList>();
    Objects::AutoPtr<ARenderList> results = Objects::MakeShared<ARenderList>();
    const float* ca = clean.centreA;
    std::vector<float> p;
    for (int i = 0; i < 8; ++i)
        p.insert(p.end(), {ca[0] + ((i & 1) ? 1 : -1) * TwoCubes::kHalf, ca[1] + ((i & 2) ? 1 : -1) * TwoCubes::kHalf,
                           ca[2] + ((i & 4) ? 1 : -1) * TwoCubes::kHalf});
    // This becomes vertex 8, after the corners 0 to 7. Of the 13 triangles in the index list
    // below, the last one, 0 7 8, is the one that uses it.
    p.insert(p.end(), {std::nanf(""), 0, 0.5f});
    std::vector<uint32_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5, 0, 7, 8};
    Objects::AutoPtr<GeometryNode> a = TwoCubes::AddCube(*device, world.Get(), ca, 1, 1, 1, MakeMesh(p, idx));
    TwoCubes::AddCube(*device, world.Get(), clean.centreB, 0, 1, 0);
    Bind(world.Get(), results.Get(), false);
    Reports reports;
    ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
    const std::vector<IERenderNode*> nodes = ResultNodes(*results);
    ASSERT_EQ(nodes.size(), 1u) << reports.Joined();
    // Exact equality, not a tolerance: the extra triangle must neither add a segment nor shift one
    // by rounding.
    EXPECT_EQ(Sorted(SegmentsOf(nodes[0])), reference);
    EXPECT_TRUE(reports.Has("not finite")) << reports.Joined();
    EXPECT_TRUE(reports.Has("GeometryNode")) << reports.Joined();
    results->Clear();
    world->Clear();
}

TEST_F(IntersectionEdgesGraph, RunsOverUnchangedMeshesReuseTheirHierarchies)
{
    // Two cubes of 192 triangles each: both get a tree.
    Objects::AutoPtr<ARenderList> world = Objects::MakeShared<ARenderList>();
    Objects::AutoPtr<ARenderList> results = Objects::MakeShared<ARenderList>();
    const float a[3] = {-0.1f, 0, 0.5f}, b[3] = {0.1f, 0.1f, 0.55f};
    // Each of the six faces has 4 by 4 cells of two triangles, 192 in all. The mesh is held here
    // because its vertices are edited later in place.
    Objects::AutoPtr<Devices::IRenderGeom> meshB = MakeGridCube(b[0], b[1], b[2], TwoCubes::kHalf, 4);
    Objects::AutoPtr<GeometryNode> na =
        TwoCubes::AddCube(*device, world.Get(), a, 1, 1, 1, MakeGridCube(a[0], a[1], a[2], TwoCubes::kHalf, 4));
    Objects::AutoPtr<GeometryNode> nb = TwoCubes::AddCube(*device, world.Get(), b, 0, 1, 0, meshB);
    Bind(world.Get(), results.Get(), false);
    using TriangleBVH = OccurrenceNode::WorldVertices::TriangleBVH;
    // Clears the results first, so the single node found belongs to this run. The tree counter
    // keeps rising across runs, so the difference gives the trees built by this one.
    const auto run = [&](uint64_t& built)
    {
        results->Clear();
        const uint64_t before = TriangleBVH::BuiltCount();
        EXPECT_TRUE(interpreter->RenderFragment(graph.Get()));
        built = TriangleBVH::BuiltCount() - before;
        const std::vector<IERenderNode*> nodes = ResultNodes(*results);
        EXPECT_EQ(nodes.size(), 1u);
        return nodes.empty() ? std::vector<float>{} : Sorted(SegmentsOf(nodes[0]));
    };
    uint64_t built = 0;
    const std::vector<float> first = run(built);
    EXPECT_EQ(built, 2u);
    EXPECT_NEAR(Length(first), 2 * (0.3 + 0.4 + 0.45), 1e-4);
    // Stored results dropped, meshes unchanged: no tree is built.
    TwoCubes::Renew(*na);
    TwoCubes::Renew(*nb);
    EXPECT_EQ(run(built), first);
    EXPECT_EQ(built, 0u);
    // The second cube's vertices moved up by 0.05: only its tree is rebuilt,
    // and the loop follows it.
    auto* mesh = static_cast<Devices::SimpleMesh*>(meshB->GetInterface(Devices::SimpleMesh::InterfaceID()));
    Devices::AVertexBuffer* vb = mesh->VertexBuffer();
    auto* p = static_cast<float*>(vb->Map(0, 3));
    // Positions are three packed floats, so the y of vertex 2 is p[7]. The map is closed before
    // the next run reads the mesh.
    for (int v = 0; v < vb->VertexCount(); ++v)
        p[3 * v + 1] += 0.05f;
    vb->UnMap();
    TwoCubes::Renew(*na);
    TwoCubes::Renew(*nb);
    const std::vector<float> moved = run(built);
    EXPECT_EQ(built, 1u);
    // B's lower side rises from -0.15 to -0.10 while A still ends at 0.25, so the overlap in y
    // shrinks from 0.4 to 0.35. The length becomes 2 * 1.1 = 2.2, where a stale tree would still
    // give 2.3.
    EXPECT_NEAR(Length(moved), 2 * (0.3 + 0.35 + 0.45), 1e-4);
    results->Clear();
    world->Clear();
}
