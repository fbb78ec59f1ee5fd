// The default rendering graph run by the interpreter on the OpenGL device.

#include <memory>

#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/library/graphs/GraphBuildState.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
using DeviceTests::IsColour;

class RenderingGraphGLTest : public ScriptGLTest
{
};

// The default graph clears the final target to white and draws the world
// over it through the camera, both triangles, whichever way they face (the
// items' own states decide).
TEST_F(RenderingGraphGLTest, TheDefaultGraphDrawsTheSceneOverWhite)
{
    Utilities::GraphBuildState state;
    Objects::AutoPtr<Devices::AFragment> graph = Utilities::ScriptFragmentHelper::MakeRenderingGraph(&state);
    ASSERT_NE(graph, nullptr);

    Devices::ATarget* final = Device().Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(final, nullptr);
    {
        Objects::AutoPtr<Devices::ADrawContext> context = new Devices::ADrawContext(&Device());
        auto interpreter = std::make_unique<ScriptInterpreter>(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        TwoTriangles scene(Device());
        Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
        Reports reports;
        interpreter->SetupRender(graph.Get(), camera.Get(), scene.world.Get(), final);
        EXPECT_TRUE(interpreter->RenderFrame(graph.Get()))
            << Utf8(interpreter->LastError().Message()) << "\n"
            << reports.Joined();
        EXPECT_TRUE(IsColour(At(56, 32, final), 0, 255, 0)) << "the green triangle";
        EXPECT_TRUE(IsColour(At(8, 32, final), 255, 0, 0)) << "the red triangle";
        EXPECT_TRUE(IsColour(At(32, 2, final), 255, 255, 255)) << "the white background";
        interpreter->ReleaseAll();
        // The graph's inputs hold the world: it goes before the scene.
        graph = nullptr;
    }
    final->Release();
}
} // namespace
} // namespace ScriptTests
