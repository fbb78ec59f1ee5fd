#include "tests/consolidation/GLWorldTest.h"

#include <vector>

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/lines/PatternedPolylineEffectInstance.h"
#include "platform/devices/effects/lines/SolidLineSegmentEffectInstance.h"
#include "tests/consolidation/lod/LineMeshSupport.h"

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
// Line items of one solid line-segment effect, and of one patterned polyline
// effect, each node moved and scaled by its own matrix: once merged (every
// point of a line vertex moved on the processor, the polyline's distances
// written in world units) they draw the pixels they draw as added.
TEST_F(GLLODConsolidationTest, MergedLineItemsGiveTheImageOfTheLinesAsAdded)
{
    DeviceTests::ReportCapture reports;
    AutoPtr<Devices::SolidLineSegmentEffectInstance> segments(Devices::SolidLineSegmentEffectInstance::Acquire(Device()));
    AutoPtr<Devices::PatternedPolylineEffectInstance> dashed(Devices::PatternedPolylineEffectInstance::Acquire(Device()));
    ASSERT_TRUE(segments.Get() && dashed.Get());
    segments->Color({1, 0.5f, 0});
    segments->LineWidth(3);
    dashed->Color({0, 0.75f, 1});
    dashed->LineWidth(4);
    dashed->DashLength(0.12f);
    dashed->GapLength(0.08f);
    AutoPtr<LODConsolidatedWorld> world = new LODConsolidatedWorld();
    std::vector<AutoPtr<GeometryNode>> nodes;
    auto add = [&](Devices::EffectInstance* effect, Devices::SimpleMesh* mesh, float x, float y, float scale, bool standard)
    {
        AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        auto* item = new Devices::RenderItem(effect, mesh);
        if (standard)
            item->DrawMethodCB(&Devices::DrawManager::StdDraw);
        node->RenderItem(item);
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Multiply(
                              Objects::ADevMatrix::Scaling(scale, scale, 1), Objects::ADevMatrix::Translation({x, y, 0.3f}))),
                          true);
        world->Add(node.Get());
        nodes.push_back(node);
    };
    for (int i = 0; i < 4; ++i)
        add(segments.Get(), LineMesh(ELine::eSegment, {{0, 0, 0}, {0.5f, 0.25f, 0}, {0.25f, 0.6f, 0}}),
            -0.9f + 0.45f * float(i), -0.8f, 0.6f + 0.2f * float(i), false);
    // Distances along each polyline in its own units, as a host gives them.
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<vec3<float>> points = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.4f, 0}, {0.9f, 0.5f, 0}};
        Devices::SimpleMesh* mesh = LineMesh(ELine::ePatternedPolyline, points);
        // The host's distances: those of the points taken through the node's matrix.
        const float scale = 0.8f + 0.3f * float(i);
        auto* vertices = reinterpret_cast<float*>(const_cast<uint8_t*>(mesh->VertexBuffer()->StreamData(0)));
        float distance = 0;
        for (size_t s = 0; s + 1 < points.size(); ++s)
        {
            const vec3<float> d = points[s + 1] - points[s];
            const float length = std::sqrt(d.x * d.x + d.y * d.y) * scale;
            for (int k = 0; k < 4; ++k)
            {
                vertices[(s * 4 + static_cast<size_t>(k)) * 15 + 12] = distance;
                vertices[(s * 4 + static_cast<size_t>(k)) * 15 + 13] = distance + length;
            }
            distance += length;
        }
        add(dashed.Get(), mesh, -0.8f + 0.55f * float(i), 0.1f, scale, true);
    }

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
    EXPECT_GT(coloured, 300) << "the lines cover part of the target";
    EXPECT_LE(differing, 20) << differing << " pixels differ";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace LODWorldTests
