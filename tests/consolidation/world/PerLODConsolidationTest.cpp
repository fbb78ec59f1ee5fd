#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/world/ConsolidationLodNode.h"
#include "consolidation/world/RawLODNode.h"
#include "core/nodes/AttributeCache.h"

namespace ConsolidationTests
{
namespace
{
// A node with levels of detail: realized at LOD l (up to 10) it caches one
// item of l + 1 triangles for that LOD.
class LODNode : public GeometryNode
{
public:
    LODNode(Devices::EffectInstance* effect, float x) : mEffect(effect), mX(x) { HasLODs(true); }
    bool HasLODs() override { return true; }
    using ARenderNode::HasLODs;
    void RealizeNode(Devices::ADrawContext&, TraversalState& state, Objects::IWorldIterator**) override
    {
        const int lod = state.LOD();
        AttributeCache* cache = Attributes();
        CacheContainer existing;
        if (lod > 10 || !cache ||
            cache->GetCacheContainer(existing, AttributeLODList::BaseDataID(),
                                     AttributeLODList::UnstylizedID(), lod, 0))
            return;
        AutoPtr<Devices::RenderItem> item = new Devices::RenderItem(
            mEffect.Get(), ConsolidationTest::Mesh(Objects::EPRIMITIVE_TRIANGLELIST, lod + 1, mX));
        cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                        AsRefCounted(item.Get()), lod, false, 1);
        ++realized;
    }
    int realized = 0;

private:
    AutoPtr<Devices::EffectInstance> mEffect;
    float mX;
};

TraversalState* StateAt(int lod)
{
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    state->LOD(lod);
    return state;
}

std::vector<RawLODNode*> Wrappers(ConsolidatedWorld& world)
{
    std::vector<RawLODNode*> out;
    BSPCell* cell = world.RawLODCell();
    for (int i = 0; i < cell->MemberCount(); ++i)
        if (auto* raw = static_cast<RawLODNode*>(cell->Member(i)->GetInterface(RawLODNode::InterfaceID())))
            out.push_back(raw);
    return out;
}

std::vector<ConsolidationLodNode*> LodNodes(ConsolidatedWorld& world)
{
    std::vector<ConsolidationLodNode*> out;
    for (int i = 0; i < world.LodBuckets().Count(); ++i)
    {
        auto* cell = static_cast<BSPCell*>(world.LodBuckets().EntryAt(i).bucket->Cell());
        for (int m = 0; m < cell->MemberCount(); ++m)
            if (auto* n = static_cast<ConsolidationLodNode*>(
                    cell->Member(m)->GetInterface(ConsolidationLodNode::InterfaceID())))
                out.push_back(n);
    }
    return out;
}
} // namespace

using LODTest = ConsolidationTest;

TEST_F(LODTest, NodesWithLODsMergePerLODAndGainFinerLODsWhenDrawn)
{
    AutoPtr<ConsolidatedWorld> world = World();
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    AutoPtr<LODNode> a = new LODNode(red, 0.0f);
    AutoPtr<LODNode> b = new LODNode(red, 3.0f);

    // Without per-LOD merging a node with LODs is drawn as it is.
    world->Add(a.Get());
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 1);
    EXPECT_TRUE(world->Remove(a.Get()));

    world->ConsolidateLODs(true);
    world->Add(a.Get());
    world->Add(b.Get());
    EXPECT_TRUE(world->RawLODPending());
    std::vector<RawLODNode*> raw = Wrappers(*world);
    ASSERT_EQ(raw.size(), 2u);

    // A pass reaches the wrappers at LOD 5: the nodes' items of LOD 5 are
    // drawn this frame and filed for merging.
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    for (RawLODNode* r : raw)
    {
        TraversalState* state = StateAt(5);
        r->RealizeNode(*dc, *state, nullptr);
        EXPECT_EQ(state->RenderItems().Count(), 1);
        state->Delete();
    }
    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterDrawing);
    it->Delete();
    EXPECT_TRUE(Wrappers(*world).empty()) << "realized wrappers are swept";
    std::vector<ConsolidationLodNode*> merged = LodNodes(*world);
    ASSERT_EQ(merged.size(), 1u);
    ConsolidationLodNode* node = merged[0];
    EXPECT_EQ(node->EffectiveMaxLod(), 5);
    EXPECT_EQ(node->RenderItem()->Sources().size(), 2u);
    EXPECT_EQ(node->RenderGeometry()->PrimitiveCount(), 12);
    EXPECT_TRUE(a->Test(ItemFlag::DrawnByMergedBuffer)) << "the source node is marked, not the candidate";

    // Drawn at LOD 8 the node builds that LOD from its sources, once.
    auto* lodMesh =
        static_cast<Devices::LODMesh*>(node->RenderGeometry()->GetInterface(Devices::LODMesh::InterfaceID()));
    ASSERT_NE(lodMesh, nullptr);
    TraversalState* fine = StateAt(8);
    node->RealizeNode(*dc, *fine, nullptr);
    EXPECT_EQ(node->EffectiveMaxLod(), 8);
    EXPECT_EQ(lodMesh->MeshCount(), 2);
    EXPECT_EQ(lodMesh->BestMesh()->PrimitiveCount(), 18);
    node->RealizeNode(*dc, *fine, nullptr);
    EXPECT_EQ(lodMesh->MeshCount(), 2) << "the same LOD is not built again";
    fine->Delete();

    // At a LOD the sources cannot realize, no empty mesh is added.
    TraversalState* beyond = StateAt(12);
    node->RealizeNode(*dc, *beyond, nullptr);
    EXPECT_EQ(lodMesh->MeshCount(), 2);
    beyond->Delete();

    // Removing a node detaches it and dissolves the merged node; the other
    // source comes back with its LOD and slot and is merged again.
    EXPECT_TRUE(world->Remove(b.Get()));
    EXPECT_FALSE(b->Test(ItemFlag::DrawnByMergedBuffer));
    it = world->GetIterator(Objects::eSceneFilterDrawing);
    it->Delete();
    merged = LodNodes(*world);
    ASSERT_EQ(merged.size(), 1u);
    ASSERT_EQ(merged[0]->RenderItem()->Sources().size(), 1u);
    EXPECT_EQ(merged[0]->RenderItem()->Sources()[0].node.Get(), static_cast<ARenderNode*>(a.Get()));
    EXPECT_EQ(merged[0]->RenderItem()->Sources()[0].slotIndex, 0);
    EXPECT_EQ(merged[0]->EffectiveMaxLod(), 5);
    EXPECT_EQ(merged[0]->RenderGeometry()->PrimitiveCount(), 6);

    EXPECT_TRUE(world->Remove(a.Get()));
    it = world->GetIterator(Objects::eSceneFilterDrawing);
    it->Delete();
    EXPECT_EQ(world->LodBuckets().Count(), 0);
    EXPECT_FALSE(world->Remove(a.Get())) << "nothing left to remove";
}

TEST_F(LODTest, TransparentItemsAndRemovedWrappersFileNothing)
{
    AutoPtr<ConsolidatedWorld> world = World();
    world->ConsolidateLODs(true);
    Devices::SolidEffectInstance* glass = Solid(0, 0, 1);
    static_cast<Devices::EffectInstance*>(glass)->IsTransparent(true);
    AutoPtr<LODNode> clear = new LODNode(glass, 0.0f);
    world->Add(clear.Get());
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    TraversalState* state = StateAt(3);
    Wrappers(*world)[0]->RealizeNode(*dc, *state, nullptr);
    state->Delete();
    EXPECT_EQ(world->LodBuckets().Count(), 0);
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 1);

    // A node removed before a pass reached its wrapper takes the wrapper along.
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    AutoPtr<LODNode> later = new LODNode(red, 0.0f);
    world->Add(later.Get());
    ASSERT_EQ(Wrappers(*world).size(), 2u);
    EXPECT_TRUE(world->Remove(later.Get()));
    EXPECT_EQ(Wrappers(*world).size(), 1u);
}
} // namespace ConsolidationTests
