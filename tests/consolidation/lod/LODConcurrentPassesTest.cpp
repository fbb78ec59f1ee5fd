#include "tests/consolidation/lod/LODWorldTestSupport.h"
#include "tests/support/AtOnce.h"

#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>

namespace LODWorldTests
{
namespace
{
// One record per cell of a LOD tree, depth first: the cell, whether it is a
// leaf and how many members it holds.
struct CellRecord
{
    const ISpatialCell* cell;
    bool leaf;
    int members;
};

void Shape(ISpatialCell* cell, std::vector<CellRecord>& out)
{
    out.push_back({cell, cell->IsLeaf(), cell->MemberCount()});
    if (!cell->IsLeaf())
        for (int c = 0; c < 2; ++c)
            Shape(cell->Child(c), out);
}

// The shape without the cells' addresses, to compare two worlds.
std::vector<std::pair<bool, int>> Layout(LODConsolidatedWorld& world)
{
    std::vector<CellRecord> shape;
    Shape(world.RootCell(), shape);
    std::vector<std::pair<bool, int>> out;
    for (const CellRecord& r : shape)
        out.emplace_back(r.leaf, r.members);
    return out;
}

// The source nodes of the occurrences the world's cells hold.
std::multiset<ARenderNode*> Sources(LODConsolidatedWorld& world)
{
    std::multiset<ARenderNode*> out;
    for (ARenderNode* member : CellMembers(world))
    {
        auto* occurrence =
            static_cast<Occurrences::AOccurrenceNode*>(member->GetInterface(Occurrences::AOccurrenceNode::InterfaceID()));
        out.insert(occurrence ? occurrence->RenderNode() : member);
    }
    return out;
}

} // namespace

class LODConcurrentPassesTest : public LODWorldTest
{
public:
    void SetUp() override
    {
        LODWorldTest::SetUp();
        effects[0] = Solid(1, 0, 0);
        effects[1] = Solid(0, 1, 0);
    }
    void TearDown() override
    {
        APipeline::Terminate();
        effects[0] = effects[1] = nullptr;
        LODWorldTest::TearDown();
    }
    // A two-triangle node at (x, y).
    GeometryNode* Item(int i, float x, float y)
    {
        return Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2, 0.0f), effects[i % 2].Get(), {x, y, 0.0f});
    }

    AutoPtr<Devices::EffectInstance> effects[2];
};

// Four threads run drawing passes (serial and parallel) and picks over one
// LOD-consolidated world with background merges, while the frames between
// them add, move and remove nodes. Each pass draws every node once, each pick
// names only nodes of the world, and the world ends as a serial replay of the
// same edits leaves it.
TEST_F(LODConcurrentPassesTest, PassesAndPicksOnFourThreadsMatchASerialReplay)
{
    constexpr int kStart = 600;
    constexpr int kFrames = 5;
    constexpr int kThreads = 4;
    constexpr int kEdits = 25;

    const ConsolidationTests::EditScript script(kStart, kFrames, kEdits);
    using Edit = ConsolidationTests::EditScript::Edit;
    // Each world has nodes of its own, made alike.
    struct Scene
    {
        AutoPtr<LODConsolidatedWorld> world;
        std::vector<GeometryNode*> nodes;
        std::set<Objects::IBaseInterface*> live;
    };
    auto place = [](GeometryNode* node, float x, float y)
    { node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, 0.0f})), true); };
    auto makeScene = [&](Scene& scene)
    {
        scene.world = NewWorld();
        scene.world->ConsolidationOption()->EnableBackgroundConsolidation(true);
        for (size_t i = 0; i < script.nodes; ++i)
            scene.nodes.push_back(Item(int(i), 0, 0));
        for (int i = 0; i < kStart; ++i)
        {
            place(scene.nodes[size_t(i)], script.start[size_t(i)].x, script.start[size_t(i)].y);
            scene.world->Add(scene.nodes[size_t(i)]);
            scene.live.insert(static_cast<Objects::ARefCounted*>(scene.nodes[size_t(i)]));
        }
    };
    auto applyEdits = [&](Scene& scene, const std::vector<Edit>& edits)
    {
        for (const Edit& e : edits)
        {
            GeometryNode* node = scene.nodes[e.node];
            if (e.kind != Edit::eAdd)
            {
                ASSERT_TRUE(scene.world->Remove(node));
            }
            if (e.kind == Edit::eRemove)
            {
                scene.live.erase(static_cast<Objects::ARefCounted*>(node));
                continue;
            }
            place(node, e.x, e.y);
            ASSERT_TRUE(scene.world->Add(node));
            scene.live.insert(static_cast<Objects::ARefCounted*>(node));
        }
    };
    Scene shared, replay;
    makeScene(shared);
    makeScene(replay);

    std::deque<ConsolidationTests::PassViewer> viewers;
    for (int t = 0; t < kThreads; ++t)
    {
        viewers.emplace_back(t);
        ASSERT_TRUE(viewers.back().stage->Initialize(false));
    }
    ConsolidationTests::PassViewer serial(0);

    for (int frame = 0; frame <= kFrames; ++frame)
    {
        if (frame > 0)
        {
            applyEdits(shared, script.frames[size_t(frame - 1)]);
            applyEdits(replay, script.frames[size_t(frame - 1)]);
        }
        Devices::Sys::NextFrameStamp();
        const size_t expected = 2 * shared.live.size();
        // The threads start their passes together, so that the first passes
        // after the edits meet in the cells the edits changed.
        VyxTest::RunAtOnce(kThreads,
                           [&](int t)
                           {
                               ConsolidationTests::PassViewer& v = viewers[size_t(t)];
                               const std::string when = "frame " + std::to_string(frame);
                               for (int round = 0; round < 2; ++round)
                               {
                                   v.CheckedPass(shared.world.Get(), expected, when);
                                   // A pick at a point of the scene (one of the nodes'
                                   // corners, on a pixel of its own for each thread).
                                   v.CheckedPick(shared.world.Get(), float(t * 7 - 12) + 0.05f,
                                                 float(round * 9 - 4) + 0.5f, shared.live, when);
                               }
                           });
        for (ConsolidationTests::PassViewer& v : viewers)
        {
            for (const std::string& fault : v.faults)
                ADD_FAILURE() << fault;
            v.faults.clear();
        }
        EXPECT_EQ(serial.Pass(replay.world.Get()), 2 * replay.live.size()) << "frame " << frame;
    }
    // Every merge has ended before the worlds are compared.
    shared.world->WaitForBackgroundTasks();
    replay.world->WaitForBackgroundTasks();
    // Both worlds hold the nodes alike (node i of one where node i of the
    // other is) in trees of one layout.
    std::map<ARenderNode*, size_t> index[2];
    for (size_t i = 0; i < script.nodes; ++i)
    {
        index[0][shared.nodes[i]] = i;
        index[1][replay.nodes[i]] = i;
    }
    std::multiset<size_t> held[2];
    for (ARenderNode* n : Sources(*shared.world))
        held[0].insert(index[0].at(n));
    for (ARenderNode* n : Sources(*replay.world))
        held[1].insert(index[1].at(n));
    EXPECT_EQ(held[0], held[1]);
    EXPECT_EQ(held[0].size(), shared.live.size());
    EXPECT_EQ(Layout(*shared.world), Layout(*replay.world));
    viewers.clear();
}
} // namespace LODWorldTests
