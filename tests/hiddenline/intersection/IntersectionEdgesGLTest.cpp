/*
 * Renders the intersection loop of two overlapping cubes and checks it by reading back pixels. The
 * fragment graph runs first and puts one result node in the results world, and the node's segments
 * are copied out as plain floats. The cubes are then hidden and a second renderer, built from a
 * list of agents, draws the scene world in a frame of its own. The copied segments finally tell
 * which pixels must be red, so the graph has to run before the display pass.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "IntersectionEdgesTestSupport.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "script/plugins/ScriptPipeRenderer.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Graphics::IntersectionEdges;
using namespace IntersectionFixtures;
using DeviceTests::IsColour;
using ScriptTests::U;
using Vyx::Devices::AParameter;

namespace
{
class IntersectionEdgesGL : public ScriptTests::ScriptGLTest
{
};

// The pixel of a point seen by a camera of identity matrices on the 64 × 64
// target (row 0 at the top).
std::pair<int, int> PixelOf(float x, float y)
{
    // Column and row for a 64-pixel side: (0, 0.05) gives floor(32) = 32 and floor(0.95 * 32 =
    // 30.4) = 30. An x of exactly 1 gives 64, one past the last column.
    return {static_cast<int>(std::floor((x + 1.0f) * 32.0f)),
            static_cast<int>(std::floor((1.0f - y) * 32.0f))};
}
} // namespace

TEST_F(IntersectionEdgesGL, TheLoopIsDrawnInRedAlongTheCubes)
{
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
    ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<Devices::ARenderCamera> camera = ScriptTests::IdentityCamera();
    TwoCubes scene(Device());

    Objects::AutoPtr<Devices::FragmentGraph> graph =
        CreateByName<Devices::FragmentGraph>(u"IntersectionEdgesFragmentGraph");
    SetInputs(*graph, u"world", [&](AParameter& p) { p.AsWorld(scene.world.Get()); });
    SetInputs(*graph, u"camera", [&](AParameter& p) { p.AsCamera(camera.Get()); });
    SetInputs(*graph, u"intersectionEdgesWorld", [&](AParameter& p) { p.AsWorld(scene.results.Get()); });
    SetInputs(*graph, u"multiThreaded", [&](AParameter& p) { p.AsBool(true); });
    ASSERT_TRUE(interpreter.RenderFragment(graph.Get()));
    std::vector<IERenderNode*> nodes = ResultNodes(*scene.results);
    ASSERT_EQ(nodes.size(), 1u);
    const std::vector<float> segments = SegmentsOf(nodes[0]);

    // Only the edges are drawn: the cubes are visited but hidden.
    for (GeometryNode* cube : {scene.a.Get(), scene.b.Get()})
        static_cast<Devices::RenderItem*>(cube->RenderItem())->RenderHidden(true);
    Objects::AutoPtr<ScriptPipeRenderer> pass = new ScriptPipeRenderer(
        U(u"RealizeBoxAgent,FrustumAgent,SwapAgent,IntersectionEdgesDisplayAgent,DrawAgent"));
    camera->Activate(*dc);
    Device().BeginFrame(nullptr);
    Device().BeginDraw();
    // The pass gets the scene world, not the results world, so the cubes have to stay in it
    // although they are hidden.
    ASSERT_TRUE(pass->Render(*dc, scene.world.Get()));
    Device().Submit(Devices::eSubmitFlush);
    Device().EndDraw(false);
    Device().EndFrame();
    EXPECT_TRUE(pass->GetParameter(U(u"intersectionEdgesValidity"))->AsBool());

    // Points along every segment have a red pixel at or next to them.
    int sampled = 0;
    for (size_t i = 0; i + 6 <= segments.size(); i += 6)
        for (float t : {0.25f, 0.5f, 0.75f})
        {
            // A segment is six floats, x y z of one end and then of the other, so i + 3 is the far
            // end's x. Depth is left out because the identity camera does not shift x or y with
            // it.
            const float x = segments[i] + t * (segments[i + 3] - segments[i]);
            const float y = segments[i + 1] + t * (segments[i + 4] - segments[i + 1]);
            const auto [px, py] = PixelOf(x, y);
            bool red = false;
            for (int dy = -1; dy <= 1 && !red; ++dy)
                for (int dx = -1; dx <= 1 && !red; ++dx)
                    red = IsColour(At(px + dx, py + dy), 255, 0, 0, 2);
            EXPECT_TRUE(red) << "no red near (" << x << ", " << y << ")";
            ++sampled;
        }
    // Three samples a segment, so more than 12 asks for at least five segments.
    EXPECT_GT(sampled, 12);
    EXPECT_TRUE(IsColour(At(2, 2), 0, 0, 255)) << "nothing drawn away from the loop";
    // The middle of the overlap, which spans x -0.15 to 0.15 and y -0.15 to 0.25. The loop
    // projects onto that rectangle's border, well away from this pixel.
    const auto [cx, cy] = PixelOf(0.0f, 0.05f);
    EXPECT_TRUE(IsColour(At(cx, cy), 0, 0, 255)) << "the hidden cubes leave the inside of the loop clear";
}
