#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "core/worlds/ListWorld.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/graphs/StyleRegistration.h"
#include "symbolization/fragments/SymbolizationFragment.h"
#include "symbolization/resources/LineStroke.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/platform/devices/meshes/analysis/TriangleShapes.h"
#include "tests/pipeline/OrthoNodeFrame.h"
#include "tests/stylization/lines/LineTestSupport.h"

// The predefined symbol graphs drawn: each ends in screen space (its last
// model-to-screen step projects the symbolized lines) and its strokes are
// as wide in pixels as their weight says, where the lines are.
namespace Vyx::Graphics
{
namespace
{
class SymbolGraphsGLTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        InitStyleGraphs();
        GLDeviceTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        GLDeviceTest::TearDownTestSuite();
        APipeline::Terminate();
        GFXToolkit::Shutdown();
    }

    // Draws the node through the graph over blue: a parallel view 32 units
    // wide over the 64 x 64 pixels (2 pixels a unit, y up, the origin at the
    // centre); strokes 6 pixels wide.
    void Draw(GeometryNode& node, StyleGraph& graph)
    {
        stroke = new LineStroke();
        stroke->LineWeightInDeviceUnits(6.0);
        stroke->LineColor(0xffff0000u);
        if (Devices::AParameter* p = graph.Inputs()[SymbolizationFragment::LineStrokeName()])
            p->AsCountedObject(stroke.Get());
        node.Style(&graph);
        const float blue[4] = {0, 0, 1, 1};
        Device().Clear(Devices::eClearAll, blue, 1.0f, 0);
        Testing::DrawNodeOrtho(Device(), node, 32.0f);
    }
    bool Drawn(int x, int y) { return !DeviceTests::IsColour(At(x, y), 0, 0, 255, 8); }
    // The drawn pixels of column x, as the rows between the first and last.
    std::pair<int, int> DrawnRows(int x)
    {
        int first = -1, last = -1;
        for (int y = 0; y < 64; ++y)
            if (Drawn(x, y))
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }
    void Dump()
    {
        if (!std::getenv("VYX_DUMP"))
            return;
        for (int y = 0; y < 64; ++y)
        {
            std::string row;
            for (int x = 0; x < 64; ++x)
                row += Drawn(x, y) ? '#' : '.';
            std::printf("%s\n", row.c_str());
        }
    }

    Objects::AutoPtr<LineStroke> stroke;
};

Objects::AutoPtr<StyleGraph> Clone(Objects::UString* name)
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(name);
    return Objects::AutoPtr<StyleGraph>(made ? dynamic_cast<StyleGraph*>(made) : nullptr);
}

// A node of one red item over the geometry.
Objects::AutoPtr<GeometryNode> NodeOf(Devices::IRenderGeom* geometry, Devices::AVirtualDevice& device)
{
    Objects::AutoPtr<GeometryNode> node(Objects::MakeShared<GeometryNode>());
    Objects::AutoPtr<Devices::SolidEffectInstance> red(DeviceTests::Solid(device, 1, 0, 0));
    node->RenderItem(new Devices::RenderItem(red.Get(), geometry));
    return node;
}
} // namespace

TEST_F(SymbolGraphsGLTest, SymbolGraphsEndInScreenSpaceWithStrokesOfTheirPixelWeight)
{
    struct Case
    {
        Objects::UString* graph;
        bool edges;  // the graph takes triangle meshes (their edges) rather than lines
        int spread;  // how far (pixels) the graph's own line effect may move a line
    };
    const Case cases[] = {
        {StyleGraphs::Symbolize(), false, 0},
        {StyleGraphs::SymbolPatternGraph(), false, 0},
        {StyleGraphs::JitterSymbolGraph(), false, 9},
        {StyleGraphs::LineExtSymbolGraph(), false, 0},
        {StyleGraphs::WiggleSymbolGraph(), false, 9},
        {StyleGraphs::EdgeSymbolGraph(), true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.graph->Text(), c.graph->Text() + c.graph->Length()));
        Objects::AutoPtr<StyleGraph> graph = Clone(c.graph);
        ASSERT_TRUE(graph);
        // A horizontal line at y = 0 from x = -10 to 10 (pixels 12 to 52 on
        // row 32); for the edge graph the lower edge of a square above it.
        Devices::Testing::Shape square;
        square.xyz = {-10, 0, 0, 10, 0, 0, 10, 20, 0, -10, 20, 0};
        square.triangles = {0, 1, 2, 0, 2, 3};
        Objects::AutoPtr<Devices::SimpleMesh> mesh =
            c.edges ? Devices::Testing::Mesh(square) : Testing::LineMesh({-10, 0, 0, 10, 0, 0});
        Objects::AutoPtr<GeometryNode> node = NodeOf(mesh.Get(), Device());
        Draw(*node, *graph);
        Dump();
        EXPECT_EQ(graph->ResultSpace(), StyleGraph::eResultScreenSpace);
        // Along the middle of the line the band is 6 pixels wide about row
        // 32 (moved by at most the spread); nothing is drawn far from it.
        for (int x : {24, 32, 40})
        {
            const auto [first, last] = DrawnRows(x);
            ASSERT_GE(first, 0) << "column " << x;
            if (c.spread == 0)
            {
                EXPECT_NEAR(first, 29, 1) << "column " << x;
                EXPECT_NEAR(last, 34, 1) << "column " << x;
            }
            else
            {
                EXPECT_GE(first, 29 - c.spread) << "column " << x;
                EXPECT_LE(last, 34 + c.spread) << "column " << x;
            }
        }
        if (c.edges)
        {
            EXPECT_FALSE(Drawn(32, 20)) << "the square's inside stays clear";
        }
    }
}
} // namespace Vyx::Graphics
