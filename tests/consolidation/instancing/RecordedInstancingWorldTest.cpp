#include "tests/consolidation/instancing/InstancingWorldTestSupport.h"

#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"

#include <algorithm>
#include <functional>
#include <map>

namespace InstancingWorldTests
{
using Occurrences::OccurrenceFilterWorld;

// Groups placing leaves of a few shared meshes, fed by a filter world into a
// LOD instancing world, drawn on the recording device through the instancing
// world (scene filter 1) or one by one (filter 0).
class RecordedInstancingWorldTest : public InstancingWorldTest
{
public:
    void SetUp() override
    {
        InstancingWorldTest::SetUp();
        world = new LODInstancingWorld();
        ListOfOccurrenceWorld list;
        list.Add(world.Get());
        filter = new OccurrenceFilterWorld(list);
    }
    void TearDown() override
    {
        APipeline::Terminate();
        filter = nullptr;
        world = nullptr;
        InstancingWorldTest::TearDown();
    }
    // `count` groups that place the leaf one unit apart along y from x.
    std::vector<GroupNode*> Place(GeometryNode* leaf, float x, int count)
    {
        std::vector<GroupNode*> out;
        for (int i = 0; i < count; ++i)
        {
            GroupNode* group = Group({leaf});
            group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, float(i), 0})),
                               true);
            EXPECT_TRUE(filter->Add(group));
            out.push_back(group);
        }
        return out;
    }
    std::vector<Devices::RecordingDevice::DrawRecord> Frame(bool instancing)
    {
        auto* list = new ListOfAgents();
        for (const wchar* name : {instancing ? u"DrawFilterAgent" : u"ConsolidationFilterAgent",
                                  u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
            list->AddAgent(Objects::Intern(name));
        APipeline pipeline;
        pipeline.Agents(list);
        static_cast<Devices::RecordingDevice*>(device)->ClearLog();
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            filter.Get());
        return static_cast<Devices::RecordingDevice*>(device)->Draws();
    }
    // Instances drawn per instanced draw, by vertex count of the mesh.
    static std::map<int, std::vector<int>>
    Instanced(const std::vector<Devices::RecordingDevice::DrawRecord>& draws)
    {
        std::map<int, std::vector<int>> out;
        for (const auto& d : draws)
            if (d.instanceCount > 0)
                out[d.vertexCount].push_back(d.instanceCount);
        return out;
    }

    AutoPtr<LODInstancingWorld> world;
    AutoPtr<OccurrenceFilterWorld> filter;
};

TEST_F(RecordedInstancingWorldTest, EachMeshDrawsOnceInstancedPerCellAndLOD)
{
    AutoPtr<Devices::EffectInstance> effect = Solid(1, 0, 0);
    // Two meshes of different sizes, placed 40 and 25 times.
    GeometryNode* small = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2, 0.0f), effect.Get());
    GeometryNode* large = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 4, 0.0f), effect.Get());
    for (GeometryNode* leaf : {small, large})
        leaf->SetFlags(ItemFlag::SharedVertexBuffers, true);
    Place(small, 0, 40);
    std::vector<GroupNode*> placed = Place(large, 5, 25);

    const auto oneByOne = Frame(false);
    EXPECT_EQ(oneByOne.size(), 65u);
    EXPECT_TRUE(Instanced(oneByOne).empty());
    const auto instanced = Frame(true);
    EXPECT_EQ(instanced.size(), 2u);
    std::map<int, std::vector<int>> counts = Instanced(instanced);
    EXPECT_EQ(counts[6], std::vector<int>({40}));
    EXPECT_EQ(counts[12], std::vector<int>({25}));
    // Again: nothing is realized twice.
    EXPECT_EQ(Instanced(Frame(true)), counts);

    // Placements that leave take their instances with them; new ones join
    // the same draw.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(filter->Remove(placed[size_t(i)]));
    Place(small, 10, 3);
    counts = Instanced(Frame(true));
    EXPECT_EQ(counts[6], std::vector<int>({43}));
    EXPECT_EQ(counts[12], std::vector<int>({20}));
}

TEST_F(RecordedInstancingWorldTest, EveryCellOfASplitTreeDrawsItsInstancesOnce)
{
    AutoPtr<Devices::EffectInstance> effect = Solid(0, 1, 0);
    GeometryNode* leaf = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2, 0.0f), effect.Get());
    leaf->SetFlags(ItemFlag::SharedVertexBuffers, true);
    for (int column = 0; column < 7; ++column)
        Place(leaf, float(3 * column), 100);
    const auto draws = Frame(true);
    ASSERT_FALSE(world->RootCell()->IsLeaf());
    // The cells that hold members, each with one instanced draw of the mesh.
    std::function<int(ISpatialCell*)> holding = [&](ISpatialCell* cell)
    {
        int n = cell->MemberCount() > 0 ? 1 : 0;
        if (!cell->IsLeaf())
            for (int c = 0; c < cell->ChildCount(); ++c)
                n += holding(cell->Child(c));
        return n;
    };
    const int cells = holding(world->RootCell());
    ASSERT_GT(cells, 1);
    std::vector<int> counts = Instanced(draws)[6];
    EXPECT_EQ(int(counts.size()), cells);
    EXPECT_EQ(int(draws.size()), cells);
    int instances = 0;
    for (int c : counts)
        instances += c;
    EXPECT_EQ(instances, 700);
}
} // namespace InstancingWorldTests
