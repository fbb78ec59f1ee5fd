/*
 * Tests how a consolidated world files nodes, merges them and undoes merges. Nodes are added, an
 * iteration over the world through Merged or Walk brings the merged nodes up to date, and the
 * tests then read buckets, cells, flags and mesh contents. Changes to a filed node are bracketed
 * by NodeAboutToChange and NodeChanged, with the change itself made in between. Later tests cover
 * the agents, a complete drawing pass and batch adding, where Describe turns a whole world into
 * text so that two worlds can be compared.
 */
#include "tests/consolidation/ConsolidationTestSupport.h"
#include "tests/core/style/StyleTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "consolidation/agents/ConsolidationFilterAgent.h"
#include "consolidation/world/ConsolidatedWorldIterator.h"
#include "core/nodes/GroupNode.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/factory/ClassFactory.h"

namespace ConsolidationTests
{
namespace
{
// Gives -1 when the node has no mesh, so that a missing mesh cannot be mistaken for an empty one.
int Primitives(ConsolidationNode* node)
{
    Devices::SimpleMesh* mesh = ConsolidationTest::MeshOf(node);
    return mesh ? mesh->PrimitiveCount() : -1;
}

// Lists what a view of the world yields, in order. The filter is an int so that combined values
// such as 3 can be passed. A refused filter gives an empty list, and the iterator is released by
// hand with Delete.
std::vector<Objects::ISpatialNode*> Walk(ConsolidatedWorld& world, int filter)
{
    std::vector<Objects::ISpatialNode*> out;
    Objects::IWorldIterator* it = world.GetIterator(Objects::ESceneFilter(filter));
    if (!it)
        return out;
    it->MoveFirst({0, 0, 0});
    while (Objects::ISpatialNode* n = it->MoveNext())
        out.push_back(n);
    it->Delete();
    return out;
}
} // namespace

using WorldTest = ConsolidationTest;

TEST_F(WorldTest, NodesAreFiledByKindAndKeysShareBuckets)
{
    AutoPtr<ConsolidatedWorld> world = World();
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    Devices::SolidEffectInstance* green = Solid(0, 1, 0);
    GeometryNode* a = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2), red);
    GeometryNode* b = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2, 5.0f), red);
    GeometryNode* c = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2), green);
    GeometryNode* hidden = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2), red);
    // Both flags are set before the nodes are added, because adding is what files a node by its
    // flags.
    hidden->SetFlags(ItemFlag::NotDrawn, true);
    GeometryNode* unculled = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2), red);
    unculled->SetFlags(ItemFlag::NoCulling, true);
    for (GeometryNode* n : {a, b, c, hidden, unculled})
        ASSERT_TRUE(world->Add(n));

    EXPECT_EQ(world->Count(), 5);
    EXPECT_EQ(world->Buckets().Count(), 2) << "a and b share one key, c has its own";
    EXPECT_TRUE(a->Test(ItemFlag::DrawnByMergedBuffer));
    EXPECT_FALSE(hidden->Test(ItemFlag::DrawnByMergedBuffer));
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 1) << "the node flagged 0x1";
    // The main cell holds a, b, c and hidden. Being merged or hidden does not take a node out of
    // the main scene; being never culled does.
    EXPECT_EQ(world->MainCell()->TotalMemberCount(), 4) << "the no-culling node is kept apart";
    EXPECT_EQ(world->NoCullingScene().Count(), 1);

    // Every view ends with the no-culling node; filter 0 shows the main
    // scene, filter 1 the buckets and the non-consolidated cell.
    const auto original = Walk(*world, 0);
    ASSERT_EQ(original.size(), 2u);
    EXPECT_EQ(original[0], world->MainScene());
    EXPECT_EQ(original[1], static_cast<Objects::ISpatialNode*>(unculled));
    const auto drawing = Walk(*world, 1);
    // Two buckets at places 0 and 1, the non-consolidated scene at 2 and the never-culled node at
    // 3.
    ASSERT_EQ(drawing.size(), 4u);
    EXPECT_EQ(drawing[2], world->NonConsolidatedScene());
    EXPECT_EQ(drawing[3], static_cast<Objects::ISpatialNode*>(unculled));
    // Filter 3 joins both views: the main scene, two buckets, the non-consolidated scene and the
    // never-culled node. That last node ends both single views but is listed once here, which
    // makes 5 and not 6.
    EXPECT_EQ(Walk(*world, 3).size(), 5u);

    // Removal also has to find nodes that are only in the no-culling list.
    EXPECT_TRUE(world->Remove(unculled));
    EXPECT_EQ(world->Count(), 4);
}

// A node with a style graph is merged only when its graph is ready and does
// not depend on the view; otherwise it is drawn as it is.
TEST_F(WorldTest, AStyledNodeIsMergedOnlyUnderAReadyViewIndependentGraph)
{
    using Vyx::Graphics::Testing::CountingFragment;
    // Builds a graph from the outputs of the given fragments. With hole set, a null fragment is
    // appended as well, so the graph can hold a sound fragment and still not be ready.
    auto graphOf = [](std::vector<AutoPtr<CountingFragment>> fragments, bool hole)
    {
        AutoPtr<StyleGraph> graph(new StyleGraph());
        for (auto& f : fragments)
            graph->AddGraph(f->CacheOut(), false);
        if (hole)
            graph->AddFragment(nullptr);
        return graph;
    };
    struct Case
    {
        const char* what;
        AutoPtr<StyleGraph> graph;
        bool merged;
    };
    // Only the first graph may be merged. The others fail for one reason each: the view, an empty
    // graph, and a null entry next to a fragment that would pass by itself.
    const std::vector<Case> cases = {
        {"view independent", graphOf({AutoPtr<CountingFragment>(new CountingFragment(u"Still"))}, false), true},
        {"view dependent",
         graphOf({AutoPtr<CountingFragment>(new CountingFragment(u"Moving", true, 0, 0, true))}, false), false},
        {"no fragments", graphOf({}, false), false},
        {"a null fragment", graphOf({AutoPtr<CountingFragment>(new CountingFragment(u"Still"))}, true), false},
    };
    for (const Case& c : cases)
    {
        // A new world for each case, so the non-consolidated count starts at zero and can only
        // come from this case's styled node.
        AutoPtr<ConsolidatedWorld> world = World();
        Devices::SolidEffectInstance* red = Solid(1, 0, 0);
        GeometryNode* plain = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2), red);
        // Same effect and mesh type as the plain node, so the style graph is what decides whether
        // the two are treated differently.
        GeometryNode* styled = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2, 5.0f), red);
        styled->Style(c.graph.Get());
        ASSERT_TRUE(world->Add(plain)) << c.what;
        ASSERT_TRUE(world->Add(styled)) << c.what;
        EXPECT_TRUE(plain->Test(ItemFlag::DrawnByMergedBuffer)) << c.what;
        EXPECT_EQ(styled->Test(ItemFlag::DrawnByMergedBuffer), c.merged) << c.what;
        // The plain node is merged in every case, so this count is 1 exactly when the styled node
        // was turned away.
        EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), c.merged ? 0 : 1) << c.what;
    }
}

TEST_F(WorldTest, InvalidFilterIsReported)
{
    AutoPtr<ConsolidatedWorld> world = World();
    // Starts capturing before the call, since the error is reported while the iterator is being
    // requested.
    ErrorCapture errors;
    EXPECT_EQ(world->GetIterator(Objects::eSceneFilterNoSpatial), nullptr);
    EXPECT_TRUE(errors.Has("Invalid scene filter for this world."));
}

TEST_F(WorldTest, GroupsStayWithinTheLimitAndLaterCandidatesJoinTheOpenNode)
{
    AutoPtr<ConsolidatedWorld> world = World();
    world->UseLOD(false);
    // With a limit of 100, two nodes of 40 make 80 and a third would make 120. The third therefore
    // opens a merged node of its own, giving 80 and 40.
    world->MaxPrimitiveCount(100);
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    for (int i = 0; i < 3; ++i)
        world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 40, 0.0f), red, {0.001f * i, 0, 0}));
    std::vector<ConsolidationNode*> merged = Merged(*world);
    ASSERT_EQ(merged.size(), 2u);
    // The order in which the merged nodes are listed is not relied on; the flag tells the closed
    // node from the one that still takes candidates. If neither had the flag, the first check
    // below would fail.
    ConsolidationNode* full = merged[0]->Test(ItemFlag::AlreadyConsolidated) ? merged[0] : merged[1];
    ConsolidationNode* open = full == merged[0] ? merged[1] : merged[0];
    EXPECT_TRUE(full->Test(ItemFlag::AlreadyConsolidated));
    EXPECT_FALSE(open->Test(ItemFlag::AlreadyConsolidated));
    EXPECT_EQ(Primitives(full), 80);
    EXPECT_EQ(Primitives(open), 40);
    EXPECT_EQ(full->RenderItem()->Sources().size(), 2u);

    // Nothing changed: a second iteration merges nothing.
    Devices::IRenderGeom* before = full->RenderGeometry();
    Devices::IRenderGeom* openBefore = open->RenderGeometry();
    std::vector<ConsolidationNode*> again = Merged(*world);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(open->RenderGeometry(), openBefore);
    EXPECT_EQ(full->RenderGeometry(), before);

    // The 10 triangles would fit either node, as 80 + 10 is still below 100. They must go to the
    // open one because a node flagged as already consolidated takes no more.
    world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 10, 0.0f), red));
    merged = Merged(*world);
    ASSERT_EQ(merged.size(), 2u);
    int counts[2] = {Primitives(merged[0]), Primitives(merged[1])};
    // Sorted because either node may be listed first.
    std::sort(counts, counts + 2);
    EXPECT_EQ(counts[0], 50) << "the 10 joined the open node";
    EXPECT_EQ(counts[1], 80) << "the full node was left alone";
    for (ConsolidationNode* n : merged)
    {
        if (n->Test(ItemFlag::AlreadyConsolidated))
        {
            EXPECT_EQ(n->RenderGeometry(), before);
        }
    }
}

TEST_F(WorldTest, MergedVerticesAreInWorldSpace)
{
    AutoPtr<ConsolidatedWorld> world = World();
    world->UseLOD(false);
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red, {10, 0, 0}));
    world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red, {0, 20, 0}));
    std::vector<ConsolidationNode*> merged = Merged(*world);
    ASSERT_EQ(merged.size(), 1u);
    const Objects::SBox3 box = merged[0]->WorldBox();
    // Each box edge comes from one of the two nodes. The triangle is 0.2 wide and 1 high, so the
    // node at x = 10 reaches 10.2 and the node at y = 20 reaches 21, while the minimum of each
    // axis stays at 0 thanks to the other node.
    EXPECT_NEAR(box.mMin.x, 0.0, 1e-5);
    EXPECT_NEAR(box.mMax.x, 10.2, 1e-5);
    EXPECT_NEAR(box.mMin.y, 0.0, 1e-5);
    EXPECT_NEAR(box.mMax.y, 21.0, 1e-5);
    EXPECT_EQ(MeshOf(merged[0])->VertexCount(), 6);
    // Both meshes number their vertices from 0. In the merged mesh the second one's indices are
    // raised by the 3 vertices before them.
    EXPECT_EQ(IndicesOf(MeshOf(merged[0])), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

// Turned nodes: the merged mesh's box is that of its vertices, not of the
// members' boxes.
TEST_F(WorldTest, AMergedMeshHasTheBoxOfItsVertices)
{
    AutoPtr<ConsolidatedWorld> world = World();
    world->UseLOD(false);
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    for (int i = 0; i < 3; ++i)
    {
        GeometryNode* node = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2), red);
        // A turned node's own box, carried into world space, is generally larger than the box
        // around its turned vertices. With translations alone the two would agree and the test
        // could not tell them apart.
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
                              {float(i), 2, 3}, {4, -1, float(2 * i)}, {0, 0, 1})),
                          true);
        world->Add(node);
    }
    std::vector<ConsolidationNode*> merged = Merged(*world);
    ASSERT_EQ(merged.size(), 1u);
    ExpectBoxOfItsVertices(MeshOf(merged[0]));
}

// Strips become lists, and geometry without indices gets the generated ones;
// points included, so that they are drawn in an indexed merged mesh.
TEST_F(WorldTest, MergedIndicesFollowTheMergedListType)
{
    struct Case
    {
        // The type and indexed fields describe the source meshes; merged and indices are what the
        // mesh made of two such sources must hold.
        Objects::EPrimitiveType type;
        bool indexed;
        Objects::EPrimitiveType merged;
        std::vector<uint32_t> indices;
    };
    // A strip of two lines has the vertices 0, 1, 2 and becomes 0 1 and 1 2; the second source
    // follows with 3 added. In a triangle strip every other triangle winds the opposite way, so
    // the second one is written 3 2 1 and not 1 2 3 to keep its facing. Each such strip has 4
    // vertices, so the second source starts at 4.
    const Case cases[] = {
        {Objects::EPRIMITIVE_LINESTRIP, false, Objects::EPRIMITIVE_LINELIST, {0, 1, 1, 2, 3, 4, 4, 5}},
        {Objects::EPRIMITIVE_LINESTRIP, true, Objects::EPRIMITIVE_LINELIST, {0, 1, 1, 2, 3, 4, 4, 5}},
        {Objects::EPRIMITIVE_TRIANGLESTRIP,
         false,
         Objects::EPRIMITIVE_TRIANGLELIST,
         {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}},
        {Objects::EPRIMITIVE_POINTLIST, false, Objects::EPRIMITIVE_POINTLIST, {0, 1, 2, 3, 4, 5}},
        {Objects::EPRIMITIVE_LINELIST, false, Objects::EPRIMITIVE_LINELIST, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        AutoPtr<ConsolidatedWorld> world = World();
        world->UseLOD(false);
        Devices::SolidEffectInstance* red = Solid(1, 0, 0);
        // Three points per node give the six vertices expected above; the other types use two
        // primitives per node.
        const int count = c.type == Objects::EPRIMITIVE_POINTLIST ? 3 : 2;
        world->Add(Node(Mesh(c.type, count, 0.0f, c.indexed), red));
        world->Add(Node(Mesh(c.type, count, 0.0f, c.indexed), red));
        std::vector<ConsolidationNode*> merged = Merged(*world);
        ASSERT_EQ(merged.size(), 1u);
        Devices::SimpleMesh* mesh = MeshOf(merged[0]);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->PrimitiveType(), c.merged);
        EXPECT_EQ(IndicesOf(mesh), c.indices);
        // Each source records what it added to the merged index buffer.
        const ConsolidationSources& sources = merged[0]->RenderItem()->Sources();
        ASSERT_EQ(sources.size(), 2u);
        EXPECT_EQ(sources[0].indexCount + sources[1].indexCount, static_cast<int>(c.indices.size()));
        // The index ranges lie back to back. For the line strips each source adds 4 indices, so
        // the second range starts at 4.
        EXPECT_EQ(sources[1].indexStart, sources[0].indexCount);
    }
}

TEST_F(WorldTest, UnsupportedPrimitiveTypeIsReportedAndLeavesTheCell)
{
    AutoPtr<ConsolidatedWorld> world = World();
    // Fans cannot be consolidated: the agent sends them to the
    // non-consolidated cell; a candidate filed by hand reaches the merge.
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    GeometryNode* fan = Node(Mesh(Objects::EPRIMITIVE_TRIANGLEFAN, 2), red);
    world->Add(fan);
    EXPECT_EQ(world->Buckets().Count(), 0);
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 1);

    // Filing a candidate directly goes around the agent that has just turned the fan away, so the
    // merge itself meets the unsupported type.
    AutoPtr<CandidateItemNode> candidate = new CandidateItemNode(fan->RenderItem(), fan);
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    world->AddToConsolidation(candidate.Get(), *state, false);
    state->Delete();
    ErrorCapture errors;
    // The result is ignored: the call is made for its merge attempt, which must report the error.
    Merged(*world);
    EXPECT_TRUE(errors.Has("Unsupported primitive type for consolidation."));
    ASSERT_EQ(world->Buckets().Count(), 1);
    // The failed merge must not lose the candidate: its bucket stays, with the one member still in
    // its cell.
    EXPECT_EQ(world->Buckets().EntryAt(0).bucket->Cell()->TotalMemberCount(), 1) << "the cell is untouched";
}

TEST_F(WorldTest, RemovedOrChangedNodeDissolvesItsMergedNode)
{
    AutoPtr<ConsolidatedWorld> world = World();
    world->UseLOD(false);
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    GeometryNode* a = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 3), red);
    GeometryNode* b = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 4), red);
    GeometryNode* c = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 5), red);
    for (GeometryNode* n : {a, b, c})
        world->Add(n);
    std::vector<ConsolidationNode*> merged = Merged(*world);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(Primitives(merged[0]), 12);
    // A merged source item points at the item it was merged into. This link and the
    // DrawnByMergedBuffer flag must both be gone once the node is removed.
    EXPECT_EQ(b->RenderItem()->ConsolidatedGeom(), merged[0]->RenderItem());

    EXPECT_TRUE(world->Remove(b));
    EXPECT_EQ(b->RenderItem()->ConsolidatedGeom(), nullptr);
    EXPECT_FALSE(b->Test(ItemFlag::DrawnByMergedBuffer));
    // Removing b leaves a and c without a current merged node, so the world counts as out of date
    // until the next iteration merges them again as 3 + 5 = 8 triangles.
    EXPECT_FALSE(world->IsUpToDate());
    merged = Merged(*world);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(Primitives(merged[0]), 8) << "a and c merged again, b gone";
    EXPECT_EQ(merged[0]->RenderItem()->Sources().size(), 2u);

    // A change of the mesh takes the node out and files it again.
    world->NodeAboutToChange(a, ChangeFlag::NewMesh);
    // The mesh is replaced between the two notifications, so the world can take the node out under
    // its old state and file it under the new one.
    a->RenderItem()->RenderGeometry(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 7));
    world->NodeChanged(a, ChangeFlag::NewMesh);
    merged = Merged(*world);
    ASSERT_EQ(merged.size(), 1u);
    // This is 7 + 5, the new mesh of a and the old one of c. It equals the very first count of 3 +
    // 4 + 5 only by chance.
    EXPECT_EQ(Primitives(merged[0]), 12);

    // Removing every node empties the bucket, which goes.
    EXPECT_TRUE(world->Remove(a));
    EXPECT_TRUE(world->Remove(c));
    Merged(*world);
    EXPECT_EQ(world->Buckets().Count(), 0);
}

// Candidates keep their node's box and counts from when they were filed: a
// node moved or given a new mesh before the first merge is merged where and
// as it is after the change, and its cell box follows it.
TEST_F(WorldTest, ANodeChangedBeforeTheFirstMergeIsMergedAsItIsNow)
{
    AutoPtr<ConsolidatedWorld> world = World();
    world->UseLOD(false);
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    GeometryNode* a = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), red);
    GeometryNode* b = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2), red);
    world->Add(a);
    world->Add(b);
    world->NodeAboutToChange(a, ChangeFlag::NewMatrix);
    // No iteration has run yet, so a is still a candidate and not part of a merged mesh when it
    // moves.
    a->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({50, 0, 0})), true);
    world->NodeChanged(a, ChangeFlag::NewMatrix);
    world->NodeAboutToChange(b, ChangeFlag::NewMesh);
    b->RenderItem()->RenderGeometry(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 5));
    world->NodeChanged(b, ChangeFlag::NewMesh);

    std::vector<ConsolidationNode*> merged = Merged(*world);
    ASSERT_EQ(merged.size(), 1u);
    // One triangle of a and five of b. Using b's old mesh would give 3, and keeping the old
    // candidate next to the new one would give 8.
    EXPECT_EQ(Primitives(merged[0]), 6) << "b's new mesh, once, and a";
    EXPECT_EQ(merged[0]->RenderItem()->Sources().size(), 2u);
    const Objects::SBox3 box = merged[0]->WorldBox();
    EXPECT_NEAR(box.mMin.x, 0.0, 1e-5);
    // The right edge is a's new place plus the width of its triangle, 50 + 0.2; the left edge at 0
    // comes from b, which did not move.
    EXPECT_NEAR(box.mMax.x, 50.2, 1e-5);
    ASSERT_EQ(world->Buckets().Count(), 1);
    const Objects::SBox3 cell = world->Buckets().EntryAt(0).bucket->Cell()->WorldBox();
    EXPECT_NEAR(cell.mMax.x, 50.2, 1e-5) << "the bucket's cell holds a where it is now";
}

TEST_F(WorldTest, ConsolidationChangeToNoCullingLeavesTheMainScene)
{
    AutoPtr<ConsolidatedWorld> world = World();
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    GeometryNode* a = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 3), red);
    world->Add(a);
    // A change that affects consolidation but not the box, after which the
    // node is never culled.
    world->NodeAboutToChange(a, ChangeFlag::NewEffect);
    // The flag changes between the notifications, so NodeChanged meets a node that was filed in
    // the main scene and now belongs in the no-culling list.
    a->SetFlags(ItemFlag::NoCulling, true);
    world->NodeChanged(a, ChangeFlag::NewEffect);
    EXPECT_EQ(world->MainCell()->TotalMemberCount(), 0);
    EXPECT_EQ(world->NoCullingScene().LiveCount(), 1);
    // The node moves from one holder to the other. Counting it in both would give 2, and dropping
    // it without filing it again would give 0.
    EXPECT_EQ(world->Count(), 1) << "counted once";
    EXPECT_FALSE(a->Test(ItemFlag::DrawnByMergedBuffer));
    Merged(*world);
    EXPECT_EQ(world->Buckets().Count(), 0) << "and it left the merged buffers";
}

TEST_F(WorldTest, LimitsAndOptions)
{
    AutoPtr<ConsolidatedWorld> world = World();
    // Until a limit is set, the device's own capability applies.
    EXPECT_EQ(world->MaxPrimitiveCount(), device->Caps().maxPrimitiveCount);
    world->MaxPrimitiveCount(10);
    // Zero and negative limits are ignored, so the 10 set just before stays in force for the rest
    // of the test.
    world->MaxPrimitiveCount(0);
    world->MaxPrimitiveCount(-5);
    EXPECT_EQ(world->MaxPrimitiveCount(), 10);
    EXPECT_TRUE(world->IsConsolidated());
    world->Clear(); // an empty world: nothing happens

    // An item of more primitives than the limit makes its node non-consolidated;
    // exactly the limit still qualifies.
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    // One triangle above the limit and one exactly at it: 11 is turned away and 10 is accepted.
    GeometryNode* big = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 11), red);
    GeometryNode* exact = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 10), red);
    world->Add(big);
    world->Add(exact);
    EXPECT_FALSE(big->Test(ItemFlag::DrawnByMergedBuffer));
    EXPECT_TRUE(exact->Test(ItemFlag::DrawnByMergedBuffer));
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 1);

    // A transparent item is not merged unless the world allows it.
    Devices::SolidEffectInstance* glass = Solid(0, 0, 1);
    // Set before the node is added, as the effect is judged at filing. The single triangle is well
    // below the limit, so transparency is what keeps this node out.
    static_cast<Devices::EffectInstance*>(glass)->IsTransparent(true);
    GeometryNode* clear = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), glass);
    world->Add(clear);
    EXPECT_FALSE(clear->Test(ItemFlag::DrawnByMergedBuffer));

    // Now the world holds nodes. Clearing must also reset the merged flag on them, since they live
    // on outside the world and would otherwise still claim to be drawn by a merged buffer.
    world->Clear();
    EXPECT_EQ(world->Count(), 0);
    EXPECT_EQ(world->Buckets().Count(), 0);
    EXPECT_FALSE(exact->Test(ItemFlag::DrawnByMergedBuffer));
}

TEST_F(WorldTest, AttachmentCallbacksSeeEachGroupsItems)
{
    // Static because the callback captures nothing and can reach only such variables. They outlive
    // the test body, so they are emptied before use.
    static std::vector<int> seen;
    static std::vector<std::thread::id> threads;
    seen.clear();
    threads.clear();
    auto callback =
        [](Devices::AVirtualDevice&, Devices::IRenderGeom& geometry, Devices::ListOfRenderables& items)
    {
        // Packs both facts into one number: a group of 2 items with 80 triangles gives 2080. This
        // stays readable as long as a group has fewer than 1000 primitives.
        seen.push_back(items.Count() * 1000 + geometry.PrimitiveCount());
        threads.push_back(std::this_thread::get_id());
    };
    ARenderNode::AddAttachmentConsolidationCallback(callback);
    AutoPtr<ConsolidatedWorld> world = World();
    world->UseLOD(false);
    world->MaxPrimitiveCount(100);
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    Devices::SolidEffectInstance* green = Solid(0, 1, 0);
    for (int i = 0; i < 3; ++i)
        world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 40), red));
    // A second bucket, merged at the same time as the first: its callbacks
    // still come on this thread, after the first bucket's.
    world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 7), green));
    Merged(*world);
    // The callback is registered for the whole node class and not for this world, so it is removed
    // before the results are checked; left in place, it would also run for merges in later tests.
    ARenderNode::RemoveAttachmentConsolidationCallback(callback);
    // Sorted so that the order of groups does not matter. The red nodes split under the limit of
    // 100 into 2 items with 80 and 1 item with 40, and the green node is a group of 1 item with 7.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1007, 1040, 2080}));
    for (std::thread::id t : threads)
        EXPECT_EQ(t, std::this_thread::get_id());
}
} // namespace ConsolidationTests

namespace ConsolidationTests
{
TEST_F(WorldTest, StartUpRegistersTheConsolidationAgents)
{
    for (const wchar* name : {u"ConsolidationAgent", u"ConsolidationFilterAgent"})
    {
        // Creating an agent by name works only if its class was registered with the factory. A
        // missing registration shows up as a null result, reported with the name.
        Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(name));
        ASSERT_NE(made, nullptr) << OS::Utf16ToUtf8(name);
        AAgent* agent = ListOfAgents::FromClone(made);
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->ClassName(), Objects::Intern(name));
        // These agents are held by plain pointers, so each one is deleted here.
        agent->Delete();
    }
}

TEST_F(WorldTest, FilterAgentShowsTheNodesAsAddedAndPrunesCandidates)
{
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    // Starts from the drawing filter so that the switch made by BeginPass can be seen.
    dc->SceneFilter(Objects::eSceneFilterDrawing);
    AutoPtr<ConsolidationFilterAgent> agent = new ConsolidationFilterAgent();
    EXPECT_FALSE(agent->BeginPass(*dc, nullptr, false));
    EXPECT_EQ(dc->SceneFilter(), Objects::eSceneFilterOriginal);
    GeometryNode* node = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1), Solid(1, 0, 0));
    AutoPtr<CandidateItemNode> candidate = new CandidateItemNode(node->RenderItem(), node);
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->SpatialNode(node);
    // The same state visits first the node and then the candidate standing for it. The original
    // view already shows the node itself, so following the candidate too would show it twice.
    EXPECT_EQ(agent->Visit(*dc, state, nullptr), eContinue);
    state->SpatialNode(candidate.Get());
    EXPECT_EQ(agent->Visit(*dc, state, nullptr), ePrune);
    // The state gives up its node before it is deleted.
    state->SpatialNode(nullptr);
    state->Delete();
}
} // namespace ConsolidationTests

namespace ConsolidationTests
{
TEST_F(WorldTest, NodesMoveBetweenTheNoCullingListAndTheMainScene)
{
    AutoPtr<ConsolidatedWorld> world = World();
    world->UseLOD(false);
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    GeometryNode* a = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 3), red);
    // Set before adding, so the node starts in the no-culling list and has no place in the main
    // scene or a bucket.
    a->SetFlags(ItemFlag::NoCulling, true);
    world->Add(a);
    EXPECT_EQ(world->NoCullingScene().LiveCount(), 1);
    // A no-culling node that becomes a regular one goes to the main scene and
    // is merged.
    world->NodeAboutToChange(a, ChangeFlag::NewMatrix);
    a->SetFlags(ItemFlag::NoCulling, false);
    world->NodeChanged(a, ChangeFlag::NewMatrix);
    EXPECT_EQ(world->NoCullingScene().LiveCount(), 0);
    EXPECT_EQ(world->MainCell()->TotalMemberCount(), 1);
    EXPECT_EQ(world->Count(), 1);
    // Filing in the main scene is not enough: the node must also have become a candidate, which
    // shows once an iteration merges it.
    EXPECT_EQ(Merged(*world).size(), 1u);

    // A node that the private pass skips (an empty group, without a finite
    // box) is drawn as it is; a change that touches neither the box nor
    // consolidation leaves everything in place.
    AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
    world->Add(group.Get());
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 1);
    // Settles the world first. Otherwise the up-to-date check below could fail because of the
    // earlier changes and would say nothing about the selection change.
    Merged(*world);
    world->NodeAboutToChange(a, ChangeFlag::SetSelectionOff);
    world->NodeChanged(a, ChangeFlag::SetSelectionOff);
    EXPECT_TRUE(world->IsUpToDate());
    // The merged node a and the group. Removing the group brings the count to 1 and empties the
    // non-consolidated cell again.
    EXPECT_EQ(world->Count(), 2);
    EXPECT_TRUE(world->Remove(group.Get()));
    EXPECT_EQ(world->Count(), 1);
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 0);
    // The group was removed a moment ago, so a second removal must answer false, as must a null
    // node.
    EXPECT_FALSE(world->Remove(group.Get())) << "a node the world does not hold";
    EXPECT_FALSE(world->Remove(nullptr));
}

// The merged meshes are drawn at the level the traversal hands the draw
// context: a real pass over 60 rows of 1 to 4 triangles in three effects,
// spread far apart so that each merged mesh gets a reduced level, draws
// every triangle at levels 15 and 5 (both hold the full mesh) and only the
// reduced mesh below 5; without levels of detail every level draws them all.
TEST_F(WorldTest, APassDrawsTheMergedMeshOfTheTraversalsLevel)
{
    Devices::SolidEffectInstance* effects[3] = {Solid(1, 0, 0), Solid(0, 1, 0), Solid(0, 0, 1)};
    // Builds a new world on each call, runs one drawing pass over it at the given level and
    // returns the number of triangles the device recorded. Calls share only the device and the
    // effects.
    auto drawnAt = [&](bool useLOD, int level)
    {
        AutoPtr<ConsolidatedWorld> world = World();
        world->UseLOD(useLOD);
        int total = 0;
        for (int row = 0; row < 60; ++row)
        {
            // The counts repeat 1, 2, 3, 4, so each four rows add 10 triangles and 60 rows add
            // 150.
            const int triangles = 1 + row % 4;
            total += triangles;
            // The nodes stand on a grid of 8 columns, 12 units apart. Row 10, for example, is at x
            // = 24, y = 12 and has 3 triangles. Taking the effect by row % 3 gives each effect 20
            // nodes.
            world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, triangles), effects[row % 3],
                            {12.0f * static_cast<float>(row % 8), 12.0f * static_cast<float>(row / 8), 0.0f}));
        }
        EXPECT_EQ(total, 150);
        APipeline pipeline;
        auto* agents = new ListOfAgents();
        for (const wchar* name : {u"DrawFilterAgent", u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
            EXPECT_TRUE(agents->AddAgent(Objects::Intern(name)));
        pipeline.Agents(agents);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
        TraversalState* root =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        // Both levels are set to the same value, so the result does not depend on which of them a
        // step of the pass reads.
        root->LOD(level);
        root->GeomLOD(level);
        // The device is shared by all calls, so its log is emptied right before the run; otherwise
        // draws of an earlier call would be added to this count.
        device->ClearLog();
        pipeline.Run(*dc, root, world.Get());
        int drawn = 0;
        for (const Devices::RecordingDevice::DrawRecord& d : device->Draws())
        {
            EXPECT_EQ(d.primitiveType, static_cast<int>(Objects::EPRIMITIVE_TRIANGLELIST));
            // An indexed draw is counted by its indices and any other by its vertices. Dividing by
            // 3 holds because the line above expects every draw to be a triangle list.
            drawn += (d.indexCount ? d.indexCount : d.vertexCount) / 3;
        }
        return drawn;
    };
    EXPECT_EQ(drawnAt(true, 15), 150);
    EXPECT_EQ(drawnAt(true, 5), 150);
    // The exact size of the reduced mesh is left open. It must draw something, yet less than the
    // full 150.
    const int reduced = drawnAt(true, 4);
    EXPECT_GT(reduced, 0);
    EXPECT_LT(reduced, 150);
    for (int level : {15, 4, 0})
        EXPECT_EQ(drawnAt(false, level), 150) << "level " << level;
}

namespace
{
// What a consolidated world holds after merging, with nodes named by their
// place in `order`: each bucket's cell tree (members, and the vertices and
// indices of its merged meshes), the non-consolidated cell, the main cell and
// the no-culling list, and which nodes are drawn by merged buffers.
std::string Describe(ConsolidatedWorld& world, const std::vector<ARenderNode*>& order)
{
    // Two worlds hold different node objects, so nodes are named by place: n3 is the fourth node
    // itself, c3 a candidate for it, and a question mark anything else. This makes the texts of
    // two worlds comparable.
    auto name = [&](Objects::ISpatialNode* n) -> std::string
    {
        for (size_t i = 0; i < order.size(); ++i)
            if (static_cast<Objects::ISpatialNode*>(order[i]) == n)
                return "n" + std::to_string(i);
        if (auto* c = static_cast<CandidateItemNode*>(n->GetInterface(CandidateItemNode::InterfaceID())))
            for (size_t i = 0; i < order.size(); ++i)
                if (c->Node() == order[i])
                    return "c" + std::to_string(i);
        return "?";
    };
    std::string out;
    // Held in a std::function so that it can call itself for child cells. Brackets nest as the
    // cells do, so a different split of the tree gives a different text even when the members are
    // the same.
    std::function<void(ISpatialCell*)> cell = [&](ISpatialCell* c)
    {
        if (!c)
            return;
        out += "[";
        for (int i = 0; i < c->MemberCount(); ++i)
        {
            ARenderNode* m = c->Member(i);
            if (auto* merged = static_cast<ConsolidationNode*>(m->GetInterface(ConsolidationNode::InterfaceID())))
            {
                Devices::SimpleMesh* mesh = ConsolidationTest::MeshOf(merged);
                out += "merged(";
                for (uint32_t index : ConsolidationTest::IndicesOf(mesh))
                    out += std::to_string(index) + ",";
                // Without a mesh or a vertex buffer the vertex part is left out, and only the
                // brackets and the indices remain.
                if (Devices::AVertexBuffer* vb = mesh ? mesh->VertexBuffer() : nullptr)
                {
                    // Every 32-bit value of the first stream, as bits.
                    const uint8_t* data = vb->StreamData(0);
                    const size_t values = vb->StreamSize(0) / 4;
                    for (size_t v = 0; data && v < values; ++v)
                    {
                        uint32_t bits;
                        // Copied as raw bits, so the comparison is exact: even values that compare
                        // equal as floats, such as 0 and -0, give different text. The copy also
                        // avoids reading the bytes through a pointer of another type.
                        std::memcpy(&bits, data + 4 * v, 4);
                        out += std::to_string(bits) + ";";
                    }
                }
                out += ")";
            }
            else
                out += name(m) + " ";
        }
        if (!c->IsLeaf())
            for (int k = 0; k < c->ChildCount(); ++k)
                cell(c->Child(k));
        out += "]";
    };
    // Merging comes before anything is written, so the text shows merged meshes where candidates
    // could be merged. As a result, describing a world also changes it.
    ConsolidationTest::Merged(world);
    out += "buckets " + std::to_string(world.Buckets().Count()) + ": ";
    for (int i = 0; i < world.Buckets().Count(); ++i)
        cell(world.Buckets().EntryAt(i).bucket->Cell());
    out += "\nnon-consolidated: ";
    cell(world.NonConsolidatedCell());
    out += "\nmain: ";
    cell(world.MainCell());
    out += "\nno culling: ";
    for (int i = 0; i < world.NoCullingScene().Count(); ++i)
        out += name(world.NoCullingScene()[i]) + " ";
    out += "\nmerged: ";
    // One digit per node in the given order, so a differing flag can be traced to its node by
    // position.
    for (size_t i = 0; i < order.size(); ++i)
        out += order[i]->Test(ItemFlag::DrawnByMergedBuffer) ? "1" : "0";
    out += "\ncount " + std::to_string(world.Count());
    return out;
}
} // namespace

// A batch files exactly what one-by-one adds file: the same buckets, cells,
// merged meshes and views, in the same order, whatever kinds of node it
// mixes (mergeable ones of several keys, hidden, never culled, unmergeable
// fans, and entries that are no render node), and when it has only nodes
// that merge (no node is sent to the non-consolidated cell during the pass).
TEST_F(WorldTest, ABatchAddFilesWhatOneByOneAddsFile)
{
    for (const bool mixed : {true, false})
    {
        SCOPED_TRACE(mixed ? "all kinds" : "mergeable nodes only");
        Devices::SolidEffectInstance* red = Solid(1, 0, 0);
        Devices::SolidEffectInstance* green = Solid(0, 1, 0);
        // Every property of a node follows from its index i, so two calls make separate nodes that
        // are alike in pairs. Each world needs its own set, since filing sets flags on the nodes.
        auto build = [&](std::vector<ARenderNode*>& order)
        {
            for (int i = 0; i < 40; ++i)
            {
                const float x = 3.0f * static_cast<float>(i);
                GeometryNode* n = nullptr;
                // When mixed, i % 7 picks fans at 3, 10, 17 and so on, lines at 5, 12, 19 and so
                // on, and triangle lists elsewhere. Otherwise every node is a triangle list with 2
                // to 4 triangles.
                switch (mixed ? i % 7 : 0)
                {
                case 3:
                    n = Node(Mesh(Objects::EPRIMITIVE_TRIANGLEFAN, 2, x), red);
                    break;
                case 5:
                    n = Node(Mesh(Objects::EPRIMITIVE_LINELIST, 3, x), green, {0, x, 0});
                    break;
                default:
                    n = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2 + i % 3, x), i % 2 ? red : green,
                             {0, 0, x});
                }
                // The periods 11 and 13 run across the period of 7, so the flags fall on different
                // kinds of node. Hidden are 4, 15, 26 and 37; never culled are 6, 19 and 32.
                if (mixed && i % 11 == 4)
                    n->SetFlags(ItemFlag::NotDrawn, true);
                if (mixed && i % 13 == 6)
                    n->SetFlags(ItemFlag::NoCulling, true);
                order.push_back(n);
            }
        };
        std::vector<ARenderNode*> one, batch;
        build(one);
        build(batch);
        AutoPtr<ConsolidatedWorld> byOne = World();
        byOne->SupportsNotification(true);
        for (ARenderNode* n : one)
            ASSERT_TRUE(byOne->Add(n));
        AutoPtr<ConsolidatedWorld> byBatch = World();
        byBatch->SupportsNotification(true);
        std::vector<Objects::ISpatialNode*> entries(batch.begin(), batch.end());
        // The null entry pushes later nodes back by one place: node 7 is now entry 8. There are 41
        // entries for 40 nodes, and only answer 7 may be false.
        entries.insert(entries.begin() + 7, nullptr);
        // All false at the start, so each true checked below was written by the batch call.
        bool answers[41] = {};
        ASSERT_EQ(entries.size(), 41u);
        EXPECT_EQ(byBatch->Add(entries.data(), 41, answers), 40) << "the null entry is refused";
        for (int i = 0; i < 41; ++i)
            EXPECT_EQ(answers[i], i != 7) << i;

        const std::string expected = Describe(*byOne, one);
        // Each world is described with its own node list; since both lists are in the same order,
        // equal texts mean equal filing.
        EXPECT_EQ(Describe(*byBatch, batch), expected);
        // Guards against two texts that agree only because nothing was merged. The opening bracket
        // keeps the search from matching the plain label of the flag line.
        EXPECT_NE(expected.find("merged("), std::string::npos) << "the scene merges something";
        if (mixed)
        {
            // Node 3 is a fan that is neither hidden nor never culled. The trailing space in the
            // search text keeps it from matching n30 to n39.
            EXPECT_NE(expected.find("n3 "), std::string::npos) << "the fan is drawn as it is";
        }
        // The batch must also invalidate the world box as many times as the single adds do, which
        // the text of Describe does not show.
        EXPECT_EQ(byBatch->WorldBoxInvalidateCount(), byOne->WorldBoxInvalidateCount());
    }
}
} // namespace ConsolidationTests
