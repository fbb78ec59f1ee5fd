/*
 * Draws meshes through a whole pipeline on a GL device and judges the edge lines by the pixels
 * that come back. A test fills the scene with AddNode, calls Frame to clear, draw and copy the
 * picture into image, then asks about it through PixelAt, Background and DrawnNear. Frame and
 * Project take their matrices from the same eye, so eye has to be set before the frame whose
 * pixels are compared with projected points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "stylization/edges/GetEdgeFragment.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/stylization/edges/EdgeTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
// Side of the square target in pixels. PixelAt uses it as the row stride and Project as the
// viewport size, so it must match the device's target.
constexpr int kSize = 64;

// Meshes drawn through a pipeline on the OpenGL-core device, seen in
// perspective from `eye`; nodes with a get-edge graph draw their edges only.
class EdgeGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void TearDown() override
    {
        nodes.clear();
        graphs.clear();
        APipeline::Terminate();
    }
    // The returned pointer lets a test change parameters between frames; it is null when edges is
    // false. Nodes add up until TearDown, so a later Frame draws the earlier nodes too.
    GetEdgeFragment* AddNode(const Devices::Testing::Shape& shape, bool edges, float r, float g, float b)
    {
        Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>().Detach();
        node->ReleaseRef();
        node->RenderItem(new Devices::RenderItem(DeviceTests::Solid(Device(), r, g, b, 1), Devices::Testing::Mesh(shape).Get()));
        GetEdgeFragment* fragment = nullptr;
        if (edges)
        {
            Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
            fragment = new GetEdgeFragment();
            graph->AddGraph(Testing::CacheOut(*fragment), false);
            EXPECT_TRUE(StyleFragment::BuildCacheDependency(graph.Get()));
            node->Style(graph.Get());
            graphs.push_back(graph);
        }
        nodes.push_back(node);
        return fragment;
    }
    Objects::ADevMatrix View() const { return Objects::ADevMatrix::LookAtMatrix(eye, {0, 0, 0}, {0, 1, 0}); }
    Objects::ADevMatrix Projection() const
    {
        return Objects::ADevMatrix::ComputeFOVProjection(0.9f, 1.0f, 1.0f, 50.0f, true);
    }
    void Frame()
    {
        // Opaque blue, the colour Background looks for; a mesh drawn in it would pass for empty.
        // Depth starts at 1, the far end.
        const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(&Device()).Detach();
        Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(
            new Objects::SharedMatrix(View()), new Objects::SharedMatrix(Projection()));
        camera->Activate(*dc);
        APipeline pipeline;
        auto* agents = new ListOfAgents();
        // The order matters: the swap agent replaces a node's items with the output of its style
        // graph, and the draw agent then draws what is in their place.
        agents->Add(new RealizeBoxAgent());
        agents->Add(new SwapAgent());
        agents->Add(new DrawAgent());
        pipeline.Agents(agents);
        std::vector<ARenderNode*> list;
        for (auto& n : nodes)
            list.push_back(n.Get());
        ListWorld world(list.data(), 0, int(list.size()));
        pipeline.Run(*dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                     &world);
        dc->ReleaseRef();
        image = Image();
        rgba = Device().RenderTarget(0)->Format() == Objects::EFORMAT_R8G8B8A8_UNORM;
    }
    DeviceTests::Pixel PixelAt(int x, int y) const
    {
        // Four bytes per pixel, rows from the top: (3, 2) starts at byte (2 * 64 + 3) * 4 = 524.
        // There is no range check, so callers keep x and y within 0 to 63.
        const uint8_t* p = &image[size_t(y * kSize + x) * 4];
        // The device's targets hold B, G, R, A or R, G, B, A.
        return rgba
                   ? DeviceTests::Pixel{p[0], p[1], p[2], p[3]}
                   : DeviceTests::Pixel{p[2], p[1], p[0], p[3]};
    }
    bool Background(int x, int y) const { return DeviceTests::IsColour(PixelAt(x, y), 0, 0, 255, 8); }
    // Pixel position of a model point (top-left origin).
    vec3<float> Project(const float* p) const
    {
        // Points are row vectors, hence view before projection and the translation in row 3. After
        // the division by h[3], x from -1 to 1 maps to 0 to 64 and y is flipped: (0.5, 0.5) lands
        // on pixel position (48, 16).
        const Objects::ADevMatrix m = Objects::ADevMatrix::Multiply(View(), Projection());
        float h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = p[0] * m(0, c) + p[1] * m(1, c) + p[2] * m(2, c) + m(3, c);
        return vec3<float>((h[0] / h[3] + 1) * kSize / 2, (1 - h[1] / h[3]) * kSize / 2, h[2] / h[3]);
    }
    // Whether a drawn pixel lies within one pixel of (x, y).
    bool DrawnNear(float x, float y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int u = int(std::floor(x)) + dx, v = int(std::floor(y)) + dy;
                if (u >= 0 && v >= 0 && u < kSize && v < kSize && !Background(u, v))
                    return true;
            }
        return false;
    }

    vec3<float> eye{3.2f, 2.4f, 4.0f};
    std::vector<Objects::AutoPtr<GeometryNode>> nodes;
    std::vector<Objects::AutoPtr<StyleGraph>> graphs;
    std::vector<uint8_t> image;
    bool rgba = true;
};

TEST_F(EdgeGLTest, CubeEdgeItemsCoverItsProjectedEdgesAndNoFaceInterior)
{
    const Devices::Testing::Shape cube = Devices::Testing::Cube();
    AddNode(cube, true, 1, 0, 0);
    Frame();
    // The twelve edges: corners that differ in one coordinate.
    std::vector<std::pair<vec3<float>, vec3<float>>> edges;
    // Reads a corner's number as three coordinate bits and goes only from a clear bit to a set
    // one, so an edge is not listed twice: corner 1 gives 1-3 and 1-5. That makes 8 * 3 / 2 = 12.
    for (int a = 0; a < 8; ++a)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(a & bit))
                edges.emplace_back(Project(&cube.xyz[size_t(a) * 3]), Project(&cube.xyz[size_t(a | bit) * 3]));
    ASSERT_EQ(edges.size(), 12u);
    int sampled = 0;
    // Nine samples per edge, t = 0.1 to 0.9, give 108 in all. The bound of 0.95 keeps float
    // rounding from adding or losing a step, and the corners themselves are left out.
    for (const auto& [p, q] : edges)
        for (float t = 0.1f; t < 0.95f; t += 0.1f, ++sampled)
            EXPECT_TRUE(DrawnNear(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)))
                << "edge pixel (" << p.x + t * (q.x - p.x) << ", " << p.y + t * (q.y - p.y) << ")";
    EXPECT_GT(sampled, 100);
    // Pixels two or more away from every projected edge are background, the
    // faces' interiors included: no triangle was drawn.
    int interior = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float cx = x + 0.5f, cy = y + 0.5f;
            float nearest = 1e9f;
            for (const auto& [p, q] : edges)
            {
                const float dx = q.x - p.x, dy = q.y - p.y;
                // Clamping t to the segment measures the distance to an end point for pixels
                // beyond it, not to the endless line, which would wrongly excuse them from the
                // check.
                const float t = std::clamp(((cx - p.x) * dx + (cy - p.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                nearest = std::min(nearest, std::hypot(cx - p.x - t * dx, cy - p.y - t * dy));
            }
            if (nearest < 2.0f)
                continue;
            ++interior;
            EXPECT_TRUE(Background(x, y)) << "(" << x << ", " << y << ")";
        }
    // Guards against a loop that skipped nearly everything and so proved nothing.
    EXPECT_GT(interior, 1000);
}

TEST_F(EdgeGLTest, SphereContoursOverItsFacesStayVisible)
{
    eye = vec3<float>(0.0f, 0.0f, 4.0f);
    const Devices::Testing::Shape sphere = Devices::Testing::Sphere(48, 64, 1.2f);
    // The contours alone, then drawn over the red faces of the same sphere.
    GetEdgeFragment* alone = AddNode(sphere, true, 1, 0, 0);
    // With feature edges off, the pixels collected as the rim come from contours alone.
    alone->Parameter(GetEdgeFragment::eGetFeatureEdges)->AsBool(false);
    Frame();
    std::vector<std::pair<int, int>> rim;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (!Background(x, y))
                rim.emplace_back(x, y);
    ASSERT_GT(rim.size(), 80u) << "the rim is a ring around the sphere";

    AddNode(sphere, false, 1, 0, 0);
    auto visible = [&]
    {
        Frame();
        int shown = 0;
        for (const auto& [x, y] : rim)
        {
            const DeviceTests::Pixel p = PixelAt(x, y);
            // Red means the faces won the pixel and blue that nothing was drawn there; whatever
            // else remains is counted as contour. The lambda draws a new frame per call, so it
            // sees the bias set just before.
            shown += !DeviceTests::IsColour(p, 255, 0, 0, 8) && !DeviceTests::IsColour(p, 0, 0, 255, 8);
        }
        return shown;
    };
    // Pulled towards the eye, the contour wins the depth test against the
    // faces it lies on; at this small size the grazing faces at the rim need
    // more than the default bias to lose every pixel.
    const int biased = visible();
    alone->Parameter(GetEdgeFragment::eContourDepthBias)->AsFloat(0.0f);
    const int unbiased = visible();
    alone->Parameter(GetEdgeFragment::eContourDepthBias)->AsFloat(0.05f);
    const int pulled = visible();
    // Integer form of "at least one and a half times as many": 60 against 40 just passes, as 120
    // >= 120.
    EXPECT_GE(biased * 2, unbiased * 3) << biased << " with the default bias, " << unbiased << " without";
    EXPECT_GE(pulled, int(rim.size() * 9 / 10));
}
} // namespace
} // namespace Vyx::Graphics
