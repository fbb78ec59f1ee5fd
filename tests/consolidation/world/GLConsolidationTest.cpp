#include "tests/consolidation/GLWorldTest.h"

#include <vector>

#include "consolidation/world/ConsolidatedWorld.h"
#include "core/nodes/GeometryNode.h"

namespace ConsolidationTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// Boxes with three effects in a consolidated world, drawn on the OpenGL-core
// device once merged (scene filter 1) and once as added (filter 0).
class GLConsolidationTest : public GLWorldTest
{
};

TEST_F(GLConsolidationTest, MergedBoxesGiveTheImageOfTheBoxesAsAdded)
{
    DeviceTests::ReportCapture reports;
    AutoPtr<ConsolidatedWorld> world = new ConsolidatedWorld(&Device());
    Devices::EffectInstance* effects[3] = {DeviceTests::Solid(Device(), 1, 0, 0),
                                           DeviceTests::Solid(Device(), 0, 1, 0),
                                           DeviceTests::Solid(Device(), 0, 0, 1)};
    std::vector<AutoPtr<GeometryNode>> nodes;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
            node->RenderItem(new Devices::RenderItem(
                effects[(x + y) % 3], DeviceTests::BoxMesh({-0.25f, -0.25f, 0.1f}, {0.25f, 0.25f, 0.5f})));
            // Each box placed by its own translation; neighbours overlap.
            node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(
                                  {-0.6f + 0.6f * x, -0.6f + 0.6f * y, 0.05f * static_cast<float>(x)})),
                              true);
            world->Add(node.Get());
            nodes.push_back(node);
        }
    const std::vector<uint8_t> asAdded = DrawWorld(*world, false);
    const std::vector<uint8_t> merged = DrawWorld(*world, true);
    EXPECT_EQ(world->Buckets().Count(), 3);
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
    EXPECT_GT(coloured, 1500) << "the boxes cover most of the target";
    // Vertices moved on the processor may round differently from the same
    // move on the device: a few edge pixels may differ.
    EXPECT_LE(differing, 40) << differing << " pixels differ";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace ConsolidationTests
