// The fragment library's sky and bloom in the script library's rendering
// graph, which loads them by name as its sky background and its bloom stage.

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/library/graphs/GraphBuildState.h"
#include "tests/illumination/GIPostFragmentsTestSupport.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace GIPostTests
{
namespace
{
const char* const kNames[] = {"VE_PhysicalSkyGraph", "VE_Bloom"};

class RenderingGraphTest : public GIPostFragmentsTest
{
protected:
    void SetUp() override
    {
        GIPostFragmentsTest::SetUp();
        // The library's files stand in the class factory, where the graph
        // builders look first.
        for (const char* name : kNames)
        {
            ScriptFragment* f = Load(name);
            Objects::ObjModel::Factory()->ReplaceObject(f->Name(), f->Clone());
        }
    }
    void TearDown() override
    {
        for (const char* name : kNames)
            Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(OS::Utf8ToUtf16(name).c_str()));
        GIPostFragmentsTest::TearDown();
    }
};
} // namespace

// A graph of the sky background, the scene and bloom builds without a
// missing port and draws the scene over the sky into the final target, the
// bright sky blooming over the edges of the scene.
TEST_F(RenderingGraphTest, SkyBackgroundAndBloomStagesRunInTheGraph)
{
    Utilities::GraphBuildState state;
    state.visualEffects.background(16);
    state.image.bloom(true);
    AutoPtr<Devices::AFragment> graph = Utilities::ScriptFragmentHelper::MakeRenderingGraph(&state);
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(mReports.Has("VE_PhysicalSkyGraph")) << mReports.Joined();
    EXPECT_FALSE(mReports.Has("VE_Bloom")) << mReports.Joined();

    Devices::ATarget* final = Target(64, 64, Objects::EFORMAT_R32G32B32A32_FLOAT);
    ScriptTests::TwoTriangles scene(Device());
    // Identity matrices: the triangles are in clip space.
    AutoPtr<Devices::ARenderCamera> camera = new Devices::ARenderCamera(
        new Objects::SharedMatrix(), new Objects::SharedMatrix());
    mInterpreter->SetupRender(graph.Get(), camera.Get(), scene.world.Get(), final);
    mInterpreter->BeginFrame();
    EXPECT_TRUE(mInterpreter->RenderFragment(graph.Get()))
        << ScriptTests::Utf8(mInterpreter->LastError().Message()) << "\n"
        << mReports.Joined();
    // The scene over the sky in the final target; the graph's output, the
    // bloom's, that image with the bright sky spread over the scene's edges.
    const Rgba red = Read(final, 8, 32), sky = Read(final, 32, 2);
    EXPECT_EQ(red.r, 1.0f) << "the red triangle";
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_GT(sky.r + sky.g + sky.b, 0.0f) << "the sky behind the scene";
    Devices::ATarget* bloomed = graph->Output(0) ? graph->Output(0)->AsTarget() : nullptr;
    ASSERT_NE(bloomed, nullptr);
    ASSERT_NE(bloomed, final);
    EXPECT_GT(Read(bloomed, 8, 20).g, 0.01f) << "the bright sky's bloom reaches into the red triangle";
    EXPECT_GT(Read(bloomed, 32, 2).g, sky.g) << "the sky gains its own bloom";
    mInterpreter->EndFrame();
    mInterpreter->ReleaseAll();
    // The graph's inputs hold the world: it goes before the scene.
    graph = nullptr;
}
} // namespace GIPostTests
