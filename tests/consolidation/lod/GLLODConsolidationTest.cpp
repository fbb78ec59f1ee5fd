#include "tests/consolidation/GLWorldTest.h"

#include <vector>

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "pipeline/lists/ARenderList.h"

namespace LODWorldTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using ConsolidationTests::GLWorldTest;
using Objects::AutoPtr;

// Boxes with several effects under shared groups in a LOD-consolidated
// world, drawn on the OpenGL-core device merged (scene filter 1) and as
// added (filter 0).
class GLLODConsolidationTest : public GLWorldTest
{
};

TEST_F(GLLODConsolidationTest, MergedBoxesUnderSharedGroupsGiveTheImageOfTheBoxesAsAdded)
{
    DeviceTests::ReportCapture reports;
    AutoPtr<LODConsolidatedWorld> world = new LODConsolidatedWorld();
    Devices::EffectInstance* effects[3] = {DeviceTests::Solid(Device(), 1, 0, 0),
                                           DeviceTests::Solid(Device(), 0, 1, 0),
                                           DeviceTests::Solid(Device(), 0, 0, 1)};
    // One row of three boxes in a shared group, seen through two paths, and
    // three boxes of their own.
    auto group = []
    {
        AutoPtr<GroupNode> g = Objects::MakeShared<GroupNode>();
        g->World(new ARenderList(nullptr, false));
        return g;
    };
    AutoPtr<GroupNode> row = group();
    std::vector<AutoPtr<GeometryNode>> nodes;
    auto box = [&](int effect, float x, float y)
    {
        AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        node->RenderItem(new Devices::RenderItem(
            effects[effect], DeviceTests::BoxMesh({-0.25f, -0.25f, 0.1f}, {0.25f, 0.25f, 0.5f})));
        node->WorldMatrix(new Objects::SharedMatrix(
                              Objects::ADevMatrix::Translation({x, y, 0.05f * static_cast<float>(effect)})),
                          true);
        nodes.push_back(node);
        return node.Get();
    };
    for (int x = 0; x < 3; ++x)
        row->AddChild(box(x, -0.6f + 0.6f * x, -0.6f), false);
    AutoPtr<GroupNode> left = group();
    AutoPtr<GroupNode> right = group();
    left->AddChild(row.Get(), false);
    right->AddChild(row.Get(), false);
    right->AddChild(box(2, 0.6f, 0.6f), false);
    world->Add(left.Get());
    world->Add(right.Get());
    for (int x = 0; x < 2; ++x)
        world->Add(box(x, -0.6f + 0.6f * x, 0.6f));

    const std::vector<uint8_t> asAdded = DrawWorld(*world, false);
    const std::vector<uint8_t> merged = DrawWorld(*world, true);
    ASSERT_EQ(asAdded.size(), merged.size());
    int coloured = 0, differing = 0;
    for (size_t i = 0; i < asAdded.size(); i += 4)
    {
        const bool background = asAdded[i] == 0 && asAdded[i + 1] == 0 && asAdded[i + 2] == 0;
        coloured += background ? 0 : 1;
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(asAdded[i + c]) - int(merged[i + c])) > 2)
            {
                ++differing;
                break;
            }
    }
    EXPECT_GT(coloured, 1000) << "the boxes cover much of the target";
    // Vertices moved on the processor may round differently from the same
    // move on the device: a few edge pixels may differ.
    EXPECT_LE(differing, 40) << differing << " pixels differ";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace LODWorldTests
