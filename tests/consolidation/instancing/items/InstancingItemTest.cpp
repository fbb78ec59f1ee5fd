/*
 * Tests how an item's instance records, the segments that claim ranges of them and the buffer
 * mappings that group those segments stay consistent as parts are dropped. A segment is added both
 * to an item and to a mapping; resetting the mapping, or destroying the ConsolidationMapping that
 * owns its chain, invalidates the segment. The item only notes this until Update, or
 * UpdateWorldBox on its node, closes the gaps and shifts the remaining ranges. Further tests cover
 * the interfaces of the node classes and the kind of instance buffer that a record layout selects.
 */
#include <vector>

#include "../../ConsolidationTestSupport.h"
#include "consolidation/instancing/items/InstanceRecordBuffer.h"
#include "consolidation/instancing/items/InstancingBufferMapping.h"
#include "consolidation/instancing/items/InstancingItem.h"
#include "consolidation/instancing/items/InstancingNode.h"
#include "consolidation/instancing/items/InstancingSegment.h"
#include "consolidation/instancing/items/NonInstancingNode.h"
#include "consolidation/instancing/keys/InstancingBinKey.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/meshes/InstancedMesh.h"

namespace ConsolidationTests
{
namespace
{
using Instancing::InstancingBufferMapping;
using Instancing::InstancingItem;
using Instancing::InstancingNode;
using Instancing::InstancingSegment;
using Instancing::NonInstancingNode;

class InstancingItemTest : public ConsolidationTest
{
public:
    // An item whose instance buffer holds `count` records of one float4,
    // record i holding i in every float.
    AutoPtr<InstancingItem> ItemOf(int count)
    {
        AutoPtr<Devices::AVertexFormat> layout(new Devices::AVertexFormat());
        layout->AddField(Devices::VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, 0, 1));
        // The layout must have its fields before this call, because the builder works with the
        // format that Acquire returns here.
        Devices::VertexBufferBuilder records(Devices::FormatCache::Acquire(*layout));
        for (int i = 0; i < count; ++i)
        {
            // The index is the record's content, so after a compaction the surviving values show
            // which records were kept and in what order.
            const float r[4] = {float(i), float(i), float(i), float(i)};
            records.AddVertices(1, r);
        }
        AutoPtr<Devices::SimpleMesh> shape(Mesh(Objects::EPrimitiveType(4), 1));
        AutoPtr<Devices::BaseInstanceBuffer> instances(
            Instancing::InstanceRecordBuffer::Wrap(records.ToVertexBuffer()));
        AutoPtr<InstancingItem> item(new InstancingItem(nullptr));
        item->RenderGeometry(new Devices::InstancedMesh(shape->PrimitiveType(), shape->VertexBuffer(),
                                                        shape->IndexBuffer(), instances));
        return item;
    }
    // Reads one float per record through the item's InstancedMesh. The item must still have
    // geometry: RenderGeometry is null once a compaction has left no segments, and this method
    // does not check for that.
    static std::vector<float> FirstFloats(InstancingItem& item)
    {
        std::vector<float> out;
        auto* mesh = static_cast<Devices::InstancedMesh*>(
            item.RenderGeometry()->GetInterface(Devices::InstancedMesh::InterfaceID()));
        Devices::AVertexBuffer* buffer = mesh->InstanceBuffer()->Buffer();
        const auto* data = reinterpret_cast<const float*>(buffer->StreamData(0));
        // Stride counts floats here, since data is a float pointer: with one float4 per record it
        // is 4, and record 2 starts at data[8].
        for (int i = 0; i < buffer->VertexCount(); ++i)
            out.push_back(data[i * buffer->Stride(0)]);
        return out;
    }
    // The pairs are half-open: {3, 5} stands for records 3 and 4, and adjoining segments share a
    // bound.
    static std::vector<std::pair<uint32_t, uint32_t>> Ranges(const InstancingItem& item)
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (int i = 0; i < item.SegmentList().Count(); ++i)
            out.emplace_back(item.SegmentList()[i]->First(), item.SegmentList()[i]->End());
        return out;
    }
};

TEST_F(InstancingItemTest, CompactionDropsTheRecordsOfInvalidSegmentsKeepingTheOrder)
{
    AutoPtr<InstancingItem> item = ItemOf(9);
    ConsolidationMapping owner(1);
    InstancingBufferMapping* kept = InstancingBufferMapping::GetFromConsolidationMapping(&owner, 7, true);
    InstancingBufferMapping* gone = InstancingBufferMapping::GetFromConsolidationMapping(&owner, 8, true);
    // The ranges cover the nine records without a gap. The middle one goes to the mapping that is
    // reset, so compaction has to move a later range as well as drop one.
    const std::pair<uint32_t, uint32_t> ranges[] = {{0, 3}, {3, 5}, {5, 9}};
    for (const auto& [first, end] : ranges)
    {
        AutoPtr<InstancingSegment> segment(new InstancingSegment(first, end, nullptr));
        // The item needs the segment to know which records are in use; the mapping needs it to be
        // able to invalidate it later.
        item->AddSegment(segment);
        (first == 3 ? gone : kept)->AddSegment(segment);
    }
    // Reset invalidates the segment but leaves it in the item's list, which is why the item
    // reports it until Update runs.
    gone->Reset();
    EXPECT_TRUE(item->ContainsInvalidSegment());
    item->Update();
    EXPECT_FALSE(item->ContainsInvalidSegment());
    // Dropping {3, 5} frees two records, so {5, 9} slides down by two to {3, 7} and {0, 3} stays.
    // The records move with their ranges: values 3 and 4 vanish and 5 to 8 follow directly after
    // 2.
    EXPECT_EQ(Ranges(*item), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {3, 7}}));
    EXPECT_EQ(FirstFloats(*item), (std::vector<float>{0, 1, 2, 5, 6, 7, 8}));
    // Compacting the item does not take the surviving segments from their mapping.
    EXPECT_EQ(kept->Segments().Count(), 2);

    // With every segment invalid the item draws nothing.
    kept->Reset();
    item->Update();
    EXPECT_EQ(item->SegmentList().Count(), 0);
    // The geometry is null rather than a mesh with zero instances, so code that draws an item has
    // to expect null.
    EXPECT_EQ(item->RenderGeometry(), nullptr);
}

TEST_F(InstancingItemTest, SegmentsForgetAnItemThatGoes)
{
    // Declared outside the block so that the segment outlives the item it is added to.
    AutoPtr<InstancingSegment> segment(new InstancingSegment(0, 2, nullptr));
    {
        AutoPtr<InstancingItem> item = ItemOf(2);
        item->AddSegment(segment);
        EXPECT_EQ(segment->Item(), item.Get());
    }
    // The item's destruction has to clear this back pointer, or it would dangle. Invalidate must
    // then work with no item to tell.
    EXPECT_EQ(segment->Item(), nullptr);
    segment->Invalidate();
    EXPECT_FALSE(segment->IsValid());
}

TEST_F(InstancingItemTest, BufferMappingsFormAChainOnTheirOwner)
{
    ConsolidationMapping owner(1);
    // With false as the last argument the call is a pure lookup: it returns null for an unknown id
    // and leaves the owner without a chain. A null owner gives null even when creation is asked
    // for.
    EXPECT_EQ(InstancingBufferMapping::GetFromConsolidationMapping(&owner, 5, false), nullptr);
    EXPECT_EQ(owner.InstancingMappings(), nullptr);
    EXPECT_EQ(InstancingBufferMapping::GetFromConsolidationMapping(nullptr, 5, true), nullptr);
    // New mappings go to the tail, so the chain runs 5, 6, 7 and the owner keeps pointing at the
    // first.
    InstancingBufferMapping* a = InstancingBufferMapping::GetFromConsolidationMapping(&owner, 5, true);
    InstancingBufferMapping* b = InstancingBufferMapping::GetFromConsolidationMapping(&owner, 6, true);
    InstancingBufferMapping* c = InstancingBufferMapping::GetFromConsolidationMapping(&owner, 7, true);
    EXPECT_EQ(owner.InstancingMappings(), a);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(b->Previous(), a);
    EXPECT_EQ(c->Previous(), b);
    EXPECT_EQ(InstancingBufferMapping::GetFromConsolidationMapping(&owner, 6, false), b);

    // Starts as non-null to prove that a failed Find writes null itself. On failure previous is
    // the last mapping, the point where a new one would be linked; on success it is the
    // predecessor of the match.
    InstancingBufferMapping* found = a;
    InstancingBufferMapping* previous = nullptr;
    EXPECT_FALSE(a->Find(99, found, previous));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(previous, c);
    EXPECT_TRUE(a->Find(7, found, previous));
    EXPECT_EQ(found, c);
    EXPECT_EQ(previous, b);

    // Removing the middle one joins its neighbours; removing the head moves
    // the owner's head.
    const int live = InstancingBufferMapping::NetObjectCount();
    // Removal also deletes the mapping, as the lower count shows. From here b must not be used,
    // and after the removal of id 5 neither must a.
    InstancingBufferMapping::RemoveFromConsolidationMapping(&owner, 6);
    EXPECT_EQ(InstancingBufferMapping::NetObjectCount(), live - 1);
    EXPECT_EQ(a->Next(), c);
    EXPECT_EQ(c->Previous(), a);
    InstancingBufferMapping::RemoveFromConsolidationMapping(&owner, 5);
    EXPECT_EQ(owner.InstancingMappings(), c);
    EXPECT_EQ(c->Previous(), nullptr);
    // An unknown id is ignored: the count stays at two below the start, and c remains for the
    // owner.
    InstancingBufferMapping::RemoveFromConsolidationMapping(&owner, 99);
    EXPECT_EQ(InstancingBufferMapping::NetObjectCount(), live - 2);
}

TEST_F(InstancingItemTest, DeletingAChainHeadDeletesTheChainAndInvalidatesItsSegments)
{
    const int live = InstancingBufferMapping::NetObjectCount();
    AutoPtr<InstancingItem> item = ItemOf(3);
    // These references keep the segments alive after their mappings are gone, so their state can
    // still be read.
    std::vector<AutoPtr<InstancingSegment>> segments;
    {
        auto owner = std::make_unique<ConsolidationMapping>(1);
        for (uint64_t id = 1; id <= 3; ++id)
        {
            InstancingBufferMapping* m =
                InstancingBufferMapping::GetFromConsolidationMapping(owner.get(), id, true);
            // Ids start at 1 and records at 0: id 1 covers {0, 1}, id 2 {1, 2} and id 3 {2, 3}.
            segments.emplace_back(new InstancingSegment(uint32_t(id - 1), uint32_t(id), nullptr));
            m->AddSegment(segments.back());
            item->AddSegment(segments.back());
        }
        EXPECT_EQ(InstancingBufferMapping::NetObjectCount(), live + 3);
        // The node mapping goes, and its chain with it.
    }
    EXPECT_EQ(InstancingBufferMapping::NetObjectCount(), live);
    for (const AutoPtr<InstancingSegment>& s : segments)
    {
        EXPECT_FALSE(s->IsValid());
        // The link to the deleted mapping must be cleared along with the validity, or it would
        // point to freed memory.
        EXPECT_EQ(s->BufferMapping(), nullptr);
    }
    // The item has not been updated since, so it still lists the invalid segments.
    EXPECT_TRUE(item->ContainsInvalidSegment());
}

TEST_F(InstancingItemTest, InstancingAndNonInstancingNodesAnswerOneIdAndTheirKey)
{
    AutoPtr<Devices::SimpleMesh> mesh(Mesh(Objects::EPrimitiveType(4), 1));
    AutoPtr<Devices::SolidEffectInstance> solid(Solid(1, 0, 0));
    GeometryNode* source = Node(mesh, solid);
    Instancing::InstancingBinKey prototype;
    // Both nodes below are given this one key. It stays the test's to delete.
    BaseBucketKey* key = prototype.GenerateKey(source, source->RenderItem());
    AutoPtr<InstancingNode> instancing(new InstancingNode(key));
    AutoPtr<NonInstancingNode> single(new NonInstancingNode(key));
    EXPECT_EQ(single->ClassName(), instancing->ClassName());
    EXPECT_EQ(instancing->GetInterface(InstancingNode::InterfaceID()), instancing.Get());
    // The single node answers the InstancingNode id with its GeometryNode pointer, so a successful
    // query does not tell the two kinds apart. The Instancing flag checked below does.
    EXPECT_EQ(single->GetInterface(InstancingNode::InterfaceID()), static_cast<GeometryNode*>(single.Get()));
    EXPECT_EQ(instancing->GetInterface(Instancing::InstancingBinKey::InterfaceID()), key);
    EXPECT_EQ(single->GetInterface(Instancing::InstancingBinKey::InterfaceID()), key);
    EXPECT_EQ(instancing->GetInterface(GeometryNode::InterfaceID()),
              static_cast<GeometryNode*>(instancing.Get()));
    EXPECT_TRUE(instancing->Test(ItemFlag::Instancing));
    EXPECT_TRUE(instancing->Test(ItemFlag::NoCulling));
    EXPECT_FALSE(single->Test(ItemFlag::Instancing));
    // The node has no item yet. It then counts as empty and also reports no room, so the two
    // answers are not opposites.
    EXPECT_TRUE(instancing->IsEmpty());
    EXPECT_FALSE(instancing->HasRoom());
    // The nodes refer to the key, so they are released before it is deleted.
    instancing = nullptr;
    single = nullptr;
    key->Delete();
}

TEST_F(InstancingItemTest, AnInstancingNodesBoxIsTheUnionOfItsSegmentsAfterCompaction)
{
    AutoPtr<InstancingNode> node(new InstancingNode(nullptr));
    AutoPtr<InstancingItem> item = ItemOf(3);
    node->RenderItem(item);
    ConsolidationMapping owner(1);
    InstancingBufferMapping* keep = InstancingBufferMapping::GetFromConsolidationMapping(&owner, 1, true);
    InstancingBufferMapping* drop = InstancingBufferMapping::GetFromConsolidationMapping(&owner, 2, true);
    // Each pair is the x range of one segment. The middle box reaches furthest, so leaving it in
    // the union would show in the maximum.
    const double boxes[3][2] = {{0, 1}, {10, 11}, {4, 5}};
    for (int i = 0; i < 3; ++i)
    {
        // One record per segment, so RecordCount equals the number of segments in use.
        AutoPtr<InstancingSegment> s(new InstancingSegment(uint32_t(i), uint32_t(i + 1), nullptr));
        s->Box(Objects::SBox3({boxes[i][0], 0, 0}, {boxes[i][1], 1, 1}));
        item->AddSegment(s);
        (i == 1 ? drop : keep)->AddSegment(s);
    }
    EXPECT_TRUE(node->HasRoom());
    EXPECT_EQ(node->RecordCount(), 3);
    drop->Reset();
    // Update is not called here: UpdateWorldBox has to compact the item before it joins the boxes.
    // What remains is 0 to 1 and 4 to 5, giving 0 to 5; with the dropped box the maximum would be
    // 11.
    node->UpdateWorldBox();
    EXPECT_EQ(node->RecordCount(), 2);
    EXPECT_FALSE(item->ContainsInvalidSegment());
    EXPECT_EQ(node->WorldBox().mMin.x, 0.0);
    EXPECT_EQ(node->WorldBox().mMax.x, 5.0);
}

TEST_F(InstancingItemTest, RecordsThatStartWithAMatrixPlaceEachInstanceOfTheMesh)
{
    // Two records of the solid layout moving the shape by 10 and by 20 in x.
    AutoPtr<Devices::AVertexFormat> layout(new Devices::AVertexFormat());
    // The matrix takes four float4 fields at float offsets 0, 4, 8 and 12, with usage indices 1 to
    // 4. The float3 that follows starts at 16.
    for (int row = 0; row < 4; ++row)
        layout->AddField(
            Devices::VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, row * 4, row + 1));
    layout->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageTexCoord, 16, 5));
    Devices::VertexBufferBuilder records(Devices::FormatCache::Acquire(*layout));
    for (float x : {10.0f, 20.0f})
    {
        // The translation sits in the fourth row, so x is float 12. Floats 16 to 18 fill the
        // float3 field.
        float r[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1, 1, 1, 1, 0};
        records.AddVertices(1, r);
    }
    AutoPtr<Devices::BaseInstanceBuffer> instances(
        Instancing::InstanceRecordBuffer::Wrap(records.ToVertexBuffer()));
    // An assertion that stops the test, because the next line dereferences the buffer.
    ASSERT_NE(instances, nullptr);
    EXPECT_EQ(instances->GetMatrixFieldIndex(), 0);
    AutoPtr<Devices::SimpleMesh> shape(Mesh(Objects::EPrimitiveType(4), 1));
    AutoPtr<Devices::InstancedMesh> mesh(new Devices::InstancedMesh(
        shape->PrimitiveType(), shape->VertexBuffer(), shape->IndexBuffer(), instances));
    const Objects::Box3& model = shape->ModelBox();
    // The mesh's box joins the boxes of its instances: the minimum comes from the record moved by
    // 10, the maximum from the one moved by 20. A shape from 0 to 1 would give 10 to 21.
    EXPECT_FLOAT_EQ(mesh->ModelBox().mMin.x, model.mMin.x + 10.0f);
    EXPECT_FLOAT_EQ(mesh->ModelBox().mMax.x, model.mMax.x + 20.0f);

    // Records of another layout scale and offset the mesh.
    AutoPtr<Devices::AVertexFormat> other(new Devices::AVertexFormat());
    other->AddField(Devices::VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, 0, 1));
    other->AddField(Devices::VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, 4, 2));
    Devices::VertexBufferBuilder scaled(Devices::FormatCache::Acquire(*other));
    const float s[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    scaled.AddVertices(1, s);
    AutoPtr<Devices::BaseInstanceBuffer> plain(
        Instancing::InstanceRecordBuffer::Wrap(scaled.ToVertexBuffer()));
    // Wrap chooses the buffer class by the layout: two float4 fields without a leading matrix give
    // a buffer that answers the scale and offset interface.
    EXPECT_NE(plain->GetInterface(Devices::ScaleAndOffsetInstanceBuffer::InterfaceID()), nullptr);
}
} // namespace
} // namespace ConsolidationTests
