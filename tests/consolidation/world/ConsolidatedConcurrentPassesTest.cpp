#include "tests/consolidation/PassViewers.h"
#include "tests/support/AtOnce.h"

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
std::string Summary(ConsolidatedWorld& world, const std::vector<GeometryNode*>& order)
{
    std::map<const void*, size_t> index;
    for (size_t i = 0; i < order.size(); ++i)
        index[static_cast<ARenderNode*>(order[i])] = i;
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
    constexpr int kStart = 600;
    constexpr int kFrames = 5;
    constexpr int kThreads = 4;
    constexpr int kEdits = 25;
    // Enough vertices per bucket for its tree to split by triangle count.
    constexpr size_t kTriangles = 24;
    // Every ninth node is never culled, and every eleventh is transparent
    // and drawn as it is.
    auto neverCulled = [](size_t i) { return i % 9 == 4; };
    AutoPtr<Devices::EffectInstance> effects[4] = {Solid(1, 0, 0), Solid(0, 1, 0), Solid(0, 0, 1), Solid(1, 1, 1)};
    effects[3]->IsTransparent(true);
    auto effectOf = [&](size_t i) { return effects[i % 11 == 7 ? 3 : i % 3].Get(); };

    const EditScript script(kStart, kFrames, kEdits);
    using Edit = EditScript::Edit;
    auto place = [](GeometryNode* node, float x, float y)
    { node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, 0.0f})), true); };
    // Each world has nodes of its own, made alike.
    struct Scene
    {
        AutoPtr<ConsolidatedWorld> world;
        std::vector<GeometryNode*> nodes;
        std::set<Objects::IBaseInterface*> live;
    };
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
        for (size_t i = 0; i < kStart; ++i)
        {
            place(scene.nodes[i], script.start[i].x, script.start[i].y);
            scene.world->Add(scene.nodes[i]);
            scene.live.insert(static_cast<Objects::ARefCounted*>(scene.nodes[i]));
        }
    };
    auto applyEdits = [&](Scene& scene, const std::vector<Edit>& edits)
    {
        for (const Edit& e : edits)
        {
            GeometryNode* node = scene.nodes[e.node];
            switch (e.kind)
            {
            case Edit::eMove:
                // As the object manager applies a new matrix.
                scene.world->NodeAboutToChange(node, ChangeFlag::NewMatrix);
                place(node, e.x, e.y);
                scene.world->NodeChanged(node, ChangeFlag::NewMatrix);
                break;
            case Edit::eRemove:
                ASSERT_TRUE(scene.world->Remove(node));
                scene.live.erase(static_cast<Objects::ARefCounted*>(node));
                break;
            case Edit::eAdd:
                place(node, e.x, e.y);
                ASSERT_TRUE(scene.world->Add(node));
                scene.live.insert(static_cast<Objects::ARefCounted*>(node));
                break;
            }
        }
    };
    Scene shared, replay;
    makeScene(shared);
    makeScene(replay);

    std::deque<PassViewer> viewers;
    for (int t = 0; t < kThreads; ++t)
    {
        viewers.emplace_back(t);
        ASSERT_TRUE(viewers.back().stage->Initialize(false));
    }
    PassViewer serial(0);

    for (int frame = 0; frame <= kFrames; ++frame)
    {
        if (frame > 0)
        {
            applyEdits(shared, script.frames[size_t(frame - 1)]);
            applyEdits(replay, script.frames[size_t(frame - 1)]);
        }
        Devices::Sys::NextFrameStamp();
        const size_t expected = kTriangles * shared.live.size();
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
                                       v.CheckedPass(shared.world.Get(), expected, when, 15);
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
        EXPECT_EQ(serial.Pass(replay.world.Get(), 15), kTriangles * replay.live.size())
            << "frame " << frame;
    }
    EXPECT_GT(shared.world->Buckets().Count(), 1) << "buckets merge side by side";
    bool split = false;
    for (int b = 0; b < shared.world->Buckets().Count(); ++b)
        split = split || !shared.world->Buckets().EntryAt(b).bucket->Cell()->IsLeaf();
    EXPECT_TRUE(split) << "the bucket trees split";
    EXPECT_GT(shared.world->NonConsolidatedCell()->TotalMemberCount(), 0) << "some nodes are drawn as they are";
    EXPECT_EQ(Summary(*shared.world, shared.nodes), Summary(*replay.world, replay.nodes));
    viewers.clear();
    APipeline::Terminate();
}
} // namespace ConsolidationTests
