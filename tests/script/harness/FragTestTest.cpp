#include <fstream>
#include <memory>
#include <string>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "script/harness/FragTest.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
using DeviceTests::IsColour;

const wchar* const kTestNames[] = {u"PaperPass",     u"PaperGraph", u"Draw3D_1", u"Draw3D_2", u"compileTest",
                                   u"SimplestGraph", u"appendPF",   u"inOutPF",  u"procTest", u"inOutTest"};

Objects::ClassFactory& Factory()
{
    return *Objects::ObjModel::Factory();
}

Objects::IClone* Prototype(const wchar* name)
{
    const Objects::ClassFactoryEntry* e = Factory().Find(Objects::Intern(name));
    return e ? e->prototype : nullptr;
}

// The harness on the OpenGL device, its test objects taken out of the class
// factory around each test so that each run builds them afresh.
class FragTestTest : public ScriptGLTest
{
protected:
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        RemoveTestObjects();
        camera = IdentityCamera();
        scene = std::make_unique<TwoTriangles>(Device());
    }
    void TearDown() override
    {
        RemoveTestObjects();
        scene.reset();
        camera = nullptr;
        DeviceTests::GLDeviceTest::TearDown();
    }
    static void RemoveTestObjects()
    {
        for (const wchar* name : kTestNames)
            Factory().RemoveObject(Objects::Intern(name));
    }
    void RunAll() { RunFragTest(&Device(), nullptr, scene->world.Get(), camera.Get()); }

    // The output text of a copy of a procedural test graph, interpreted alone.
    std::string Interpreted(const wchar* name)
    {
        Objects::AutoPtr<Devices::FragmentGraph> graph =
            dynamic_cast<Devices::FragmentGraph*>(Factory().Create(Objects::Intern(name)));
        if (!graph)
            return "(no " + Utf8(name) + ")";
        EXPECT_TRUE(graph->Interpret(nullptr));
        Devices::AParameter* out = graph->EffectiveOutput(0);
        return out && out->AsString() ? Utf8(out->AsString()) : std::string("(no text)");
    }

    Objects::AutoPtr<Devices::ARenderCamera> camera;
    std::unique_ptr<TwoTriangles> scene;
};
} // namespace

// The run completes on the OpenGL device: the test objects are registered, the
// tests whose fragments the device layer lacks are skipped (SimplestGraph among
// them, with a warning), and the last test that ran, Draw3D_2, is what target
// 0 shows: the world over a white clear, back faces culled.
TEST_F(FragTestTest, RunsToTheEndOnTheOpenGLDevice)
{
    Reports reports;
    RunAll();
    // What the device layer lacks is not built.
    for (const wchar* name : kTestNames)
    {
        const bool lacking = std::u16string(name) == u"SimplestGraph" || std::u16string(name) == u"inOutTest";
        EXPECT_EQ(Prototype(name) != nullptr, !lacking) << Utf8(name);
    }
    for (const wchar* name : {u"DownSample", u"BeautyPass", u"BloomOverDOF", u"BeautyOnly"})
        EXPECT_NE(Prototype(name), nullptr) << Utf8(name);
    EXPECT_TRUE(reports.Has("\"SimplestGraph\" is not built")) << reports.Joined();
    EXPECT_TRUE(reports.Has("\"inOutTest\" is not built")) << reports.Joined();
    EXPECT_FALSE(reports.Has("could not")) << reports.Joined();

    Devices::ATarget* target = Device().RenderTarget(0);
    EXPECT_TRUE(IsColour(At(56, 32, target), 0, 255, 0)) << "the green triangle";
    EXPECT_TRUE(IsColour(At(8, 32, target), 255, 255, 255)) << "the red one faces away";
    EXPECT_TRUE(IsColour(At(32, 4, target), 255, 255, 255)) << "Draw3D_2's clear colour";

    Objects::AutoPtr<ScriptFragment> compile =
        dynamic_cast<ScriptFragment*>(Factory().Create(Objects::Intern(u"compileTest")));
    ASSERT_NE(compile.Get(), nullptr);
    EXPECT_EQ(Utf8(compile->Output(0)->Name()), "output");
    ASSERT_EQ(compile->InputCount(), 4);
    EXPECT_EQ(Utf8(compile->Input(3)->Name()), "shaderName");
}

// The procedural graph gives the text its wiring makes of "A" and "B".
TEST_F(FragTestTest, TheProceduralGraphJoinsItsTexts)
{
    RunAll();
    EXPECT_EQ(Interpreted(u"procTest"), "{ { { AB }B }{ { AB }{ AB } } }");
}

// A second run builds nothing new and runs the same series again.
TEST_F(FragTestTest, ASecondRunReusesTheTestObjects)
{
    RunAll();
    Objects::IClone* paper = Prototype(u"PaperPass");
    Objects::IClone* proc = Prototype(u"procTest");
    Device().BindTargets(0, nullptr, nullptr);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Device().Clear(Devices::eClearAll, blue, 1.0f, 0);
    Reports reports;
    RunAll();
    EXPECT_EQ(Prototype(u"PaperPass"), paper);
    EXPECT_EQ(Prototype(u"procTest"), proc);
    EXPECT_FALSE(reports.Has("SimplestGraph")) << "the builder did not run again";
    EXPECT_TRUE(IsColour(At(56, 32, Device().RenderTarget(0)), 0, 255, 0)) << "drawn again";
    EXPECT_TRUE(IsColour(At(32, 4, Device().RenderTarget(0)), 255, 255, 255));
}

// A compile test runs for a shader graph the host registered: compileTest
// draws the world with the effect of that name.
TEST_F(FragTestTest, ACompileTestRunsForARegisteredShaderGraph)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VYX_TEST_OUTPUT_DIR) / "fragtest";
    fs::create_directories(folder);
    std::ofstream(folder / "cook2LightTest.vyxfx")
        << "@common\nuniform mat4 WorldViewProjection;\n"
           "@technique Main\n@pass P0\n@vertex\n"
           "layout(location = 0) in vec3 POSITION;\n"
           "void main() { gl_Position = WorldViewProjection * "
           "vec4(POSITION, 1.0); }\n"
           "@fragment\nout vec4 c;\nvoid main() { c = vec4(1, 0, 1, 1); }\n";
    Devices::Sys::FileHandler()->AddSearchPath(OS::Utf8ToUtf16(folder.string()).c_str());
    Objects::AutoPtr<Devices::FragmentGraph> shader = new Devices::FragmentGraph();
    shader->Name(Objects::Intern(u"cook2LightTest"));
    ASSERT_TRUE(Factory().AddObject(shader->Name(), shader.Get()));
    RunAll();
    Factory().RemoveObject(shader->Name());
    Devices::ATarget* target = Device().RenderTarget(0);
    EXPECT_TRUE(IsColour(At(56, 32, target), 255, 0, 255)) << "the world drawn with the shader's effect";
    EXPECT_TRUE(IsColour(At(32, 4, target), 102, 102, 128)) << "compileTest's clear colour";
}

// Without a device the procedural graphs still run, and the rendering tests
// are refused with a message.
TEST_F(FragTestTest, WithoutADeviceOnlyTheProceduralGraphsRun)
{
    Reports reports;
    RunFragTest(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(reports.Has("RunFragTest needs a device")) << reports.Joined();
    EXPECT_NE(Prototype(u"procTest"), nullptr);
}
} // namespace ScriptTests
