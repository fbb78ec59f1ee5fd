#include "tests/consolidation/PassViewers.h"
#include "tests/support/AtOnce.h"

#include "consolidation/world/ConsolidationLodNode.h"
#include "consolidation/world/RawLODNode.h"

#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace ConsolidationTests
{
namespace
{
// What a consolidated world holds, with the nodes named by their place in
// `order`: per bucket, in map order, its cell tree's layout and the sources
// of its merged nodes; the non-consolidated and main scenes' members; the
// never-culled list; and which nodes merged buffers draw.
std::string Summary(ConsolidatedWorld& world, const std::vector<ARenderNode*>& order)
{
    std::map<const void*, size_t> index;
    for (size_t i = 0; i < order.size(); ++i)
        index[order[i]] = i;
    auto name = [&](const void* n) -> std::string
    {
        auto at = index.find(n);
        return at == index.end() ? "?" : std::to_string(at->second);
    };
    std::string out;
    std::function<void(ISpatialCell*)> tree = [&](ISpatialCell* cell)
    {
        out += cell->IsLeaf() ? "(" : "[";
        std::multiset<size_t> sources;
        for (int i = 0; i < cell->MemberCount(); ++i)
            if (auto* merged = static_cast<ConsolidationNode*>(
                    cell->Member(i)->GetInterface(ConsolidationNode::InterfaceID())))
                for (const ConsolidationSource& s : merged->RenderItem()->Sources())
                    sources.insert(index.count(s.node.Get()) ? index.at(s.node.Get()) : size_t(-1));
        out += std::to_string(cell->MemberCount()) + ":";
        for (size_t s : sources)
            out += std::to_string(s) + ",";
        if (!cell->IsLeaf())
            for (int c = 0; c < cell->ChildCount(); ++c)
                tree(cell->Child(c));
        out += cell->IsLeaf() ? ")" : "]";
    };
    std::function<void(ISpatialCell*, std::multiset<size_t>&)> members = [&](ISpatialCell* cell,
                                                                            std::multiset<size_t>& found)
    {
        for (int i = 0; i < cell->MemberCount(); ++i)
            found.insert(index.count(cell->Member(i)) ? index.at(cell->Member(i)) : size_t(-1));
        if (!cell->IsLeaf())
            for (int c = 0; c < cell->ChildCount(); ++c)
                members(cell->Child(c), found);
    };
    for (int b = 0; b < world.Buckets().Count(); ++b)
    {
        out += "bucket ";
        tree(world.Buckets().EntryAt(b).bucket->Cell());
        out += "\n";
    }
    for (auto [label, cell] : {std::pair{"apart", world.NonConsolidatedCell()}, {"main", world.MainCell()}})
    {
        std::multiset<size_t> found;
        members(cell, found);
        out += std::string(label) + " ";
        for (size_t m : found)
            out += std::to_string(m) + ",";
        out += "\n";
    }
    out += "never culled ";
    for (int i = 0; i < world.NoCullingScene().Count(); ++i)
        if (ARenderNode* n = world.NoCullingScene()[i])
            out += name(n) + ",";
    out += "\nmerged ";
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->Test(ItemFlag::DrawnByMergedBuffer))
            out += std::to_string(i) + ",";
    return out;
}

// What the per-LOD side of a consolidated world holds, with the nodes named by
// their place in `order`: the sources of the merged LOD nodes, each with the
// LOD it was merged at, the nodes whose wrappers wait to be realized, and the
// nodes waiting to be filed. Filing order depends on which pass got there
// first, so only what is filed is compared, not the cells' layout.
std::string LodSummary(ConsolidatedWorld& world, const std::vector<ARenderNode*>& order)
{
    std::map<const void*, size_t> index;
    for (size_t i = 0; i < order.size(); ++i)
        index[order[i]] = i;
    auto name = [&](const void* n) { return index.count(n) ? std::to_string(index.at(n)) : std::string("?"); };
    std::multiset<std::string> merged, waiting;
    std::function<void(ISpatialCell*)> tree = [&](ISpatialCell* cell)
    {
        for (int i = 0; i < cell->MemberCount(); ++i)
        {
            ARenderNode* member = cell->Member(i);
            if (auto* node = static_cast<ConsolidationLodNode*>(
                    member->GetInterface(ConsolidationLodNode::InterfaceID())))
            {
                const ConsolidationSources& sources = node->RenderItem()->Sources();
                for (size_t k = 0; k < sources.size(); ++k)
                    if (sources[k].node.Get())
                        merged.insert(name(sources[k].node.Get()) + "@" +
                                      std::to_string(node->mSourceRecordLODs[k]));
            }
            else if (auto* raw = static_cast<RawLODNode*>(member->GetInterface(RawLODNode::InterfaceID())))
                waiting.insert(name(raw->WrappedNode()));
            else
                waiting.insert("candidate");
        }
        if (!cell->IsLeaf())
            for (int c = 0; c < cell->ChildCount(); ++c)
                tree(cell->Child(c));
    };
    for (int b = 0; b < world.LodBuckets().Count(); ++b)
        tree(world.LodBuckets().EntryAt(b).bucket->Cell());
    tree(world.RawLODCell());
    std::string out = "merged ";
    for (const std::string& m : merged)
        out += m + ",";
    out += "\nwaiting ";
    for (const std::string& w : waiting)
        out += w + ",";
    return out;
}

// A world of a test of passes at once and the nodes its script names: each
// world has nodes of its own, made alike.
struct Scene
{
    AutoPtr<ConsolidatedWorld> world;
    std::vector<ARenderNode*> nodes;
    std::vector<AutoPtr<ARenderNode>> held;
    std::set<Objects::IBaseInterface*> live;
};

void Place(ARenderNode* node, float x, float y)
{
    node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, 0.0f})), true);
}

// Adds the script's first nodes to the scene's world.
void AddFirstNodes(Scene& scene, const EditScript& script)
{
    for (size_t i = 0; i < script.start.size(); ++i)
    {
        Place(scene.nodes[i], script.start[i].x, script.start[i].y);
        scene.world->Add(scene.nodes[i]);
        scene.live.insert(static_cast<Objects::ARefCounted*>(scene.nodes[i]));
    }
}

void ApplyEdits(Scene& scene, const std::vector<EditScript::Edit>& edits)
{
    using Edit = EditScript::Edit;
    for (const Edit& e : edits)
    {
        ARenderNode* node = scene.nodes[e.node];
        switch (e.kind)
        {
        case Edit::eMove:
            // As the object manager applies a new matrix.
            scene.world->NodeAboutToChange(node, ChangeFlag::NewMatrix);
            Place(node, e.x, e.y);
            scene.world->NodeChanged(node, ChangeFlag::NewMatrix);
            break;
        case Edit::eRemove:
            ASSERT_TRUE(scene.world->Remove(node));
            scene.live.erase(static_cast<Objects::ARefCounted*>(node));
            break;
        case Edit::eAdd:
            Place(node, e.x, e.y);
            ASSERT_TRUE(scene.world->Add(node));
            scene.live.insert(static_cast<Objects::ARefCounted*>(node));
            break;
        }
    }
}

// Runs the script's frames: the edits of each frame (after the first) on both
// worlds, then four threads of drawing passes (serial and parallel) and picks
// over the shared world at the frame's LOD, and two serial passes over the
// replay. A pass should draw what `expected` says of its world at that LOD,
// and a pick name only nodes of the world.
void RunFrames(const EditScript& script, Scene& shared, Scene& replay, const std::function<int(int)>& lodOf,
               const std::function<size_t(const Scene&, int)>& expected)
{
    constexpr int kThreads = 4;
    std::deque<PassViewer> viewers;
    for (int t = 0; t < kThreads; ++t)
    {
        viewers.emplace_back(t);
        ASSERT_TRUE(viewers.back().stage->Initialize(false));
    }
    PassViewer serial(0);
    for (int frame = 0; frame <= int(script.frames.size()); ++frame)
    {
        if (frame > 0)
        {
            ApplyEdits(shared, script.frames[size_t(frame - 1)]);
            ApplyEdits(replay, script.frames[size_t(frame - 1)]);
        }
        Devices::Sys::NextFrameStamp();
        const int lod = lodOf(frame);
        const size_t drawn = expected(shared, lod);
        // The threads start together, so that the first passes after the
        // edits meet while the world settles them; odd threads pick first, so
        // that picks and drawing passes both come first.
        VyxTest::RunAtOnce(kThreads,
                           [&](int t)
                           {
                               PassViewer& v = viewers[size_t(t)];
                               const std::string when = "frame " + std::to_string(frame);
                               for (int step = 0; step < 4; ++step)
                                   if ((step + t) % 2 == 0)
                                       v.CheckedPass(shared.world.Get(), drawn, when, lod);
                                   else
                                       v.CheckedPick(shared.world.Get(), float(t * 7 - 12) + 0.05f,
                                                     float(step * 4 - 6) + 0.5f, shared.live, when);
                           });
        for (PassViewer& v : viewers)
        {
            for (const std::string& fault : v.faults)
                ADD_FAILURE() << fault;
            v.faults.clear();
        }
        for (int step = 0; step < 2; ++step)
            EXPECT_EQ(serial.Pass(replay.world.Get(), lod), expected(replay, lod)) << "frame " << frame;
    }
}
} // namespace

using ConsolidatedConcurrentPassesTest = ConsolidationTest;

// Four threads run drawing passes (serial and parallel) and picks over one
// consolidated world, whose buckets merge side by side on the task
// scheduler, while the frames between them add, move and remove nodes,
// never-culled ones among them. Each pass draws every node once, each pick
// names only nodes of the world, and the world ends as a serial replay of the
// same edits leaves it.
TEST_F(ConsolidatedConcurrentPassesTest, PassesAndPicksOnFourThreadsMatchASerialReplay)
{
    // Enough vertices per bucket for its tree to split by triangle count.
    constexpr size_t kTriangles = 24;
    // Every ninth node is never culled, and every eleventh is transparent
    // and drawn as it is.
    auto neverCulled = [](size_t i) { return i % 9 == 4; };
    AutoPtr<Devices::EffectInstance> effects[4] = {Solid(1, 0, 0), Solid(0, 1, 0), Solid(0, 0, 1), Solid(1, 1, 1)};
    effects[3]->IsTransparent(true);
    auto effectOf = [&](size_t i) { return effects[i % 11 == 7 ? 3 : i % 3].Get(); };

    const EditScript script(600, 5, 25);
    auto makeScene = [&](Scene& scene)
    {
        scene.world = World();
        // Merged meshes of a few dozen nodes.
        scene.world->MaxPrimitiveCount(600);
        for (size_t i = 0; i < script.nodes; ++i)
        {
            GeometryNode* node = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, int(kTriangles)), effectOf(i));
            node->SetFlags(ItemFlag::NoCulling, neverCulled(i));
            scene.nodes.push_back(node);
        }
        AddFirstNodes(scene, script);
    };
    Scene shared, replay;
    makeScene(shared);
    makeScene(replay);
    RunFrames(
        script, shared, replay, [](int) { return 15; },
        [&](const Scene& scene, int) { return kTriangles * scene.live.size(); });

    EXPECT_GT(shared.world->Buckets().Count(), 1) << "buckets merge side by side";
    bool split = false;
    for (int b = 0; b < shared.world->Buckets().Count(); ++b)
        split = split || !shared.world->Buckets().EntryAt(b).bucket->Cell()->IsLeaf();
    EXPECT_TRUE(split) << "the bucket trees split";
    EXPECT_GT(shared.world->NonConsolidatedCell()->TotalMemberCount(), 0) << "some nodes are drawn as they are";
    EXPECT_EQ(Summary(*shared.world, shared.nodes), Summary(*replay.world, replay.nodes));
    APipeline::Terminate();
}

// The same over a world that merges nodes with levels of detail per LOD: the
// passes of each frame run at a finer LOD than the frame before, so that they
// realize wrappers, file their nodes and make merged LOD nodes build the
// finer LOD side by side. Every fourth node has levels of detail (one in
// seven of those transparent, drawn as it is); each pass draws every node
// once at its LOD, and the world ends as a serial replay leaves it.
TEST_F(ConsolidatedConcurrentPassesTest, PerLODPassesAndPicksOnFourThreadsMatchASerialReplay)
{
    constexpr int kFrames = 5;
    constexpr size_t kTriangles = 24;
    constexpr int kFirstLOD = 3;
    auto hasLODs = [](size_t i) { return i % 4 == 1; };
    auto transparent = [](size_t i) { return i % 28 == 5; };
    AutoPtr<Devices::EffectInstance> effects[3] = {Solid(1, 0, 0), Solid(0, 1, 0), Solid(1, 1, 1)};
    effects[2]->IsTransparent(true);

    const EditScript script(400, kFrames, 20);
    auto makeScene = [&](Scene& scene)
    {
        scene.world = World();
        scene.world->ConsolidateLODs(true);
        scene.world->MaxPrimitiveCount(600);
        for (size_t i = 0; i < script.nodes; ++i)
        {
            Devices::EffectInstance* effect = effects[transparent(i) ? 2 : i % 2].Get();
            ARenderNode* node = hasLODs(i) ? static_cast<ARenderNode*>(new LODNode(effect, 0.0f))
                                           : Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, int(kTriangles)), effect);
            if (hasLODs(i))
                scene.held.push_back(node);
            scene.nodes.push_back(node);
        }
        AddFirstNodes(scene, script);
    };
    // The triangles a pass at the LOD draws: a node with levels of detail
    // gives lod + 1.
    auto expectedAt = [&](const Scene& scene, int lod)
    {
        size_t n = 0;
        for (size_t i = 0; i < scene.nodes.size(); ++i)
            if (scene.live.count(static_cast<Objects::ARefCounted*>(scene.nodes[i])))
                n += hasLODs(i) ? size_t(lod + 1) : kTriangles;
        return n;
    };
    Scene shared, replay;
    makeScene(shared);
    makeScene(replay);
    RunFrames(
        script, shared, replay, [](int frame) { return kFirstLOD + frame; }, expectedAt);

    // One more pass on each files what the last passes found.
    const int last = kFirstLOD + kFrames;
    PassViewer serial(0);
    EXPECT_EQ(serial.Pass(shared.world.Get(), last), expectedAt(shared, last));
    EXPECT_EQ(serial.Pass(replay.world.Get(), last), expectedAt(replay, last));
    EXPECT_GT(shared.world->LodBuckets().Count(), 0) << "nodes merge per LOD";
    bool built = false;
    std::function<void(ISpatialCell*)> finer = [&](ISpatialCell* cell)
    {
        for (int i = 0; i < cell->MemberCount(); ++i)
            if (auto* node = static_cast<ConsolidationLodNode*>(
                    cell->Member(i)->GetInterface(ConsolidationLodNode::InterfaceID())))
                built = built || (node->EffectiveMaxLod() == last && node->mSourceRecordLODs.front() < last);
        if (!cell->IsLeaf())
            for (int c = 0; c < cell->ChildCount(); ++c)
                finer(cell->Child(c));
    };
    for (int b = 0; b < shared.world->LodBuckets().Count(); ++b)
        finer(shared.world->LodBuckets().EntryAt(b).bucket->Cell());
    EXPECT_TRUE(built) << "merged LOD nodes build finer LODs as they are drawn";
    EXPECT_EQ(LodSummary(*shared.world, shared.nodes), LodSummary(*replay.world, replay.nodes));
    APipeline::Terminate();
}
} // namespace ConsolidationTests
