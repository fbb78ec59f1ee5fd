/*
 * Drives a ConsolidationBin directly and checks what it merges, what it refuses and how it repairs
 * its nodes after removals. A test makes hosts with Host, gives a bin the key of one of them with
 * Bin, queues items with File and merges the queue with Consolidate; MergedOf and the bin's
 * unconsolidated items then show where the items went. A host must have a mapping for the
 * fixture's world before it is filed. Many checks compare vertex positions read through the index
 * buffers, so a wrong index and a misplaced vertex both show. The last test checks the position
 * box on its own.
 */
#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/bins/ConsolidationBins.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/ConsolidatedNode.h"
#include "consolidation/members/MultiDrawSource.h"
#include "consolidation/members/NonConsolidatedNode.h"
#include "consolidation/members/SourceMapping.h"
#include "platform/devices/drawing/DrawContext.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace ConsolidationTests
{
// A bin of one key in a LOD-consolidated world, fed states as the LOD
// consolidation agent feeds them, and merged into its nodes.
class ConsolidationBinTest : public ConsolidationTest
{
public:
    void SetUp() override
    {
        ConsolidationTest::SetUp();
        world = new LODConsolidatedWorld();
        dc = new Devices::ADrawContext(device);
    }
    void TearDown() override
    {
        // Order matters. Bins go first, since clearing one reaches the mappings of its items; the
        // mappings go next, while the world that gives their id and the hosts still exist. The
        // base class releases the nodes and the device last.
        bins.clear();
        for (GeometryNode* n : hosts)
            ConsolidationMapping::RemoveFromNode(n, ConsolidationMapping::IdOf(world.Get()));
        hosts.clear();
        dc = nullptr;
        world = nullptr;
        ConsolidationTest::TearDown();
    }

    LODConsolidationOption& Options() { return *world->ConsolidationOption(); }

    // A bin whose key is that of the first item the test files.
    ConsolidationBin* Bin(GeometryNode* like)
    {
        // The list keeps the bin alive; the pointer returned is borrowed and must not outlive
        // bins.clear().
        AutoPtr<ConsolidationBin> bin = new ConsolidationBin(world.Get());
        BaseBucketKey prototype;
        bin->Key(prototype.GenerateKey(like, like->RenderItem()));
        bins.push_back(bin);
        return bin.Get();
    }

    // A host node of `triangles` triangles in a row from x, with a mapping
    // of the world, as a cell files it.
    GeometryNode* Host(int triangles, float x = 0.0f, Devices::EffectInstance* effect = nullptr,
                       Objects::EPrimitiveType type = Objects::EPRIMITIVE_TRIANGLELIST)
    {
        // Without an effect the host gets the shared red one. No offset is passed to Node, so the
        // host is given no matrix and its merged positions should equal its own ones.
        GeometryNode* node = Node(Mesh(type, triangles, x), effect ? effect : Red());
        ConsolidationMapping* mapping =
            ConsolidationMapping::FindOrCreate(node, ConsolidationMapping::IdOf(world.Get()));
        mapping->IsConsolidated(true);
        hosts.push_back(node);
        return node;
    }

    Devices::SolidEffectInstance* Red()
    {
        // Made once per test, so hosts of the default effect refer to one and the same instance,
        // which a test can also compare by pointer.
        if (!red)
            red = Solid(1, 0, 0);
        return red;
    }

    // Files the node's item into the bin with a state of its own.
    bool File(ConsolidationBin* bin, GeometryNode* node, Objects::SharedMatrix* stateMatrix = nullptr,
              bool nodeMatrix = true)
    {
        // The mapping is looked up, not created, so a node that did not come from Host needs one
        // first. The result is Add's own: true for a queued item, false for one refused and kept
        // unmerged.
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->SpatialNode(node);
        state->RenderItems().Add(node->RenderItem());
        // A given state matrix wins over the node's. Passing null and false leaves the state
        // without a matrix, which is how a test files an item that nothing places.
        state->WorldMatrix(stateMatrix ? stateMatrix : (nodeMatrix ? node->WorldMatrix() : nullptr));
        return bin->Add(*dc, state,
                        ConsolidationMapping::GetFromNode(node, ConsolidationMapping::IdOf(world.Get())));
    }

    bool Consolidate(ConsolidationBin* bin) { return bin->Consolidate(*dc, vb, ib); }

    // A snapshot of borrowed pointers, to be taken again after a merge or a repair changes the
    // list.
    static std::vector<ConsolidatedNode*> MergedOf(ConsolidationBin* bin)
    {
        std::vector<ConsolidatedNode*> out;
        const UnorderedListOfNodes* list = bin->Consolidations();
        for (int i = 0; i < list->Count(); ++i)
            out.push_back(static_cast<ConsolidatedNode*>((*list)[i].Get()));
        return out;
    }
    // Hides the base fixture's function of the same name and does not look inside a mesh with
    // levels of detail.
    static Devices::SimpleMesh* MeshOf(GeometryNode* node)
    {
        Devices::IRenderGeom* g = node->RenderGeometry();
        return g ? static_cast<Devices::SimpleMesh*>(g->GetInterface(Devices::SimpleMesh::InterfaceID()))
                 : nullptr;
    }
    // The merged positions a node's index buffer draws, in order.
    static std::vector<std::array<float, 3>> DrawnPositions(GeometryNode* node)
    {
        std::vector<std::array<float, 3>> out;
        Devices::SimpleMesh* mesh = MeshOf(node);
        if (!mesh || !mesh->IndexBuffer())
            return out;
        const auto* data = reinterpret_cast<const float*>(mesh->VertexBuffer()->StreamData(0));
        const int stride = mesh->VertexBuffer()->Stride(0);
        for (int i = 0; i < mesh->IndexBuffer()->ElementCount(); ++i)
        {
            // The stride steps a float pointer, so it counts floats: with a stride of 3, index 4
            // starts at float 12. The three floats read are taken as the position, which must come
            // first in stream 0. World matrices are not applied.
            const float* p = data + static_cast<size_t>(mesh->IndexBuffer()->Index(i)) * stride;
            out.push_back({p[0], p[1], p[2]});
        }
        return out;
    }
    // The positions of a host's own mesh, in the order its indices draw them.
    static std::vector<std::array<float, 3>> OwnPositions(GeometryNode* node) { return DrawnPositions(node); }

    // Every record of a merged node addresses its own source's triangles.
    static void ExpectRecordsAddressTheirSources(GeometryNode* node)
    {
        SourceMapping* sources = SourceMapping::Get(node, false);
        ASSERT_NE(sources, nullptr);
        Devices::SimpleMesh* mesh = MeshOf(node);
        const auto* data = reinterpret_cast<const float*>(mesh->VertexBuffer()->StreamData(0));
        const int stride = mesh->VertexBuffer()->Stride(0);
        int total = 0;
        for (const ConsolidationSource& s : sources->Sources())
        {
            auto* host = static_cast<GeometryNode*>(s.node.Get());
            std::vector<std::array<float, 3>> at;
            for (int k = 0; k < s.indexCount; ++k)
            {
                const float* p =
                    data + static_cast<size_t>(mesh->IndexBuffer()->Index(s.indexStart + k)) * stride;
                at.push_back({p[0], p[1], p[2]});
            }
            // Positions are compared in index order and as stored, which works because the hosts
            // checked here were given no matrix.
            EXPECT_EQ(at, OwnPositions(host)) << "each record addresses its own source's triangles";
            EXPECT_EQ(s.vertexStart % stride, 0);
            total += s.indexCount;
        }
        EXPECT_EQ(sources->TotalIndexCount(), total);
    }

    AutoPtr<LODConsolidatedWorld> world;
    AutoPtr<Devices::ADrawContext> dc;
    Devices::VertexBufferBuilder vb;
    Devices::IndexBufferBuilder ib;
    std::vector<AutoPtr<ConsolidationBin>> bins;
    // Borrowed pointers, in the order the hosts were added. A test that adds a node of its own
    // must take it out again before that node dies.
    std::vector<GeometryNode*> hosts;
    Devices::SolidEffectInstance* red = nullptr;
};

TEST_F(ConsolidationBinTest, MergedNodesStayWithinTheConsolidationSize)
{
    // The size counts primitives. The first two hosts make 60 + 30 = 90 and share a node; the
    // third would bring it to 110.
    Options().MaxConsolidationSize(100);
    GeometryNode* a = Host(60, 0);
    GeometryNode* b = Host(30, 100);
    GeometryNode* c = Host(20, 200);
    ConsolidationBin* bin = Bin(a);
    for (GeometryNode* n : {a, b, c})
        EXPECT_TRUE(File(bin, n)) << "mergeable items are queued";
    EXPECT_TRUE(bin->NeedsConsolidation());
    EXPECT_TRUE(Consolidate(bin));
    EXPECT_FALSE(bin->NeedsConsolidation());
    EXPECT_EQ(bin->PendingCount(), 0);
    const std::vector<ConsolidatedNode*> merged = MergedOf(bin);
    ASSERT_EQ(merged.size(), 2u);
    std::vector<int> sizes;
    for (ConsolidatedNode* m : merged)
        sizes.push_back(m->RenderGeometry()->PrimitiveCount());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{20, 90})) << "90 + 20 > 100 starts a new node";
    for (ConsolidatedNode* m : merged)
    {
        SourceMapping* sources = SourceMapping::Get(m, false);
        ASSERT_NE(sources, nullptr);
        EXPECT_EQ(sources->TotalIndexCount(), MeshOf(m)->IndexBuffer()->ElementCount());
        EXPECT_TRUE(m->TestAll(ItemFlag::Generated | ItemFlag::GeometryRealized));
        EXPECT_EQ(m->RenderItem()->EffectInst(), Red());
    }
    // The merged node draws exactly its sources' triangles where they are.
    std::vector<std::array<float, 3>> expected = OwnPositions(a);
    // The sources are expected in the order they were filed, a then b, so this compares the
    // sequence and not just the set.
    const std::vector<std::array<float, 3>> more = OwnPositions(b);
    expected.insert(expected.end(), more.begin(), more.end());
    ConsolidatedNode* big = MeshOf(merged[0])->PrimitiveCount() == 90 ? merged[0] : merged[1];
    EXPECT_EQ(DrawnPositions(big), expected);
}

TEST_F(ConsolidationBinTest, ANodeIsRefilledOnlyWhileStrictlyBelowTheSize)
{
    Options().MaxConsolidationSize(100);
    struct Case
    {
        int next;
        size_t nodes;
    };
    // 70 + 30 is not below 100: a new node; 70 + 29 refills the first one.
    for (const Case& c : {Case{30, 2}, Case{29, 1}})
    {
        // Each case gets a bin of its own, so the first case leaves nothing for the second to
        // refill.
        GeometryNode* first = Host(70, 0);
        ConsolidationBin* bin = Bin(first);
        File(bin, first);
        Consolidate(bin);
        ASSERT_EQ(MergedOf(bin).size(), 1u);
        ConsolidatedNode* node = MergedOf(bin)[0];
        GeometryNode* next = Host(c.next, 100);
        File(bin, next);
        Consolidate(bin);
        ASSERT_EQ(MergedOf(bin).size(), c.nodes) << c.next;
        // The rest concerns a refill, which happens in the second case alone, with 70 + 29 = 99
        // triangles.
        if (c.nodes != 1)
            continue;
        EXPECT_EQ(node->RenderGeometry()->PrimitiveCount(), 99);
        ASSERT_EQ(SourceMapping::Get(node, false)->Sources().size(), 2u);
        std::vector<std::array<float, 3>> expected = OwnPositions(first);
        const std::vector<std::array<float, 3>> more = OwnPositions(next);
        expected.insert(expected.end(), more.begin(), more.end());
        EXPECT_EQ(DrawnPositions(node), expected)
            << "the refilled node keeps the old triangles and adds the new";
        ExpectRecordsAddressTheirSources(node);
    }
}

TEST_F(ConsolidationBinTest, ItemsThatMayNotBeMergedAreKeptApart)
{
    // This limit is on one item, not on a merged node: 51 triangles are one too many. The other
    // two hosts are small and are refused for being hidden and for being transparent.
    Options().MaxPrimitiveCount(50);
    GeometryNode* big = Host(51);
    GeometryNode* hidden = Host(2);
    static_cast<Devices::RenderItem*>(hidden->RenderItem())->RenderHidden(true);
    // Transparency is set on the effect instance, so this host needs its own; marking the shared
    // red one would make the other hosts transparent too.
    GeometryNode* transparent = Host(2, 0, Solid(0, 1, 0));
    transparent->RenderItem()->EffectInst()->IsTransparent(true);
    ConsolidationBin* bin = Bin(big);
    for (GeometryNode* n : {big, hidden, transparent})
        EXPECT_FALSE(File(bin, n)) << "refused items are not queued";
    EXPECT_FALSE(bin->NeedsConsolidation());
    // Refused items are wrapped in nodes as they are filed; no merge has run yet.
    ASSERT_EQ(bin->UnconsolidatedItems().Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* single = static_cast<GeometryNode*>(bin->UnconsolidatedItems()[i].Get());
        EXPECT_NE(single->GetInterface(ConsolidatedNode::InterfaceID()), nullptr);
        EXPECT_TRUE(single->Test(ItemFlag::Generated));
        SourceMapping* sources = SourceMapping::Get(single, false);
        ASSERT_NE(sources, nullptr);
        ASSERT_EQ(sources->Sources().size(), 1u) << "one empty source record";
        EXPECT_EQ(sources->Sources()[0].indexCount, 0);
        // Relies on refused items being listed in filing order, so entry i belongs to host i. The
        // mapping of the source refers back to the node that stands in for it.
        ConsolidationMapping* mapping = ConsolidationMapping::GetFromNode(
            hosts[static_cast<size_t>(i)], ConsolidationMapping::IdOf(world.Get()));
        EXPECT_EQ(mapping->UnconsolidatedItems().Count(), 1);
        EXPECT_EQ(mapping->UnconsolidatedItems()[0], single);
        EXPECT_EQ(single->RenderItem(), hosts[static_cast<size_t>(i)]->RenderItem())
            << "the source's own item";
    }

    // A world that merges transparent objects takes the transparent item.
    AutoPtr<LODConsolidatedWorld> clear = new LODConsolidatedWorld();
    clear->ConsolidateTransparentObjects(true);
    AutoPtr<ConsolidationBin> other = new ConsolidationBin(clear.Get());
    BaseBucketKey prototype;
    other->Key(prototype.GenerateKey(transparent, transparent->RenderItem()));
    // Mappings are kept per world id, so the host needs a second one here. File cannot be used, as
    // it looks up the mapping of the fixture's world.
    ConsolidationMapping* mapping =
        ConsolidationMapping::FindOrCreate(transparent, ConsolidationMapping::IdOf(clear.Get()));
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->SpatialNode(transparent);
    state->RenderItems().Add(transparent->RenderItem());
    EXPECT_TRUE(other->Add(*dc, state, mapping));
    // The bin goes before the mapping, as in TearDown, which removes mappings of the fixture's
    // world and not this one.
    other = nullptr;
    ConsolidationMapping::RemoveFromNode(transparent, ConsolidationMapping::IdOf(clear.Get()));
}

namespace
{
// A node that keeps its matrix itself, apart from its item's.
class OwnMatrixNode : public GeometryNode
{
public:
    Objects::SharedMatrix* WorldMatrix() override { return matrix.Get(); }
    using GeometryNode::WorldMatrix;
    AutoPtr<Objects::SharedMatrix> matrix;
};
} // namespace

TEST_F(ConsolidationBinTest, AnItemWithoutAPlacingMatrixIsDrawnUnmergedNotLost)
{
    // The item carries a matrix that is not its node's, and the state has
    // none: nothing places it in world space.
    AutoPtr<OwnMatrixNode> moved = new OwnMatrixNode();
    moved->RenderItem(new Devices::RenderItem(Red(), Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2)));
    AutoPtr<Objects::SharedMatrix> own =
        new Objects::SharedMatrix(Objects::ADevMatrix::Translation({3, 0, 0}));
    moved->RenderItem()->WorldMatrix(own.Get());
    moved->matrix = new Objects::SharedMatrix(Objects::ADevMatrix::Translation({5, 0, 0}));
    ConsolidationMapping::FindOrCreate(moved.Get(), ConsolidationMapping::IdOf(world.Get()))
        ->IsConsolidated(true);
    hosts.push_back(moved.Get());
    GeometryNode* plain = Host(2, 10);
    ConsolidationBin* bin = Bin(plain);
    // Filing still succeeds; that nothing places the item comes out in the merge.
    EXPECT_TRUE(File(bin, moved.Get(), nullptr, false));
    EXPECT_TRUE(File(bin, plain));
    EXPECT_TRUE(Consolidate(bin));
    ASSERT_EQ(MergedOf(bin).size(), 1u);
    SourceMapping* sources = SourceMapping::Get(MergedOf(bin)[0], false);
    ASSERT_EQ(sources->Sources().size(), 1u) << "only the placed item is merged";
    EXPECT_EQ(sources->Sources()[0].node.Get(), plain);
    ASSERT_EQ(bin->UnconsolidatedItems().Count(), 1) << "the other is kept unmerged";
    EXPECT_EQ(static_cast<GeometryNode*>(bin->UnconsolidatedItems()[0].Get())->RenderItem(),
              moved->RenderItem());
    // This node is a local and is gone before TearDown runs. The bin, the mapping and the entry in
    // hosts must be cleared here, or TearDown would work on a dead node.
    bins.clear();
    ConsolidationMapping::RemoveFromNode(moved.Get(), ConsolidationMapping::IdOf(world.Get()));
    std::erase(hosts, static_cast<GeometryNode*>(moved.Get()));
}

TEST_F(ConsolidationBinTest, RemovalsRewriteOnlyTheIndicesAndEmptyNodesGo)
{
    GeometryNode* a = Host(2, 0);
    GeometryNode* b = Host(3, 10);
    GeometryNode* c = Host(1, 20);
    ConsolidationBin* bin = Bin(a);
    for (GeometryNode* n : {a, b, c})
        File(bin, n);
    Consolidate(bin);
    ASSERT_EQ(MergedOf(bin).size(), 1u);
    ConsolidatedNode* node = MergedOf(bin)[0];
    Devices::AVertexBuffer* verticesBefore = MeshOf(node)->VertexBuffer();

    // Removal marks the merged node as invalid; the indices are rewritten later by
    // UpdateConsolidation, which reports whether it repaired something.
    bin->Remove(b);
    SourceMapping* sources = SourceMapping::Get(node, false);
    EXPECT_FALSE(sources->IsConsolidationValid());
    EXPECT_TRUE(bin->UpdateConsolidation());
    EXPECT_FALSE(bin->UpdateConsolidation()) << "nothing left to repair";
    EXPECT_TRUE(sources->IsConsolidationValid());
    EXPECT_TRUE(sources->IsVertexBufferDirty()) << "the vertices of the removed source are still there";
    EXPECT_EQ(MeshOf(node)->VertexBuffer(), verticesBefore) << "the vertex buffer is left as it was";
    std::vector<std::array<float, 3>> expected = OwnPositions(a);
    const std::vector<std::array<float, 3>> more = OwnPositions(c);
    expected.insert(expected.end(), more.begin(), more.end());
    // Sorted on both sides, so the order of the survivors after the repair is left open.
    std::vector<std::array<float, 3>> drawn = DrawnPositions(node);
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);

    // Refilling a node whose vertex buffer is dirty copies only the
    // survivors, with their records moved to their new places.
    GeometryNode* d = Host(2, 30);
    File(bin, d);
    Consolidate(bin);
    ASSERT_EQ(MergedOf(bin).size(), 1u);
    EXPECT_FALSE(sources->IsVertexBufferDirty());
    // The 9 vertices of the removed source are gone: 6 for a, 3 for c and 6 for the new host make
    // 15, where appending to the old buffer would give 24.
    EXPECT_EQ(MeshOf(node)->VertexBuffer()->VertexCount(), 3 * (2 + 1 + 2));
    ExpectRecordsAddressTheirSources(node);

    // The removals leave the node without sources, and UpdateConsolidation then drops it, so node
    // and sources are not to be used below.
    for (GeometryNode* n : {a, c, d})
        bin->Remove(n);
    bin->UpdateConsolidation();
    EXPECT_TRUE(MergedOf(bin).empty()) << "a node without sources is dropped";
    EXPECT_TRUE(bin->IsEmpty());
}

TEST_F(ConsolidationBinTest, RebuildingFromTheSourcesMovesTheirRecords)
{
    GeometryNode* a = Host(2, 0);
    GeometryNode* b = Host(3, 10);
    ConsolidationBin* bin = Bin(a);
    File(bin, a);
    File(bin, b);
    Consolidate(bin);
    ASSERT_EQ(MergedOf(bin).size(), 1u);
    ConsolidatedNode* node = MergedOf(bin)[0];
    // The node's buffers are now of another format than the bin's: a refill
    // appends every source again from its own geometry.
    Devices::VertexBufferBuilder other(
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
    // Fifteen vertices, as many as 2 + 3 triangles need, keep the reused index buffer in range.
    // They all lie at the origin, so a refill that copied them would fail the position check at
    // the end.
    for (int v = 0; v < 15; ++v)
        other.AddPosition(0.0f, 0.0f, 0.0f);
    node->RenderGeometry(new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, other.ToVertexBuffer(),
                                                 MeshOf(node)->IndexBuffer()));
    GeometryNode* c = Host(1, 20);
    File(bin, c);
    Consolidate(bin);
    ASSERT_EQ(MergedOf(bin).size(), 1u);
    EXPECT_EQ(MeshOf(node)->VertexBuffer()->VertexCount(), 18);
    EXPECT_EQ(SourceMapping::Get(node, false)->Sources().size(), 3u);
    ExpectRecordsAddressTheirSources(node);
}

TEST_F(ConsolidationBinTest, MultiDrawPiecesTakeIndicesAndVerticesTogetherOrNotAtAll)
{
    GeometryNode* a = Host(2, 0);
    GeometryNode* b = Host(1, 10);
    ConsolidationBin* bin = Bin(a);
    File(bin, a);
    File(bin, b);
    // A draw format the items' vertices do not have: nothing of them goes in.
    MultiDrawSource refused;
    // The call returns true even though it takes nothing. The queue is emptied and both items move
    // to the unconsolidated list.
    EXPECT_TRUE(bin->ConsolidateForMultiDraw(
        0, Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal), vb, ib, refused,
        nullptr));
    EXPECT_EQ(ib.Count(), 0) << "no index is left pointing past the vertices";
    EXPECT_EQ(vb.VertexCount(), 0);
    EXPECT_TRUE(refused.meshes.empty());
    EXPECT_FALSE(bin->NeedsConsolidation());
    EXPECT_EQ(bin->UnconsolidatedItems().Count(), 2) << "items the draw cannot take are drawn unmerged";

    File(bin, a);
    File(bin, b);
    MultiDrawSource draw;
    SourceMapping mapping;
    EXPECT_TRUE(bin->ConsolidateForMultiDraw(0, Devices::FormatCache::Acquire(Devices::eVFPosition), vb, ib,
                                             draw, &mapping));
    ASSERT_EQ(draw.meshes.size(), 2u);
    // Unlike the offsets in a merged node's records, vertexStart counts whole vertices here: a
    // takes 0 to 5, and b follows at 6 with its 3, which makes 9 indices in the builder.
    EXPECT_EQ(draw.meshes[0].indexCount, 6);
    EXPECT_EQ(draw.meshes[0].vertexCount, 6);
    EXPECT_EQ(draw.meshes[1].indexStart, 6);
    EXPECT_EQ(draw.meshes[1].vertexStart, 6);
    EXPECT_EQ(draw.meshes[1].node.Get(), b);
    EXPECT_EQ(ib.Count(), 9);
    EXPECT_EQ(mapping.TotalIndexCount(), 9);
    ASSERT_EQ(mapping.Sources().size(), 2u);
}

TEST_F(ConsolidationBinTest, SixteenBitIndicesUpTo65536Vertices)
{
    // Point items: one vertex per primitive.
    struct Case
    {
        int points;
        int elementSize;
    };
    // With 65536 vertices the highest index is 65535, which still fits in two bytes; one vertex
    // more needs index 65536 and so four bytes.
    const Case cases[] = {{65535, 2}, {65536, 2}, {65537, 4}};
    for (const Case& c : cases)
    {
        GeometryNode* points = Host(c.points, 0, nullptr, Objects::EPRIMITIVE_POINTLIST);
        ConsolidationBin* bin = Bin(points);
        File(bin, points);
        Consolidate(bin);
        ASSERT_EQ(MergedOf(bin).size(), 1u);
        Devices::SimpleMesh* mesh = MeshOf(MergedOf(bin)[0]);
        EXPECT_EQ(mesh->VertexBuffer()->VertexCount(), c.points);
        EXPECT_EQ(mesh->IndexBuffer()->ElementSize(), c.elementSize) << c.points << " vertices";
    }

    // A compaction keeps the vertex buffer: a node of 65535 vertices that
    // lost a source is given 32-bit indices.
    GeometryNode* most = Host(65000, 0, nullptr, Objects::EPRIMITIVE_POINTLIST);
    GeometryNode* rest = Host(535, 0, nullptr, Objects::EPRIMITIVE_POINTLIST);
    ConsolidationBin* bin = Bin(most);
    File(bin, most);
    File(bin, rest);
    Consolidate(bin);
    ASSERT_EQ(MergedOf(bin).size(), 1u);
    ConsolidatedNode* node = MergedOf(bin)[0];
    EXPECT_EQ(MeshOf(node)->IndexBuffer()->ElementSize(), 2);
    bin->Remove(rest);
    bin->UpdateConsolidation();
    EXPECT_EQ(MeshOf(node)->VertexBuffer()->VertexCount(), 65535);
    EXPECT_EQ(MeshOf(node)->IndexBuffer()->ElementCount(), 65000);
    // The repair chooses the index size by a stricter rule than a merge, which gave two bytes for
    // the same vertex count.
    EXPECT_EQ(MeshOf(node)->IndexBuffer()->ElementSize(), 4);
}

TEST_F(ConsolidationBinTest, StripsBecomeListsOfTheirPrimitives)
{
    Devices::IndexBufferBuilder lines(64, false);
    // Three segments of a strip that starts at vertex 10 use vertices 10 to 13; the inner ones are
    // repeated, since a list shares nothing between primitives.
    ConsolidationBin::ConstructIndexBuffer(lines, 10, 3, Objects::EPrimitiveType(3));
    EXPECT_EQ(std::vector<uint32_t>(lines.Indices(), lines.Indices() + lines.Count()),
              (std::vector<uint32_t>{10, 11, 11, 12, 12, 13}));
    Devices::IndexBufferBuilder triangles(64, false);
    // Three triangles over vertices 0 to 4. The middle one is written 3, 2, 1 and not 1, 2, 3,
    // because a strip turns every second triangle round and a list must keep the same winding
    // throughout.
    ConsolidationBin::ConstructIndexBuffer(triangles, 0, 3, Objects::EPrimitiveType(5));
    EXPECT_EQ(std::vector<uint32_t>(triangles.Indices(), triangles.Indices() + triangles.Count()),
              (std::vector<uint32_t>{0, 1, 2, 3, 2, 1, 2, 3, 4}));
    Devices::IndexBufferBuilder none(64, false);
    ConsolidationBin::ConstructIndexBuffer(none, 0, 3, Objects::EPrimitiveType(6));
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(ConsolidationBinTest, AKeyOfAnUnmergeableTypeKeepsItsQueue)
{
    GeometryNode* a = Host(2);
    AutoPtr<ConsolidationBin> bin = new ConsolidationBin(world.Get());
    BaseBucketKey prototype;
    // A key of primitive type 6 (a fan).
    AutoPtr<Devices::IRenderItem> fan = new Devices::RenderItem(Red(), Mesh(Objects::EPrimitiveType(6), 1));
    // The key takes its type from the fan while the host filed below is a plain triangle list, so
    // the bin accepts the item and the merge is what fails.
    bin->Key(prototype.GenerateKey(a, fan.Get()));
    ASSERT_TRUE(File(bin.Get(), a));
    EXPECT_FALSE(Consolidate(bin.Get()));
    // A failed merge must not lose the item: it stays pending, so the bin still asks to be merged
    // and does not count as empty.
    EXPECT_TRUE(bin->NeedsConsolidation());
    EXPECT_EQ(bin->PendingCount(), 1);
    EXPECT_FALSE(bin->IsEmpty());
}

TEST_F(ConsolidationBinTest, StatisticsOfAnUnknownScopeWarn)
{
    GeometryNode* a = Host(2);
    ConsolidationBin* bin = Bin(a);
    File(bin, a);
    Consolidate(bin);
    ErrorCapture errors;
    EXPECT_EQ(bin->SizeofConsolidatedItems(Devices::EMemoryScope(0)), 0u);
    EXPECT_TRUE(errors.Has("Invalid scope for statistics."));
    EXPECT_GT(bin->SizeofConsolidatedItems(Devices::eMemoryScopeSystem), 120u);
}

TEST_F(ConsolidationBinTest, ClearingTakesTheBinOutOfItsNodesMappings)
{
    GeometryNode* a = Host(2);
    GeometryNode* refused = Host(2);
    static_cast<Devices::RenderItem*>(refused->RenderItem())->RenderHidden(true);
    ConsolidationBin* bin = Bin(a);
    ConsolidationMapping* ma = ConsolidationMapping::GetFromNode(a, ConsolidationMapping::IdOf(world.Get()));
    ConsolidationMapping* mr =
        ConsolidationMapping::GetFromNode(refused, ConsolidationMapping::IdOf(world.Get()));
    // Both mappings are told of the bin by hand, so each has an entry to lose later.
    ma->AddBin(bin);
    mr->AddBin(bin);
    File(bin, a);
    File(bin, refused);
    Consolidate(bin);
    // The count covers the bins of the whole process, so the test compares it before and after. A
    // drop by one also shows that nothing else kept the bin alive, the mappings included.
    const int before = ConsolidationBin::NetObjectCount();
    // Drops the last reference, so bin is not to be used from here on. The mappings belong to the
    // hosts and can still be read.
    bins.clear();
    EXPECT_EQ(ConsolidationBin::NetObjectCount(), before - 1);
    EXPECT_EQ(ma->Bins().Count(), 0) << "a merged source's mapping forgets the bin";
    EXPECT_EQ(mr->Bins().Count(), 0) << "so does an unmerged item's";
}

TEST_F(ConsolidationBinTest, ABinOutlivesTheMappingsOfItsItems)
{
    GeometryNode* refused = Host(2);
    static_cast<Devices::RenderItem*>(refused->RenderItem())->RenderHidden(true);
    ConsolidationBin* bin = Bin(refused);
    ConsolidationMapping::GetFromNode(refused, ConsolidationMapping::IdOf(world.Get()))->AddBin(bin);
    File(bin, refused);
    ASSERT_EQ(bin->UnconsolidatedItems().Count(), 1);
    // The source leaves the world and its mapping goes; the bin that still
    // holds the unmerged node is cleared afterwards without reaching it.
    ConsolidationMapping::RemoveFromNode(refused, ConsolidationMapping::IdOf(world.Get()));
    // The host is still listed in hosts, so TearDown removes its mapping a second time; removal
    // has to accept a node that has none.
    EXPECT_EQ(ConsolidationMapping::GetFromNode(refused, ConsolidationMapping::IdOf(world.Get())), nullptr);
    const int before = ConsolidationBin::NetObjectCount();
    bins.clear();
    EXPECT_EQ(ConsolidationBin::NetObjectCount(), before - 1);
}

TEST_F(ConsolidationBinTest, BinsAreFoundByKeyAndWalkedItemsFirst)
{
    GeometryNode* a = Host(2);
    GeometryNode* refused = Host(2);
    static_cast<Devices::RenderItem*>(refused->RenderItem())->RenderHidden(true);
    ConsolidationBin* bin = Bin(a);
    File(bin, a);
    File(bin, refused);
    Consolidate(bin);
    ConsolidationBins list;
    list.Add(bin);
    BaseBucketKey prototype;
    // An equal key in a separate object: the bin is found by what the key holds, not by its
    // address. The caller owns a generated key, hence the smart pointer.
    std::unique_ptr<BaseBucketKey> same(prototype.GenerateKey(a, a->RenderItem()));
    EXPECT_EQ(list.Find(*same), bin);
    GeometryNode* lines = Host(2, 0, nullptr, Objects::EPRIMITIVE_LINELIST);
    std::unique_ptr<BaseBucketKey> other(prototype.GenerateKey(lines, lines->RenderItem()));
    EXPECT_EQ(list.Find(*other), nullptr);

    Objects::IWorldIterator* it = bin->GetIterator(*dc, false);
    // MoveFirst sets the walk to its start, before the first element. MoveNext then gives the
    // unmerged item, next the merged node, and null at the end.
    it->MoveFirst({0, 0, 0});
    EXPECT_EQ(it->MoveNext(), bin->UnconsolidatedItems()[0]);
    EXPECT_EQ(it->MoveNext(), (*bin->Consolidations())[0]);
    EXPECT_EQ(it->MoveNext(), nullptr);
    it->Delete();
}

// The box a merged mesh is handed is the one Box3::Include gives over its
// positions, for coordinates that are not numbers, zeros of both signs and
// infinities too, with positions among other fields.
TEST(ConsolidationBinSupportTest, ThePositionBoxIsTheBoxOfIncludingEachPosition)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cases are ordinary numbers, a NaN on a different axis in each position, zeros of both
    // signs, infinities beside a position of NaNs, and NaNs alone.
    const std::vector<std::array<float, 3>> cases[] = {
        {{1.0f, 2.0f, 3.0f}, {-1.0f, 5.0f, 0.5f}, {0.0f, -7.0f, 9.0f}},
        {{nan, 1.0f, 2.0f}, {3.0f, nan, -4.0f}, {-2.0f, 6.0f, nan}},
        {{-0.0f, 0.0f, -0.0f}, {0.0f, -0.0f, 0.0f}},
        {{inf, -inf, 1.0f}, {nan, nan, nan}, {2.0f, 3.0f, -inf}},
        {{nan, nan, nan}},
    };
    for (const auto& positions : cases)
    {
        // With normals between the positions, a reader that took the positions as tightly packed
        // would give a wrong box.
        Devices::VertexBufferBuilder vb(
            Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
        Objects::Box3 expected;
        for (const auto& p : positions)
        {
            vb.SetNormal(vb.AddPosition(p[0], p[1], p[2]), 0.0f, 0.0f, 1.0f);
            expected.Include(vec3<float>{p[0], p[1], p[2]});
        }
        const Objects::Box3 box = ConsolidationBinSupport::PositionBox(vb);
        for (int a = 0; a < 3; ++a)
        {
            // Bits are compared, not values: == would take -0 for 0, and a NaN would not equal
            // itself.
            EXPECT_EQ(std::memcmp(&box.mMin[a], &expected.mMin[a], sizeof(float)), 0) << positions.size();
            EXPECT_EQ(std::memcmp(&box.mMax[a], &expected.mMax[a], sizeof(float)), 0) << positions.size();
        }
    }
}
} // namespace ConsolidationTests
