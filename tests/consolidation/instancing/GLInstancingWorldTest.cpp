#include "tests/consolidation/GLWorldTest.h"

#include <cstdlib>
#include <vector>

#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "pipeline/lists/ARenderList.h"

namespace InstancingWorldTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// Boxes of one shared mesh, several of them in a group seen through two
// paths, fed by a filter world into a LOD instancing world; drawn on the
// OpenGL-core device through the instancing world (scene filter 1) and one
// by one (the filter world's source view, filter 0).
class GLInstancingWorldTest : public ConsolidationTests::GLWorldTest
{
};

TEST_F(GLInstancingWorldTest, TheInstancingWorldGivesTheImageOfTheBoxesDrawnOneByOne)
{
    DeviceTests::ReportCapture reports;
    AutoPtr<Instancing::LODInstancingWorld> instancing = new Instancing::LODInstancingWorld();
    ListOfOccurrenceWorld worlds;
    worlds.Add(instancing.Get());
    AutoPtr<Occurrences::OccurrenceFilterWorld> world = new Occurrences::OccurrenceFilterWorld(worlds);
    AutoPtr<Devices::EffectInstance> effects[2] = {DeviceTests::Solid(Device(), 1, 0, 0),
                                                   DeviceTests::Solid(Device(), 0, 1, 0)};
    AutoPtr<Devices::IRenderGeom> mesh = DeviceTests::BoxMesh({-0.2f, -0.2f, 0.1f}, {0.2f, 0.2f, 0.5f});
    auto group = []
    {
        AutoPtr<GroupNode> g = Objects::MakeShared<GroupNode>();
        g->World(new ARenderList(nullptr, false));
        return g;
    };
    std::vector<AutoPtr<GeometryNode>> nodes;
    auto box = [&](int effect, float x, float y)
    {
        AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        node->RenderItem(new Devices::RenderItem(effects[effect].Get(), mesh.Get()));
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, 0.0f})), true);
        node->SetFlags(ItemFlag::SharedVertexBuffers, true);
        nodes.push_back(node);
        return node.Get();
    };
    // A row of three red boxes in a group, seen again through a second
    // group that moves it up; two green boxes of their own.
    AutoPtr<GroupNode> row = group();
    for (int x = 0; x < 3; ++x)
        row->AddChild(box(0, -0.6f + 0.6f * x, -0.6f), false);
    AutoPtr<GroupNode> lifted = group();
    lifted->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({0.0f, 0.6f, 0.0f})),
                        true);
    lifted->AddChild(row.Get(), false);
    AutoPtr<GroupNode> top = group();
    top->AddChild(row.Get(), false);
    top->AddChild(lifted.Get(), false);
    ASSERT_TRUE(world->Add(top.Get()));
    for (int x = 0; x < 2; ++x)
        ASSERT_TRUE(world->Add(box(1, -0.3f + 0.6f * x, 0.6f)));

    const std::vector<uint8_t> oneByOne = DrawWorld(*world, false);
    const std::vector<uint8_t> instanced = DrawWorld(*world, true);
    ASSERT_EQ(oneByOne.size(), instanced.size());
    int coloured = 0, differing = 0;
    for (size_t i = 0; i < oneByOne.size(); i += 4)
    {
        const bool background = oneByOne[i] == 0 && oneByOne[i + 1] == 0 && oneByOne[i + 2] == 0;
        coloured += background ? 0 : 1;
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(oneByOne[i + c]) - int(instanced[i + c])) > 2)
            {
                ++differing;
                break;
            }
    }
    EXPECT_GT(coloured, 1000) << "the boxes cover much of the target";
    // Instances are moved on the device, the boxes one by one by the
    // context's matrices: a few edge pixels may round differently.
    EXPECT_LE(differing, 40) << differing << " pixels differ";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace InstancingWorldTests
