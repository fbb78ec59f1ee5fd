/*
 * Exercises the life of an instancing bin: items are filed, turned into instancing nodes or drawn
 * on their own, and removed again. The fixture makes hosts carrying the world's consolidation
 * mapping, files them through traversal states, and reads back record counts and the x positions
 * stored in the instance buffers. Filing leaves the bin pending until Consolidate builds its
 * nodes; Remove leaves it out of date until UpdateConsolidation compacts them. The mappings are
 * looked up by an id taken from the world or the bin, so bins, mappings and world have to be
 * released in that order.
 */
#include <memory>
#include <set>
#include <vector>

#include "../../ConsolidationTestSupport.h"
#include "consolidation/instancing/bins/InstancingBin.h"
#include "consolidation/instancing/bins/InstancingBinIterator.h"
#include "consolidation/instancing/bins/InstancingBins.h"
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "consolidation/instancing/items/InstancingBufferMapping.h"
#include "consolidation/instancing/items/InstancingItem.h"
#include "consolidation/instancing/items/InstancingNode.h"
#include "consolidation/instancing/items/NonInstancingNode.h"
#include "consolidation/instancing/keys/InstancingBinKey.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/SourceMapping.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"

namespace ConsolidationTests
{
namespace
{
using namespace Vyx::Graphics::Instancing;

// An effect instance of the tests' own class, which accepts instanced
// drawing; no builder is registered for it unless a test does so.
class AcceptingEffect : public Devices::EffectInstance
{
public:
    AcceptingEffect() : EffectInstance(nullptr) {}
    AcceptingEffect(const AcceptingEffect&) = default;
    static Objects::UString* InterfaceID()
    {
        // The name is interned on the first call and kept, so later calls return the same pointer,
        // which also serves as the key in the builder cache.
        static Objects::UString* const id = Objects::Intern(u"Tests.AcceptingEffect");
        return id;
    }
    Objects::UString* ClassName() override { return InterfaceID(); }
    Objects::IClone* Clone() override { return new AcceptingEffect(*this); }
    bool InstancedFlag() const override { return mInstanced; }
    // Returning true tells the caller that the effect takes the flag. The default copy constructor
    // carries the flag over into a clone.
    bool InstancedFlag(bool on) override
    {
        mInstanced = on;
        return true;
    }

private:
    bool mInstanced = false;
};

// A builder that accepts every item and writes no record.
class SilentBuilder : public AInstanceBufferBuilder
{
public:
    Devices::AVertexFormat* RequiredInstanceVertexFormat(Devices::EffectInstance*) override
    {
        // The format gives the instance buffer a valid layout although no record will ever be
        // written in it.
        return Devices::FormatCache::Acquire(Devices::eVFPosition);
    }
    bool ComputeInstanceData(Devices::IRenderItem*, Devices::VertexBufferBuilder&, int,
                             Devices::EffectInstance*, TraversalState*) override
    {
        // The item counts as accepted, yet the vertex count of the builder has not grown. The bin
        // has to notice that from the count, not from this result.
        return true;
    }
};

class InstancingBinTest : public ConsolidationTest
{
public:
    void SetUp() override
    {
        ConsolidationTest::SetUp();
        world = new LODInstancingWorld();
        dc = new Devices::ADrawContext(device);
        shape = Mesh(Objects::EPrimitiveType(4), 1);
        red = Solid(1, 0, 0);
        // Tests change the static limit without restoring it, so TearDown relies on this copy.
        limit = LODInstancingWorld::MaxInstancingSize();
    }
    void TearDown() override
    {
        LODInstancingWorld::MaxInstancingSize(limit);
        // The bins let go of the hosts' mappings first.
        bins.clear();
        // The id is computed from the world, so the mappings have to go while the world still
        // exists.
        for (GeometryNode* n : hosts)
            ConsolidationMapping::RemoveFromNode(n, ConsolidationMapping::IdOf(world.Get()));
        hosts.clear();
        dc = nullptr;
        world = nullptr;
        ConsolidationTest::TearDown();
    }

    // A host drawing the shared shape moved along x, with the world's
    // mapping, as the instancing cells file an occurrence.
    GeometryNode* Host(float x, Devices::EffectInstance* effect = nullptr,
                       Devices::IRenderGeom* geometry = nullptr)
    {
        // Without arguments the host gets the shared shape and the red effect, so such hosts
        // differ in their x position alone.
        GeometryNode* node = Node(geometry ? geometry : shape.Get(), effect ? effect : red.Get(), {x, 0, 0});
        node->SetFlags(ItemFlag::SharedVertexBuffers, true);
        ConsolidationMapping* mapping =
            ConsolidationMapping::FindOrCreate(node, ConsolidationMapping::IdOf(world.Get()));
        mapping->IsConsolidated(true);
        // Recorded so that TearDown can strip the mapping from the node.
        hosts.push_back(node);
        return node;
    }

    // Makes a bin whose key comes from a sample host. The bins vector holds the reference that
    // outlives this call, so the returned raw pointer is good until bins is cleared.
    InstancingBin* Bin(GeometryNode* like)
    {
        AutoPtr<InstancingBin> bin(new InstancingBin(world.Get(), 0));
        bin->Key(prototype.GenerateKey(like, like->RenderItem()));
        bins.push_back(bin);
        return bin.Get();
    }

    // Fills a state by hand with what a walk over the node would have gathered: the node itself,
    // its render item and its world matrix.
    TraversalState* StateOf(GeometryNode* node)
    {
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->SpatialNode(node);
        state->RenderItems().Add(node->RenderItem());
        state->WorldMatrix(node->WorldMatrix());
        return state;
    }

    // True means that the item waits to become a record, false that it was refused for instancing.
    // The item's effect is not checked against the bin's key here: a host with another effect is
    // still accepted and refused later, in Consolidate.
    bool File(InstancingBin* bin, GeometryNode* node)
    {
        return bin->Add(*dc, StateOf(node),
                        ConsolidationMapping::GetFromNode(node, ConsolidationMapping::IdOf(world.Get())));
    }

    // The two buffer builders belong to the fixture and are used again by each call, for whichever
    // bin is passed.
    bool Consolidate(InstancingBin* bin) { return bin->Consolidate(*dc, vb, ib); }

    // Hosts at x = first, first + 1, ... filed into the bin.
    std::vector<GeometryNode*> FileHosts(InstancingBin*& bin, int count, float first = 0.0f)
    {
        std::vector<GeometryNode*> out;
        for (int i = 0; i < count; ++i)
        {
            out.push_back(Host(first + float(i)));
            // A null bin is made from the first host and handed back through the reference. A
            // second call with the same variable adds to that bin, which is how the refill test
            // files its later items.
            if (!bin)
                bin = Bin(out.back());
            EXPECT_TRUE(File(bin, out.back()));
        }
        return out;
    }

    // Lists the counts in node order, so a test can tell which node took the records and not just
    // how many there are.
    static std::vector<int> RecordCounts(InstancingBin* bin)
    {
        std::vector<int> out;
        const UnorderedListOfNodes* nodes = bin->Consolidations();
        for (int i = 0; i < nodes->Count(); ++i)
            out.push_back(static_cast<InstancingNode*>(nodes->Data()[i])->RecordCount());
        return out;
    }

    // The x translation of every record of an instancing node.
    static std::vector<float> RecordXs(InstancingNode* node)
    {
        std::vector<float> out;
        auto* mesh = static_cast<Devices::InstancedMesh*>(
            node->RenderGeometry()->GetInterface(Devices::InstancedMesh::InterfaceID()));
        Devices::AVertexBuffer* records = mesh->InstanceBuffer()->Buffer();
        const auto* data = reinterpret_cast<const float*>(records->StreamData(0));
        // A record begins with its world matrix, four floats to a row, so float 12 is the x
        // translation. The stride counts floats: with the solid layout of 20, the x of record 1 is
        // at 32.
        for (int i = 0; i < records->VertexCount(); ++i)
            out.push_back(data[i * records->Stride(0) + 12]);
        return out;
    }

    // Collects nodes until the iterator returns null, in the order they are shown. The iterator is
    // deleted here, so callers pass it in and must not use it again.
    static std::vector<ARenderNode*> Walk(Objects::IWorldIterator* it)
    {
        std::vector<ARenderNode*> out;
        it->MoveFirst({0, 0, 0});
        while (Objects::ISpatialNode* n = it->MoveNext())
            out.push_back(static_cast<ARenderNode*>(n));
        it->Delete();
        return out;
    }

    AutoPtr<LODInstancingWorld> world;
    AutoPtr<Devices::ADrawContext> dc;
    AutoPtr<Devices::SimpleMesh> shape;
    AutoPtr<Devices::SolidEffectInstance> red;
    InstancingBinKey prototype;
    Devices::VertexBufferBuilder vb;
    Devices::IndexBufferBuilder ib{64, false};
    std::vector<AutoPtr<InstancingBin>> bins;
    std::vector<GeometryNode*> hosts;
    int limit = 0;
};

TEST_F(InstancingBinTest, ItemsThatCannotBeInstancedAreDrawnOnTheirOwn)
{
    GeometryNode* plain = Host(0);
    InstancingBin* bin = Bin(plain);
    // No item: nothing is made.
    TraversalState* empty =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    // The state names a node but has no render item. Add refuses it and leaves nothing in the bin,
    // not even an item to draw on its own.
    empty->SpatialNode(plain);
    EXPECT_FALSE(bin->Add(*dc, empty, static_cast<ConsolidationMapping*>(nullptr)));
    empty->Delete();
    EXPECT_TRUE(bin->IsEmpty());

    // A half-transparent extra colour.
    TraversalState* faded = StateOf(plain);
    const vec4<float> half{1, 1, 1, 0.5f};
    // The colour is neutral and alpha alone is below 1, which is enough to rule out instancing.
    faded->ExtraColorAndAlpha(&half);
    EXPECT_FALSE(bin->Add(*dc, faded,
                          ConsolidationMapping::GetFromNode(plain, ConsolidationMapping::IdOf(world.Get()))));
    // The stand-alone node is made by Add itself, so there is nothing left for Consolidate to do.
    EXPECT_EQ(bin->UnconsolidatedItems().Count(), 1);
    EXPECT_FALSE(bin->IsPending());

    // An effect that has an instanced variant but no builder for it: its
    // items are never turned into records.
    AutoPtr<AcceptingEffect> unknown(new AcceptingEffect());
    GeometryNode* other = Host(1, unknown);
    InstancingBin* unknownBin = Bin(other);
    EXPECT_FALSE(File(unknownBin, other));
    // Consolidating changes nothing here: the refused item has already been given its own node and
    // must not be added twice.
    Consolidate(unknownBin);
    EXPECT_EQ(unknownBin->Consolidations()->Count(), 0);
    EXPECT_EQ(unknownBin->UnconsolidatedItems().Count(), 1);
    // The last argument is false so that the lookup itself makes no buffer mapping; null then
    // shows that the item never got one.
    EXPECT_EQ(InstancingBufferMapping::GetFromConsolidationMapping(
                  ConsolidationMapping::GetFromNode(other, ConsolidationMapping::IdOf(world.Get())),
                  InstancingBufferMapping::IdOf(unknownBin), false),
              nullptr);
    auto* single = dynamic_cast<NonInstancingNode*>(unknownBin->UnconsolidatedItems().Data()[0]);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->SourceNode(), other);
    EXPECT_FALSE(single->Test(ItemFlag::Instancing));
    // The stand-alone node draws through a render item of its own, but with the very effect of the
    // source.
    EXPECT_NE(single->RenderItem(), other->RenderItem());
    EXPECT_EQ(single->RenderItem()->EffectInst(), unknown.Get());
}

TEST_F(InstancingBinTest, ANewNodeStartsOnceOneHoldsMoreThanTheLimit)
{
    struct Case
    {
        int limit;
        int items;
        std::vector<int> records;
    };
    // A node takes items until its count exceeds the limit, so it holds at most limit + 1. With
    // limit 10, 25 items give 11, 11 and 3. With limit 6000, 6001 items still fit one node and the
    // next one opens a second.
    const Case cases[] = {
        {6000, 6001, {6001}},
        {6000, 6002, {6001, 1}},
        {10, 25, {11, 11, 3}},
        {1, 3, {2, 1}},
    };
    for (const Case& c : cases)
    {
        LODInstancingWorld::MaxInstancingSize(c.limit);
        InstancingBin* bin = nullptr;
        FileHosts(bin, c.items);
        EXPECT_TRUE(bin->IsPending());
        EXPECT_TRUE(Consolidate(bin));
        EXPECT_FALSE(bin->IsPending());
        EXPECT_EQ(RecordCounts(bin), c.records) << c.items << " items, limit " << c.limit;
        // The sources are counted over all nodes of the bin, so the split does not change the
        // total.
        EXPECT_EQ(bin->InstancedSources().Count(), c.items);
        // Each case starts afresh. The bins go before the mappings, in the same order as in
        // TearDown.
        bins.clear();
        for (GeometryNode* n : hosts)
            ConsolidationMapping::RemoveFromNode(n, ConsolidationMapping::IdOf(world.Get()));
        hosts.clear();
    }
}

TEST_F(InstancingBinTest, RecordsHoldEachItemsMatrixAndColourInFilingOrder)
{
    InstancingBin* bin = nullptr;
    // Starting at 5 keeps the stored positions apart from the record indices 0 to 2.
    FileHosts(bin, 3, 5.0f);
    ASSERT_TRUE(Consolidate(bin));
    ASSERT_EQ(bin->Consolidations()->Count(), 1);
    auto* node = static_cast<InstancingNode*>(bin->Consolidations()->Data()[0]);
    EXPECT_EQ(RecordXs(node), (std::vector<float>{5, 6, 7}));
    EXPECT_TRUE(node->Test(ItemFlag::Instancing));
    EXPECT_FALSE(node->Test(ItemFlag::SharedVertexBuffers));
    // The instances are drawn by the instanced copy of the items' effect.
    Devices::EffectInstance* effect = node->RenderItem()->EffectInst();
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect, red.Get());
    EXPECT_TRUE(effect->InstancedFlag());
    auto* mesh = static_cast<Devices::InstancedMesh*>(
        node->RenderGeometry()->GetInterface(Devices::InstancedMesh::InterfaceID()));
    // The instanced mesh uses the vertex and index buffers of the shared shape itself, not copies;
    // what it adds is the buffer of records.
    EXPECT_EQ(mesh->VertexBuffer(), shape->VertexBuffer());
    EXPECT_EQ(mesh->IndexBuffer(), shape->IndexBuffer());
    // The node's box holds every instance.
    EXPECT_LE(node->WorldBox().mMin.x, 5.0);
    EXPECT_GE(node->WorldBox().mMax.x, 7.0);
}

TEST_F(InstancingBinTest, NewItemsRefillTheFirstNodeWithRoomKeepingItsRecordsInFront)
{
    // With limit 10, the first node has five records and takes six of the eight new ones, which
    // makes 11. The remaining two open a second node.
    LODInstancingWorld::MaxInstancingSize(10);
    InstancingBin* bin = nullptr;
    FileHosts(bin, 5, 0.0f);
    ASSERT_TRUE(Consolidate(bin));
    // Positions from 100 mark the newcomers, so the test can see that they were appended behind 0
    // to 4.
    FileHosts(bin, 8, 100.0f);
    ASSERT_TRUE(Consolidate(bin));
    ASSERT_EQ(RecordCounts(bin), (std::vector<int>{11, 2}));
    auto* first = static_cast<InstancingNode*>(bin->Consolidations()->Data()[0]);
    EXPECT_EQ(RecordXs(first), (std::vector<float>{0, 1, 2, 3, 4, 100, 101, 102, 103, 104, 105}));

    // A node holding exactly the limit is not refilled.
    InstancingBin* full = nullptr;
    // Filled in one go, a node would have taken an eleventh item. A refill is stricter: the node
    // must hold fewer records than the limit when it is picked, so 5 passes and 10 does not.
    FileHosts(full, 10, 0.0f);
    ASSERT_TRUE(Consolidate(full));
    FileHosts(full, 1, 50.0f);
    ASSERT_TRUE(Consolidate(full));
    EXPECT_EQ(RecordCounts(full), (std::vector<int>{10, 1}));
}

TEST_F(InstancingBinTest, ARemovedSourceIsCompactedAwayAtTheNextUpdate)
{
    // Limit 2 allows three records, so hosts 0 to 2 share the first node and host 3 is alone in
    // the second.
    LODInstancingWorld::MaxInstancingSize(2);
    InstancingBin* bin = nullptr;
    std::vector<GeometryNode*> filed = FileHosts(bin, 4, 0.0f);
    ASSERT_TRUE(Consolidate(bin));
    ASSERT_EQ(RecordCounts(bin), (std::vector<int>{3, 1}));
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(filed[1], ConsolidationMapping::IdOf(world.Get()));
    ASSERT_NE(InstancingBufferMapping::GetFromConsolidationMapping(mapping,
                                                                   InstancingBufferMapping::IdOf(bin), false),
              nullptr);
    // Remove works in two stages. The mappings and the source list let go of the host at once,
    // while the records stay until the next update; until then the bin reports that it is not up
    // to date.
    bin->Remove(filed[1]);
    EXPECT_FALSE(bin->IsUpToDate());
    EXPECT_EQ(InstancingBufferMapping::GetFromConsolidationMapping(mapping,
                                                                   InstancingBufferMapping::IdOf(bin), false),
              nullptr);
    EXPECT_EQ(mapping->OriginalInstancedItems().Count(), 0);
    EXPECT_EQ(bin->InstancedSources().Count(), 3);
    // The result says whether anything was rebuilt, so a second call with no removal in between
    // returns false.
    EXPECT_TRUE(bin->UpdateConsolidation());
    // The freed place is closed within the first node. The single record of the second node is not
    // pulled over to fill it.
    EXPECT_EQ(RecordCounts(bin), (std::vector<int>{2, 1}));
    // Its node's source records let go of it.
    std::vector<ARenderNode*> named;
    for (const ConsolidationSource& r :
         SourceMapping::Get(bin->Consolidations()->Data()[0], false)->Sources())
        named.push_back(r.node.Get());
    EXPECT_EQ(named, (std::vector<ARenderNode*>{filed[0], filed[2]}));
    EXPECT_EQ(RecordXs(static_cast<InstancingNode*>(bin->Consolidations()->Data()[0])),
              (std::vector<float>{0, 2}));
    EXPECT_FALSE(bin->UpdateConsolidation());

    // The last source of a node goes, and the node with it.
    bin->Remove(filed[3]);
    EXPECT_TRUE(bin->UpdateConsolidation());
    EXPECT_EQ(RecordCounts(bin), (std::vector<int>{2}));
    // Two removals before one update are handled together, and the bin ends up empty.
    bin->Remove(filed[0]);
    bin->Remove(filed[2]);
    bin->UpdateConsolidation();
    EXPECT_TRUE(bin->IsEmpty());
}

TEST_F(InstancingBinTest, ItemsGivenNoRecordAreDrawnOnTheirOwn)
{
    InstanceBufferBuilderCache* cache = InstanceBufferBuilderCache::Instance();
    // Registering a builder is what makes File return true for this effect; without one the same
    // class is refused as soon as it is filed.
    cache->Add(AcceptingEffect::InterfaceID(), new SilentBuilder());
    AutoPtr<AcceptingEffect> quiet(new AcceptingEffect());
    GeometryNode* host = Host(0, quiet);
    InstancingBin* bin = Bin(host);
    EXPECT_TRUE(File(bin, host));
    EXPECT_TRUE(Consolidate(bin));
    // A node that would have had no records is not kept, not even as an empty segment. Its item
    // goes back to being drawn from a node of its own.
    EXPECT_EQ(bin->Consolidations()->Count(), 0);
    EXPECT_EQ(bin->EmptySegments().Count(), 0);
    EXPECT_EQ(bin->InstancedSources().Count(), 0);
    ASSERT_EQ(bin->UnconsolidatedItems().Count(), 1);
    auto* single = dynamic_cast<NonInstancingNode*>(bin->UnconsolidatedItems().Data()[0]);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->SourceNode(), host);
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(host, ConsolidationMapping::IdOf(world.Get()));
    // The host's mapping has to agree with the bin: the item is listed as drawn on its own and no
    // longer as instanced.
    EXPECT_EQ(mapping->UnconsolidatedItems().Count(), 1);
    EXPECT_EQ(mapping->OriginalInstancedItems().Count(), 0);
    EXPECT_EQ(InstancingBufferMapping::GetFromConsolidationMapping(mapping,
                                                                   InstancingBufferMapping::IdOf(bin), false),
              nullptr);
    bin->Remove(host);
    bin->UpdateConsolidation();
    EXPECT_TRUE(bin->IsEmpty());
    // The cache is shared by the whole process, and the start-up test of the builders expects
    // exactly five entries, so this one has to be taken out.
    cache->Remove(AcceptingEffect::InterfaceID());
}

TEST_F(InstancingBinTest, AnItemTheBuilderRefusesIsDrawnOnItsOwnBesideTheInstances)
{
    // The bin's key is a solid one; the middle item's own effect is not.
    Devices::ARenderEffect* effect =
        device->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(effect, nullptr);
    AutoPtr<Devices::EffectInstance> basic = new Devices::BasicMaterialEffectInstance(effect);
    GeometryNode* first = Host(0);
    GeometryNode* refused = Host(1, basic);
    GeometryNode* last = Host(2);
    InstancingBin* bin = Bin(first);
    // All three are accepted here, the odd one too. The builder sees the items' own effects only
    // when Consolidate asks it for records.
    for (GeometryNode* n : {first, refused, last})
        EXPECT_TRUE(File(bin, n));
    ASSERT_TRUE(Consolidate(bin));

    ASSERT_EQ(RecordCounts(bin), (std::vector<int>{2}));
    auto* instances = static_cast<InstancingNode*>(bin->Consolidations()->Data()[0]);
    // The accepted records are adjacent: x 0 is followed directly by x 2, with no gap where the
    // refused item was.
    EXPECT_EQ(RecordXs(instances), (std::vector<float>{0, 2}));
    EXPECT_EQ(bin->InstancedSources().Count(), 2);
    ASSERT_EQ(bin->UnconsolidatedItems().Count(), 1);
    auto* single = dynamic_cast<NonInstancingNode*>(bin->UnconsolidatedItems().Data()[0]);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->SourceNode(), refused);
    EXPECT_EQ(single->RenderItem()->EffectInst(), basic.Get());
    // The refused item was pending as an instance like its neighbours, so its mapping must have
    // been switched over when the builder turned it down.
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(refused, ConsolidationMapping::IdOf(world.Get()));
    EXPECT_EQ(mapping->UnconsolidatedItems().Count(), 1);
    EXPECT_EQ(mapping->OriginalInstancedItems().Count(), 0);
    EXPECT_EQ(InstancingBufferMapping::GetFromConsolidationMapping(mapping,
                                                                   InstancingBufferMapping::IdOf(bin), false),
              nullptr);
    // The instances' node names only the accepted sources.
    std::vector<ARenderNode*> named;
    for (const ConsolidationSource& r : SourceMapping::Get(instances, false)->Sources())
        named.push_back(r.node.Get());
    EXPECT_EQ(named, (std::vector<ARenderNode*>{first, last}));

    // Drawn: one instanced draw of the two accepted items, one plain draw
    // of the refused one.
    std::vector<ARenderNode*> drawn = Walk(bin->GetIterator(*dc, false));
    ASSERT_EQ(drawn.size(), 2u);
    // The list is built over the array inside drawn, so that vector must stay unchanged during the
    // run.
    ListWorld list(drawn.data(), 0, int(drawn.size()));
    auto* agents = new ListOfAgents();
    for (const wchar* name : {u"DrawFilterAgent", u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
        agents->AddAgent(Objects::Intern(name));
    APipeline pipeline;
    pipeline.Agents(agents);
    device->ClearLog();
    Devices::Sys::NextFrameStamp();
    pipeline.Run(
        *dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
        &list);
    // 0 is the plain draw of the refused item and 2 the instanced draw. A third entry would mean
    // that something was drawn twice.
    std::multiset<int> instanceCounts;
    for (const Devices::RecordingDevice::DrawRecord& d : device->Draws())
        instanceCounts.insert(d.instanceCount);
    EXPECT_EQ(instanceCounts, (std::multiset<int>{0, 2}));

    // The refused item leaves like any other.
    bin->Remove(refused);
    bin->UpdateConsolidation();
    EXPECT_EQ(bin->UnconsolidatedItems().Count(), 0);
    // Taking out the refused item leaves the instancing node's records alone, since none of them
    // came from it.
    EXPECT_EQ(RecordCounts(bin), (std::vector<int>{2}));
}

TEST_F(InstancingBinTest, TheIteratorShowsInstancesOrTheItemsOneByOne)
{
    AutoPtr<Devices::SolidEffectInstance> blue(Solid(0, 0, 1));
    InstancingBin* bin = nullptr;
    std::vector<GeometryNode*> filed = FileHosts(bin, 2);
    // One item of the bin's key that cannot be instanced.
    TraversalState* faded = StateOf(filed[0]);
    const vec4<float> half{1, 1, 1, 0.5f};
    faded->ExtraColorAndAlpha(&half);
    // Host 0 is now in the bin twice, once as a waiting instance and once, faded, as an item on
    // its own. That is why source mode names it twice below.
    EXPECT_FALSE(bin->Add(
        *dc, faded, ConsolidationMapping::GetFromNode(filed[0], ConsolidationMapping::IdOf(world.Get()))));
    ASSERT_TRUE(Consolidate(bin));
    ARenderNode* unmerged = bin->UnconsolidatedItems().Data()[0];
    ARenderNode* instances = bin->Consolidations()->Data()[0];

    // Items drawn on their own come first and the instancing nodes after them.
    EXPECT_EQ(Walk(bin->GetIterator(*dc, false)), (std::vector<ARenderNode*>{unmerged, instances}));
    // Source mode: each item stands for the node it comes from.
    EXPECT_EQ(Walk(bin->GetIterator(*dc, true)), (std::vector<ARenderNode*>{filed[0], filed[0], filed[1]}));
    // An override effect without an instanced variant: the items one by one.
    dc->OverrideEffectInstance(blue);
    std::vector<ARenderNode*> single = Walk(bin->GetIterator(*dc, false));
    // Three nodes instead of two: the instancing node is replaced by one stand-alone node for each
    // of its two records, while the faded item keeps the node it had.
    ASSERT_EQ(single.size(), 3u);
    EXPECT_EQ(single[0], unmerged);
    for (ARenderNode* n : single)
        EXPECT_NE(dynamic_cast<NonInstancingNode*>(n), nullptr);
    // The context belongs to the fixture and lives longer than blue, so the override is taken back
    // before the test ends.
    dc->OverrideEffectInstance(nullptr);
}

TEST_F(InstancingBinTest, ClearingTheBinLeavesNoMappingNamingIt)
{
    InstancingBin* bin = nullptr;
    std::vector<GeometryNode*> filed = FileHosts(bin, 2);
    std::vector<ConsolidationMapping*> mappings;
    for (GeometryNode* n : filed)
    {
        mappings.push_back(ConsolidationMapping::GetFromNode(n, ConsolidationMapping::IdOf(world.Get())));
        // Enters the bin in the host's mapping, so that clearing has a reference it must remove.
        mappings.back()->AddBin(bin);
    }
    ASSERT_TRUE(Consolidate(bin));
    // The id is worked out from the bin, so it has to be taken while the bin is alive; after the
    // clear, the pointer must not be used.
    const uint64_t id = InstancingBufferMapping::IdOf(bin);
    const int live = InstancingBin::NetObjectCount();
    bins.clear();
    // One object fewer shows that the vector held the last reference and that neither mappings nor
    // nodes keep the bin alive.
    EXPECT_EQ(InstancingBin::NetObjectCount(), live - 1);
    for (ConsolidationMapping* m : mappings)
    {
        EXPECT_EQ(m->Bins().Count(), 0);
        EXPECT_EQ(InstancingBufferMapping::GetFromConsolidationMapping(m, id, false), nullptr);
        EXPECT_EQ(m->OriginalInstancedItems().Count(), 0);
    }
}

TEST_F(InstancingBinTest, BinListsFindTheFirstBinWhoseKeyMatches)
{
    InstancingBins list;
    GeometryNode* host = Host(0);
    // The generated key belongs to the test, which deletes it at the end. It is also used on the
    // empty list, where Find returns null.
    BaseBucketKey* probe = prototype.GenerateKey(host, host->RenderItem());
    EXPECT_EQ(list.Find(*probe), nullptr);
    InstancingBin* first = Bin(host);
    // Both bins have the same key, so the one added earlier must win. The bin of the other mesh is
    // put in front of them to show that the search goes past keys that do not match.
    InstancingBin* second = Bin(host);
    GeometryNode* otherShape = Host(0, nullptr, Mesh(Objects::EPrimitiveType(4), 2));
    InstancingBin* other = Bin(otherShape);
    list.Add(other);
    list.Add(first);
    list.Add(second);
    EXPECT_EQ(list.Find(*probe), first);
    probe->Delete();
}
} // namespace
} // namespace ConsolidationTests
