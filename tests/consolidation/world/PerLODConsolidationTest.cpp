#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/world/ConsolidationLodNode.h"
#include "consolidation/world/RawLODNode.h"
#include "core/nodes/AttributeCache.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"

#include <atomic>
#include <latch>
#include <thread>

namespace ConsolidationTests
{
namespace
{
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

// The merged LOD nodes of every LOD bucket's cell tree.
std::vector<ConsolidationLodNode*> LodNodes(ConsolidatedWorld& world)
{
    std::vector<ConsolidationLodNode*> out;
    std::vector<ISpatialCell*> cells;
    for (int i = 0; i < world.LodBuckets().Count(); ++i)
        cells.push_back(world.LodBuckets().EntryAt(i).bucket->Cell());
    while (!cells.empty())
    {
        ISpatialCell* cell = cells.back();
        cells.pop_back();
        for (int m = 0; m < cell->MemberCount(); ++m)
            if (auto* n = static_cast<ConsolidationLodNode*>(
                    cell->Member(m)->GetInterface(ConsolidationLodNode::InterfaceID())))
                out.push_back(n);
        if (!cell->IsLeaf())
            for (int c = 0; c < cell->ChildCount(); ++c)
                cells.push_back(cell->Child(c));
    }
    return out;
}

// Realizes every node it visits and counts the primitives drawn at the
// state's LOD: the items the node hands the state, and a merged node's mesh.
class DrawnCountAgent : public AAgent
{
public:
    Objects::IClone* Clone() override { return new DrawnCountAgent(); }
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool) override
    {
        dc.SceneFilter(Objects::eSceneFilterDrawing);
        return false;
    }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** sub) override
    {
        ARenderNode* node = state->RenderNode();
        if (!node)
            return eContinue;
        node->RealizeNode(dc, *state, sub);
        const float lod = static_cast<float>(state->LOD());
        int count = 0;
        Devices::ListOfRenderables& items = state->RenderItems();
        for (int i = 0; i < items.Count(); ++i)
            if (Devices::IRenderItem* item = items[i])
                if (Devices::IRenderGeom* geometry = item->RenderGeometry())
                    count += geometry->PrimitiveCount();
        CacheContainer cached;
        if (node->GetInterface(ConsolidationLodNode::InterfaceID()))
        {
            if (auto* lodMesh = static_cast<Devices::LODMesh*>(
                    static_cast<ConsolidationNode*>(node)->RenderGeometry()->GetInterface(
                        Devices::LODMesh::InterfaceID())))
                if (Devices::IRenderGeom* mesh = lodMesh->MeshByLOD(lod))
                    count += mesh->PrimitiveCount();
        }
        // A node drawn as it is: its cached items of the LOD.
        else if (!node->GetInterface(RawLODNode::InterfaceID()) && node->Attributes() &&
                 node->Attributes()->GetCacheContainer(cached, AttributeLODList::BaseDataID(),
                                                       AttributeLODList::UnstylizedID(), state->LOD(), 0))
            for (int i = 0; i < cached.Count(); ++i)
                if (auto* item = static_cast<Devices::IRenderItem*>(
                        cached[i]->GetInterface(Devices::IRenderItem::InterfaceID())))
                    count += item->RenderGeometry()->PrimitiveCount();
        drawn += count;
        return eContinue;
    }
    std::atomic<int> drawn{0};

protected:
    ~DrawnCountAgent() override = default;
};

enum class PassMode
{
    Serial,
    Scheduler,
    TraversalThread,
};
} // namespace

using LODTest = ConsolidationTest;

// Passes over many nodes with levels of detail: the one that reaches the
// wrappers, the one that draws their merged nodes, one at a finer LOD that
// makes the merged nodes build it, and one more there. Threads of a parallel
// pass file and build side by side, and draw what a serial pass draws.
TEST_F(LODTest, ParallelPassesDrawWhatSerialPassesDraw)
{
    constexpr int kNodes = 1200;
    // Every seventh node is transparent and is drawn as it is.
    constexpr int kTransparent = (kNodes + 6) / 7;
    constexpr int kLODs[] = {5, 5, 8, 8};
    // Held across the worlds, whose nodes hold it only while they live.
    AutoPtr<Devices::EffectInstance> red = Solid(1, 0, 0);
    AutoPtr<Devices::EffectInstance> glass = Solid(0, 0, 1);
    glass->IsTransparent(true);
    auto run = [&](PassMode mode, std::vector<int>& drawn, int& sources)
    {
        AutoPtr<ConsolidatedWorld> world = World();
        world->ConsolidateLODs(true);
        std::vector<AutoPtr<LODNode>> held;
        for (int i = 0; i < kNodes; ++i)
        {
            held.push_back(new LODNode(i % 7 ? red.Get() : glass.Get(), 4.0f * static_cast<float>(i % 100)));
            world->Add(held.back().Get());
        }
        AutoPtr<Devices::RecordingDevice> glLike;
        if (mode == PassMode::TraversalThread)
            glLike = Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceGLCore", true);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(glLike.Get());
        APipeline pipeline;
        auto* agent = new DrawnCountAgent();
        auto* list = new ListOfAgents();
        list->Add(agent);
        pipeline.Agents(list);
        pipeline.MultiThreaded(mode != PassMode::Serial);
        for (int lod : kLODs)
        {
            agent->drawn = 0;
            pipeline.Run(*dc, StateAt(lod), world.Get());
            drawn.push_back(agent->drawn);
        }
        Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterDrawing);
        it->Delete();
        sources = 0;
        for (ConsolidationLodNode* node : LodNodes(*world))
            sources += static_cast<int>(node->RenderItem()->Sources().size());
        EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), kTransparent);
    };
    std::vector<int> serial;
    int serialSources = 0;
    run(PassMode::Serial, serial, serialSources);
    // Each node draws l + 1 triangles at LOD l, as itself or merged.
    EXPECT_EQ(serial, (std::vector<int>{6 * kNodes, 6 * kNodes, 9 * kNodes, 9 * kNodes}));
    EXPECT_EQ(serialSources, kNodes - kTransparent);
    for (PassMode mode : {PassMode::Scheduler, PassMode::TraversalThread})
        for (int repeat = 0; repeat < 5; ++repeat)
        {
            std::vector<int> parallel;
            int sources = 0;
            run(mode, parallel, sources);
            EXPECT_EQ(parallel, serial) << "mode " << static_cast<int>(mode) << ", run " << repeat;
            EXPECT_EQ(sources, kNodes - kTransparent);
        }
    APipeline::Terminate();
}

// Two threads that draw one merged node at a finer LOD at once build that
// LOD once.
TEST_F(LODTest, AMergedNodeBuildsAFinerLODOnceWhenTwoThreadsDrawIt)
{
    AutoPtr<ConsolidatedWorld> world = World();
    world->ConsolidateLODs(true);
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    std::vector<AutoPtr<LODNode>> held;
    for (int i = 0; i < 40; ++i)
    {
        held.push_back(new LODNode(red, 0.0f));
        world->Add(held.back().Get());
    }
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    for (RawLODNode* r : Wrappers(*world))
    {
        TraversalState* state = StateAt(2);
        r->RealizeNode(*dc, *state, nullptr);
        state->Delete();
    }
    Objects::IWorldIterator* it = world->GetIterator(Objects::eSceneFilterDrawing);
    it->Delete();
    const std::vector<ConsolidationLodNode*> merged = LodNodes(*world);
    ASSERT_FALSE(merged.empty());
    for (int lod = 3; lod <= 10; ++lod)
        for (ConsolidationLodNode* node : merged)
        {
            std::latch start(2);
            auto draw = [&]
            {
                AutoPtr<Devices::ADrawContext> own = new Devices::ADrawContext(device);
                TraversalState* state = StateAt(lod);
                start.arrive_and_wait();
                node->RealizeNode(*own, *state, nullptr);
                state->Delete();
            };
            std::thread a(draw), b(draw);
            a.join();
            b.join();
            // The other thread may have found the node busy: drawing it
            // again at that LOD builds what is missing and nothing more.
            TraversalState* again = StateAt(lod);
            node->RealizeNode(*dc, *again, nullptr);
            again->Delete();
            auto* lodMesh = static_cast<Devices::LODMesh*>(
                node->RenderGeometry()->GetInterface(Devices::LODMesh::InterfaceID()));
            ASSERT_NE(lodMesh, nullptr);
            EXPECT_EQ(lodMesh->MeshCount(), lod - 1) << "lod " << lod;
            EXPECT_EQ(node->EffectiveMaxLod(), lod);
        }
    for (const AutoPtr<LODNode>& n : held)
        EXPECT_EQ(n->realized, 9) << "each LOD from 2 to 10 is realized once";
}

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

    // Drawn at LOD 8 the node builds that LOD from its sources, once. The
    // level goes to a new LODMesh: one that a pass read before is left as
    // it was.
    auto lodMesh = [&]
    { return static_cast<Devices::LODMesh*>(node->RenderGeometry()->GetInterface(Devices::LODMesh::InterfaceID())); };
    Devices::LODMesh* before = lodMesh();
    ASSERT_NE(before, nullptr);
    TraversalState* fine = StateAt(8);
    node->RealizeNode(*dc, *fine, nullptr);
    EXPECT_EQ(node->EffectiveMaxLod(), 8);
    EXPECT_EQ(lodMesh()->MeshCount(), 2);
    EXPECT_EQ(lodMesh()->BestMesh()->PrimitiveCount(), 18);
    EXPECT_EQ(before->MeshCount(), 1);
    EXPECT_EQ(before->BestMesh()->PrimitiveCount(), 12);
    node->RealizeNode(*dc, *fine, nullptr);
    EXPECT_EQ(lodMesh()->MeshCount(), 2) << "the same LOD is not built again";
    fine->Delete();

    // At a LOD the sources cannot realize, no empty mesh is added.
    TraversalState* beyond = StateAt(12);
    node->RealizeNode(*dc, *beyond, nullptr);
    EXPECT_EQ(lodMesh()->MeshCount(), 2);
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
    // What a pass files joins the world's cells when the world next merges.
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 0);
    world->Consolidate(true);
    EXPECT_EQ(world->LodBuckets().Count(), 0);
    EXPECT_EQ(world->NonConsolidatedCell()->TotalMemberCount(), 1);

    // A node removed before a pass reached its wrapper takes the wrapper along.
    Devices::SolidEffectInstance* red = Solid(1, 0, 0);
    AutoPtr<LODNode> later = new LODNode(red, 0.0f);
    world->Add(later.Get());
    ASSERT_EQ(Wrappers(*world).size(), 2u);
    EXPECT_TRUE(world->Remove(later.Get()));
    EXPECT_EQ(Wrappers(*world).size(), 1u);

    // One removed after a pass filed it, before the next merged it, takes
    // its candidates along: the merge draws only the node that stays.
    AutoPtr<LODNode> kept = new LODNode(red, 0.0f);
    AutoPtr<LODNode> gone = new LODNode(red, 3.0f);
    world->Add(kept.Get());
    world->Add(gone.Get());
    for (RawLODNode* r : Wrappers(*world))
    {
        state = StateAt(5);
        r->RealizeNode(*dc, *state, nullptr);
        state->Delete();
    }
    EXPECT_TRUE(world->Remove(gone.Get()));
    world->GetIterator(Objects::eSceneFilterDrawing)->Delete();
    std::vector<ConsolidationLodNode*> merged = LodNodes(*world);
    ASSERT_EQ(merged.size(), 1u);
    ASSERT_EQ(merged[0]->RenderItem()->Sources().size(), 1u);
    EXPECT_EQ(merged[0]->RenderItem()->Sources()[0].node.Get(), kept.Get());
    EXPECT_FALSE(gone->Test(ItemFlag::DrawnByMergedBuffer));
}
} // namespace ConsolidationTests
