#include "core/worlds/ListWorld.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "primitives/curves/CircleNode.h"
#include "primitives/curves/PolylineNode.h"
#include "primitives/curves/XLineNode.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace CurveTests
{
namespace
{
// Curve nodes drawn through a pipeline on the OpenGL-core device, seen by an
// orthographic camera 20 units wide over the 64 x 64 target (the origin at
// the target's centre, y up).
class CurveNodeGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void TearDown() override { APipeline::Terminate(); }

    void DrawNodes(std::vector<ARenderNode*> nodes)
    {
        ADrawContext* dc = Objects::MakeShared<ADrawContext>(&Device()).Detach();
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection = new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(20.0f, 20.0f, 1.0f, 50.0f, true));
        Objects::AutoPtr<Devices::ARenderCamera> camera =
            Objects::MakeShared<Devices::ARenderCamera>(view, projection);
        camera->Activate(*dc);
        APipeline pipeline;
        auto* agents = new ListOfAgents();
        agents->Add(new RealizeBoxAgent());
        agents->Add(new SwapAgent());
        agents->Add(new DrawAgent());
        pipeline.Agents(agents);
        ListWorld world(nodes.data(), 0, int(nodes.size()));
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            &world);
        dc->ReleaseRef();
    }
    // The target pixel of a world point (x, y) in the view's plane.
    DeviceTests::Pixel AtWorld(float x, float y) { return At(int(32.0f + x * 3.2f), int(32.0f - y * 3.2f)); }
    // Whether any pixel within a few of the point is not the clear colour.
    bool Covered(float x, float y)
    {
        const int px = int(32.0f + x * 3.2f), py = int(32.0f - y * 3.2f);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                DeviceTests::Pixel p = At(px + dx, py + dy);
                if (!DeviceTests::IsColour(p, 0, 0, 255, 8))
                    return true;
            }
        return false;
    }
};
} // namespace

TEST_F(CurveNodeGLTest, CurvesCoverThePixelsTheyProjectTo)
{
    DeviceTests::ReportCapture reports;
    Objects::AutoPtr<CircleNode<float>> circle(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 6, {0, 0, 1})));
    circle->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    auto* square =
        new Objects::Polyline<double>(Points<double>({{-8, 6, 0}, {-4, 6, 0}, {-4, 9, 0}, {-8, 9, 0}}), true);
    square->Fillable(true);
    Objects::AutoPtr<PolylineNode<double>> filled(new PolylineNode<double>(square));
    filled->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    Objects::AutoPtr<XLineNode<float>> line(
        new XLineNode<float>(new Objects::XLine<float>({0, -8, 0}, {1, 0, 0})));
    line->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    DrawNodes({circle.Get(), filled.Get(), line.Get()});

    EXPECT_TRUE(Covered(6, 0)) << "on the circle";
    EXPECT_TRUE(Covered(0, 6));
    EXPECT_TRUE(Covered(-6, 0));
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(0, 0), 0, 0, 255)) << "inside the circle nothing is drawn";
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(3, 2), 0, 0, 255));
    EXPECT_FALSE(DeviceTests::IsColour(AtWorld(-6, 7.5f), 0, 0, 255, 8)) << "inside the filled square";
    EXPECT_TRUE(Covered(-9.5f, -8)) << "the line reaches the view's left edge";
    EXPECT_TRUE(Covered(9.5f, -8)) << "and its right edge";
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(5, -4), 0, 0, 255)) << "away from every curve";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace CurveTests
