#include "tests/consolidation/multidraw/MultiDrawTestSupport.h"

#include "consolidation/multidraw/MultiDrawBatchManager.h"
#include "consolidation/multidraw/MultiDrawConsolidator.h"

namespace ConsolidationTests
{
using MultiDrawBatchTest = MultiDrawTest;

TEST_F(MultiDrawBatchTest, BinsJoinTheFirstBatchTheyMatchOrStartTheirOwn)
{
    GeometryNode* a = Host(1, 0, Uber(1, 0, 0));
    GeometryNode* b = Host(1, 1, Uber(0, 1, 0));
    GeometryNode* c = Host(1, 2, Uber(0, 0, 1));
    GeometryNode* d = Host(1, 3, Uber(1, 1, 0));
    // Another style id keeps c's bin out of the first batch.
    c->RenderItem()->StyleID(3);
    d->RenderItem()->StyleID(3);
    ConsolidationBin* binA = Bin(a);
    ConsolidationBin* binB = Bin(b);
    ConsolidationBin* binC = Bin(c);
    ConsolidationBin* binD = Bin(d);
    for (ConsolidationBin* bin : {binA, binB, binC, binD})
        EXPECT_TRUE(bin->SupportMultiDraw());
    MultiDrawBatchManager manager;
    for (ConsolidationBin* bin : {binA, binC, binB, binD})
        ASSERT_TRUE(manager.AddConsolidationBin(bin));
    ASSERT_EQ(manager.MultiDrawBatchCount(), 2);
    MultiDrawBatch* first = manager.MultiDrawBatchAt(0);
    MultiDrawBatch* second = manager.MultiDrawBatchAt(1);
    EXPECT_EQ(first->Key(), binA->Key());
    EXPECT_EQ(second->Key(), binC->Key());
    EXPECT_EQ(first->Bins().Count(), 2);
    EXPECT_EQ(second->Bins().Count(), 2);
    const std::pair<ConsolidationBin*, MultiDrawBatch*> expected[] = {
        {binA, first}, {binB, first}, {binC, second}, {binD, second}};
    for (const auto& [bin, batch] : expected)
    {
        EXPECT_EQ(bin->GetMultiDrawBatch(), batch);
        EXPECT_TRUE(bin->IsUsedByMultiDraw());
    }
    // Bins that hold nothing and no node: the batches are empty and stay up to date.
    EXPECT_TRUE(first->IsEmpty());
    EXPECT_FALSE(first->UpdateConsolidation());
}

// Two materials become two draws of one mesh; more of the last material
// extends its draw; more of an inner one is inserted after its geometry
// and moves the later draw.
TEST_F(MultiDrawBatchTest, DrawsAreAddedExtendedAndInsertedPerMaterial)
{
    Devices::EffectInstance* red = Uber(1, 0, 0);
    Devices::EffectInstance* green = Uber(0, 1, 0);
    GeometryNode* a = Host(2, 0, red);
    GeometryNode* b = Host(1, 1, green);
    ConsolidationBin* reds = Bin(a);
    ConsolidationBin* greens = Bin(b);
    MultiDrawBatchManager manager;
    manager.AddConsolidationBin(reds);
    manager.AddConsolidationBin(greens);
    ASSERT_EQ(manager.MultiDrawBatchCount(), 1);
    MultiDrawBatch& batch = *manager.MultiDrawBatchAt(0);

    File(reds, a);
    File(greens, b);
    EXPECT_TRUE(manager.Consolidate(*device));
    ASSERT_EQ(batch.Nodes().Count(), 1);
    MultiDraw::MultiDrawNode* node = NodeAt(batch, 0);
    Devices::MultiDrawIndirectMesh* mesh = MeshOf(node);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(batch.NewNode());
    EXPECT_EQ(mesh->Inventory().Count(), 2);
    EXPECT_EQ(DrawnX(*mesh, 0), OwnX(a));
    EXPECT_EQ(DrawnX(*mesh, 1), OwnX(b));
    // Index 0 is the default material; each draw's record names its own.
    EXPECT_EQ(MaterialOf(node)->MaterialAt(RecordOf(*mesh, 0)), red);
    EXPECT_EQ(MaterialOf(node)->MaterialAt(RecordOf(*mesh, 1)), green);
    EXPECT_TRUE(node->Test(ItemFlag::NoCulling)) << "two draws: the node is not culled by one box";
    EXPECT_TRUE(reds->IsEmpty());
    EXPECT_FALSE(batch.IsEmpty());

    // Green's draw is the last: a green item extends it.
    GeometryNode* c = Host(2, 2, green);
    File(greens, c);
    manager.Consolidate(*device);
    ASSERT_EQ(batch.Nodes().Count(), 1);
    mesh = MeshOf(NodeAt(batch, 0));
    ASSERT_EQ(mesh->Inventory().Count(), 2);
    EXPECT_EQ(DrawnX(*mesh, 0), OwnX(a));
    EXPECT_EQ(DrawnX(*mesh, 1), Joined({OwnX(b), OwnX(c)}));

    // Red's draw is an inner one: a red item goes in behind a's geometry.
    GeometryNode* d = Host(1, 3, red);
    File(reds, d);
    manager.Consolidate(*device);
    mesh = MeshOf(NodeAt(batch, 0));
    ASSERT_EQ(mesh->Inventory().Count(), 2);
    EXPECT_EQ(DrawnX(*mesh, 0), Joined({OwnX(a), OwnX(d)}));
    EXPECT_EQ(DrawnX(*mesh, 1), Joined({OwnX(b), OwnX(c)}));
    Devices::IndexedDraw later;
    ASSERT_TRUE(mesh->Inventory().GetIndexedDraw(1, later));
    EXPECT_EQ(later.startIndex, 9u);
    EXPECT_EQ(later.baseVertex, 9);
    SourceMapping* mapping = SourceMapping::Get(NodeAt(batch, 0), false);
    ASSERT_EQ(mapping->SourceCount(), 2);
    EXPECT_EQ(mapping->GetAt(0).indexCount, 9u);
    EXPECT_EQ(mapping->GetAt(1).startIndex, 9u);
    EXPECT_EQ(mapping->GetAt(1).indexCount, 9u);

    // The recording device sees one indirect draw of both draws.
    device->ClearLog();
    NodeAt(batch, 0)->RenderItem()->Draw(*dc);
    std::vector<std::string> draws;
    for (const std::string& line : device->Log())
        if (line.rfind("DrawMesh", 0) == 0)
            draws.push_back(line);
    EXPECT_EQ(draws, std::vector<std::string>{"DrawMeshIndirect 4 18 18 draws 2"});
}

TEST_F(MultiDrawBatchTest, AMaterialWithoutRoomForAnotherStartsANewNode)
{
    // The default material and 399 others fill a node's material buffer.
    constexpr int kBins = Devices::MultiDrawCorvelMaterialEffectInstance::kMaterialCapacity;
    MultiDrawBatchManager manager;
    for (int i = 0; i < kBins; ++i)
    {
        GeometryNode* host = Host(1, 0.01f * static_cast<float>(i), Uber(1, 0, 0));
        ConsolidationBin* bin = Bin(host);
        File(bin, host);
        ASSERT_TRUE(manager.AddConsolidationBin(bin));
    }
    ASSERT_EQ(manager.MultiDrawBatchCount(), 1);
    manager.Consolidate(*device);
    MultiDrawBatch& batch = *manager.MultiDrawBatchAt(0);
    ASSERT_EQ(batch.Nodes().Count(), 2);
    EXPECT_EQ(MeshOf(NodeAt(batch, 0))->Inventory().Count(), kBins - 1);
    EXPECT_EQ(MaterialOf(NodeAt(batch, 0))->MaterialCount(), kBins);
    EXPECT_EQ(MeshOf(NodeAt(batch, 1))->Inventory().Count(), 1);
    EXPECT_EQ(DrawnX(*MeshOf(NodeAt(batch, 1)), 0), OwnX(hosts.back()));
}

TEST_F(MultiDrawBatchTest, RemovalsCompactTheIndexBufferWithTheIndexWidthOfTheVertexCount)
{
    struct Case
    {
        int triangles;
        int elementSize;
    };
    // 60,000 and 70,002 vertices in the mesh, with the small host's three.
    const Case cases[] = {{20000, 2}, {23334, 4}};
    for (const Case& c : cases)
    {
        Devices::EffectInstance* red = Uber(1, 0, 0);
        GeometryNode* big = Host(c.triangles, 0, red);
        GeometryNode* small = Host(1, 5, red);
        GeometryNode* other = Host(1, 6, Uber(0, 0, 1));
        ConsolidationBin* reds = Bin(big);
        ConsolidationBin* blues = Bin(other);
        MultiDrawBatchManager manager;
        manager.AddConsolidationBin(reds);
        manager.AddConsolidationBin(blues);
        File(reds, small);
        File(reds, big);
        File(blues, other);
        manager.Consolidate(*device);
        MultiDrawBatch& batch = *manager.MultiDrawBatchAt(0);
        ASSERT_EQ(batch.Nodes().Count(), 1);

        reds->Remove(small);
        EXPECT_FALSE(batch.IsUpToDate());
        EXPECT_TRUE(batch.UpdateConsolidation());
        EXPECT_FALSE(batch.UpdateConsolidation()) << "up to date again";
        Devices::MultiDrawIndirectMesh* mesh = MeshOf(NodeAt(batch, 0));
        ASSERT_EQ(mesh->Inventory().Count(), 2);
        EXPECT_EQ(mesh->IndexBuffer()->ElementCount(), 3 * c.triangles + 3);
        EXPECT_EQ(mesh->IndexBuffer()->ElementSize(), c.elementSize) << c.triangles;
        EXPECT_EQ(DrawnX(*mesh, 0), OwnX(big));
        EXPECT_EQ(DrawnX(*mesh, 1), OwnX(other));
        EXPECT_TRUE(SourceMapping::Get(NodeAt(batch, 0), false)->IsConsolidationValid());

        // The only node of a draw going takes the draw with it.
        blues->Remove(other);
        EXPECT_TRUE(batch.UpdateConsolidation());
        mesh = MeshOf(NodeAt(batch, 0));
        ASSERT_EQ(mesh->Inventory().Count(), 1);
        EXPECT_EQ(DrawnX(*mesh, 0), OwnX(big));
        EXPECT_EQ(MaterialOf(NodeAt(batch, 0))->MaterialAt(RecordOf(*mesh, 0)), red);
    }
}

// A compaction that fails leaves mesh and records as they were, and the node
// is not filled again: new items go to a node of their own.
TEST_F(MultiDrawBatchTest, AFailedCompactionChangesNothingAndTheNodeIsNotReused)
{
    Devices::EffectInstance* red = Uber(1, 0, 0);
    GeometryNode* a = Host(2, 0, red);
    GeometryNode* b = Host(1, 1, red);
    GeometryNode* c = Host(1, 2, Uber(0, 1, 0));
    ConsolidationBin* reds = Bin(a);
    ConsolidationBin* greens = Bin(c);
    MultiDrawBatchManager manager;
    manager.AddConsolidationBin(reds);
    manager.AddConsolidationBin(greens);
    File(reds, a);
    File(reds, b);
    File(greens, c);
    manager.Consolidate(*device);
    MultiDrawBatch& batch = *manager.MultiDrawBatchAt(0);
    ASSERT_EQ(batch.Nodes().Count(), 1);
    AutoPtr<MultiDraw::MultiDrawNode> node = NodeAt(batch, 0);
    Devices::MultiDrawIndirectMesh* mesh = MeshOf(node.Get());
    SourceMapping* mapping = SourceMapping::Get(node.Get(), false);

    // Removing b leaves red's draw with pieces that no longer lie back to
    // back; a count that does not add up makes its compaction fail.
    reds->Remove(b);
    MultiDrawSource& draw = mapping->GetAt(0);
    ASSERT_FALSE(draw.contiguous);
    draw.indexCount += 3;
    const std::vector<MultiDrawSource> before = mapping->MultiDrawSources();
    Devices::AIndexBuffer* indices = mesh->IndexBuffer();
    EXPECT_FALSE(MultiDrawConsolidator::HideNodes(mesh, node->EffectInst(), mapping));
    EXPECT_EQ(mesh->IndexBuffer(), indices);
    EXPECT_EQ(mesh->Inventory().Count(), 2);
    ASSERT_EQ(mapping->SourceCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(mapping->GetAt(i).startIndex, before[static_cast<size_t>(i)].startIndex);
        EXPECT_EQ(mapping->GetAt(i).drawIndex, before[static_cast<size_t>(i)].drawIndex);
        EXPECT_EQ(mapping->GetAt(i).contiguous, before[static_cast<size_t>(i)].contiguous);
        ASSERT_EQ(mapping->GetAt(i).meshes.size(), before[static_cast<size_t>(i)].meshes.size());
        for (size_t m = 0; m < before[static_cast<size_t>(i)].meshes.size(); ++m)
            EXPECT_EQ(mapping->GetAt(i).meshes[m].indexStart,
                      before[static_cast<size_t>(i)].meshes[m].indexStart);
    }
    EXPECT_FALSE(mapping->IsConsolidationValid());

    // A new red item does not go into the node that cannot be repaired.
    GeometryNode* d = Host(1, 3, red);
    File(reds, d);
    manager.Consolidate(*device);
    ASSERT_EQ(batch.Nodes().Count(), 1);
    EXPECT_NE(NodeAt(batch, 0), node.Get());
    Devices::MultiDrawIndirectMesh* fresh = MeshOf(NodeAt(batch, 0));
    ASSERT_EQ(fresh->Inventory().Count(), 1);
    EXPECT_EQ(DrawnX(*fresh, 0), OwnX(d));

    // Draws whose indices all went cannot be compacted either.
    SourceMapping emptied;
    MultiDrawSource none;
    none.effect = red;
    emptied.Add(none);
    EXPECT_FALSE(MultiDrawConsolidator::HideNodes(mesh, node->EffectInst(), &emptied));
    EXPECT_EQ(mesh->IndexBuffer(), indices);
}

TEST_F(MultiDrawBatchTest, BatchesLeftEmptyAreFreedAndTheirBinsNoLongerPointAtThem)
{
    const int batchesBefore = MultiDrawBatch::CurObjectCount();
    GeometryNode* a = Host(1, 0, Uber(1, 0, 0));
    ConsolidationBin* bin = Bin(a);
    MultiDrawBatchManager manager;
    manager.AddConsolidationBin(bin);
    // Nothing queued: merging makes no node.
    manager.Consolidate(*device);
    EXPECT_EQ(manager.MultiDrawBatchAt(0)->Nodes().Count(), 0);

    File(bin, a);
    manager.Consolidate(*device);
    ASSERT_EQ(manager.MultiDrawBatchAt(0)->Nodes().Count(), 1);
    EXPECT_EQ(MultiDrawBatch::CurObjectCount(), batchesBefore + 1);
    manager.UpdateConsolidation();
    ASSERT_EQ(manager.MultiDrawBatchCount(), 1) << "a batch with a node stays";

    bin->Remove(a);
    manager.UpdateConsolidation();
    EXPECT_EQ(manager.MultiDrawBatchCount(), 0);
    EXPECT_EQ(MultiDrawBatch::CurObjectCount(), batchesBefore) << "the dropped batch is freed";
    EXPECT_EQ(bin->GetMultiDrawBatch(), nullptr);
    EXPECT_FALSE(bin->IsUsedByMultiDraw());
    // Removing again reaches no freed batch.
    bin->Remove(a);
}
} // namespace ConsolidationTests

namespace ConsolidationTests
{
// The bins of one LOD group their uber-advanced bundle bins into batches
// when merging with multi-draw on; the batches are repaired after removals
// also once the option is off again.
TEST_F(MultiDrawBatchTest, BinSetsGroupTheirBundleBinsAndKeepRepairingTheBatches)
{
    Devices::EffectInstance* red = Uber(1, 0, 0);
    GeometryNode* a = Host(2, 0, red);
    GeometryNode* b = Host(1, 1, red);
    GeometryNode* solid = Host(1, 2, Solid(1, 1, 0));
    ConsolidationBin* reds = Bin(a);
    ConsolidationBin* other = Bin(solid);
    OccurrenceItemBins set;
    set.Add(reds);
    set.Add(other);
    set.EnableMultiDraw(true);
    File(reds, a);
    File(reds, b);
    File(other, solid);
    Devices::VertexBufferBuilder vb;
    Devices::IndexBufferBuilder ib(64, false);
    set.Consolidate(*dc, vb, ib);
    ASSERT_EQ(set.MultiDrawBatchCount(), 1);
    EXPECT_EQ(set.UnMultiDrawBinCount(), 1) << "the solid bin is merged on its own";
    EXPECT_EQ(set.BundleBinCount(), 0);
    MultiDrawBatch& batch = *set.MultiDrawBatchAt(0);
    ASSERT_EQ(batch.Nodes().Count(), 1);
    EXPECT_EQ(DrawnX(*MeshOf(NodeAt(batch, 0)), 0), Joined({OwnX(a), OwnX(b)}));

    set.EnableMultiDraw(false);
    reds->Remove(a);
    set.UpdateConsolidation();
    EXPECT_TRUE(batch.IsUpToDate());
    EXPECT_EQ(DrawnX(*MeshOf(NodeAt(batch, 0)), 0), OwnX(b));
}
} // namespace ConsolidationTests
