#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
using DeviceTests::IsColour;
using DeviceTests::MakeMesh;
using DeviceTests::Solid;

// Geometry nodes drawn through a pipeline on the OpenGL-core device, in a
// pass on the calling thread and in a pass walked by the traversal thread.
class GLPipelineTest : public DeviceTests::GLDeviceTest
{
protected:
    void TearDown() override { APipeline::Terminate(); }

    void DrawTwoTriangles(bool multiThreaded)
    {
        DeviceTests::ReportCapture reports;
        NodeSet set;
        set.Add(MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, -0.1f, 0, 0.5f}),
                Solid(Device(), 1, 0, 0));
        set.Add(MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {1, -1, 0.5f, 1, 1, 0.5f, 0.1f, 0, 0.5f}),
                Solid(Device(), 0, 1, 0));
        ListWorld world = set.World();
        ADrawContext* dc = NewContext(&Device());
        DrawRig rig;
        rig.pipeline.MultiThreaded(multiThreaded);
        rig.Run(*dc, &world);
        EXPECT_EQ(rig.draw->DrawMode(), multiThreaded ? 5 : 0);
        dc->ReleaseRef();
        EXPECT_TRUE(IsColour(At(8, 32), 255, 0, 0));
        EXPECT_TRUE(IsColour(At(56, 32), 0, 255, 0));
        EXPECT_TRUE(IsColour(At(32, 4), 0, 0, 255)) << "between the triangles the clear colour stays";
        EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
    }
};

TEST_F(GLPipelineTest, ItemsDrawWithTheWorldMatrixTheirStateGivesThem)
{
    // The pass starts from a state that moves everything right by one unit:
    // the red triangle, left of the middle in its own coordinates, lands
    // right of it.
    DeviceTests::ReportCapture reports;
    NodeSet set;
    set.Add(MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, -0.1f, 0, 0.5f}),
            Solid(Device(), 1, 0, 0));
    ListWorld world = set.World();
    ADrawContext* dc = NewContext(&Device());
    DrawRig rig;
    TraversalState* root =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    root->WorldMatrix(NewSharedMatrix(Objects::ADevMatrix::Translation({1.0f, 0.0f, 0.0f})));
    rig.pipeline.Run(*dc, root, &world);
    dc->ReleaseRef();
    EXPECT_TRUE(IsColour(At(40, 32), 255, 0, 0)) << "the triangle moved right";
    EXPECT_TRUE(IsColour(At(8, 32), 0, 0, 255)) << "and left its own place";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(GLPipelineTest, SerialPassDrawsTheWorldsGeometry)
{
    DrawTwoTriangles(false);
}

TEST_F(GLPipelineTest, TraversalThreadPassDrawsTheWorldsGeometryOnTheContextThread)
{
    DrawTwoTriangles(true);
}
} // namespace PipelineTests
