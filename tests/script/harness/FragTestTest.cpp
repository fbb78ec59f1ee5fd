#include <memory>
#include <string>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/compiler/BaseShaderFragments.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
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
        Factory().RemoveObject(Objects::Intern(u"cookDistantLight"));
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

// The run completes on the OpenGL device: the test objects are registered,
// target 0 is presented after each test that ran, and the last one,
// compileTest with "cook2LightTest", is what target 0 shows: the world lit
// by the compiled Cook-Torrance graph over compileTest's clear colour, back
// faces culled.
TEST_F(FragTestTest, RunsToTheEndOnTheOpenGLDevice)
{
    Reports reports;
    Devices::ATarget* target = Device().RenderTarget(0);
    const int presented = target->PresentCount();
    RunAll();
    for (const wchar* name : kTestNames)
        EXPECT_NE(Prototype(name), nullptr) << Utf8(name);
    for (const wchar* name : {u"DownSample", u"BeautyPass", u"BloomOverDOF", u"BeautyOnly", u"irradiance",
                              u"shaderGeom", u"cookDistantLight"})
        EXPECT_NE(Prototype(name), nullptr) << Utf8(name);
    EXPECT_FALSE(reports.Has("could not")) << reports.Joined();
    EXPECT_FALSE(reports.Has("cannot be compiled")) << reports.Joined();
    // PaperGraph, BeautyToMainPass, Draw3D_1, Draw3D_2 and five compile
    // tests (the device fragments NormalPassFinal, EdgePostPassTest and
    // Pastel1 are not registered: skipped).
    EXPECT_EQ(target->PresentCount() - presented, 9);

    target = Device().RenderTarget(0);
    // Its face normal points away from both lights: the graph's ambient
    // light alone, not the item's own green.
    EXPECT_TRUE(IsColour(At(56, 32, target), 51, 51, 51)) << "the green triangle, shaded by the graph";
    EXPECT_TRUE(IsColour(At(8, 32, target), 102, 102, 128)) << "the red one faces away";
    EXPECT_TRUE(IsColour(At(32, 4, target), 102, 102, 128)) << "compileTest's clear colour";
    // The compiled shader graphs are the device's effects of their names.
    for (const wchar* name : {u"testShader", u"blinnDistantLight", u"cookDistantLight", u"cook2LightTest"})
        EXPECT_NE(Device().Caches().Effects().Find(Objects::Intern(name)), nullptr) << Utf8(name);

    Objects::AutoPtr<ScriptFragment> compile =
        dynamic_cast<ScriptFragment*>(Factory().Create(Objects::Intern(u"compileTest")));
    ASSERT_NE(compile.Get(), nullptr);
    EXPECT_EQ(Utf8(compile->Output(0)->Name()), "output");
    ASSERT_EQ(compile->InputCount(), 4);
    EXPECT_EQ(Utf8(compile->Input(3)->Name()), "shaderName");
    Objects::AutoPtr<Devices::FragmentGraph> simplest =
        dynamic_cast<Devices::FragmentGraph*>(Factory().Create(Objects::Intern(u"SimplestGraph")));
    ASSERT_NE(simplest.Get(), nullptr);
    EXPECT_EQ(simplest->FragmentCount(), 2);
}

// The procedural graph gives the text its wiring makes of "A" and "B".
TEST_F(FragTestTest, TheProceduralGraphJoinsItsTexts)
{
    RunAll();
    EXPECT_EQ(Interpreted(u"procTest"), "{ { { AB }B }{ { AB }{ AB } } }");
    // inOutTest reads through the alias outputs of inOutPF.
    EXPECT_EQ(Interpreted(u"inOutTest"), "In + { AB } + { A{ AB } }");
}

// A second run builds nothing new and runs the same series again.
TEST_F(FragTestTest, ASecondRunReusesTheTestObjects)
{
    RunAll();
    Objects::IClone* paper = Prototype(u"PaperPass");
    Objects::IClone* proc = Prototype(u"procTest");
    Objects::IClone* cook = Prototype(u"cookDistantLight");
    Device().BindTargets(0, nullptr, nullptr);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Device().Clear(Devices::eClearAll, blue, 1.0f, 0);
    Reports reports;
    RunAll();
    EXPECT_EQ(Prototype(u"PaperPass"), paper);
    EXPECT_EQ(Prototype(u"procTest"), proc);
    EXPECT_EQ(Prototype(u"cookDistantLight"), cook) << "not built again";
    EXPECT_TRUE(IsColour(At(56, 32, Device().RenderTarget(0)), 51, 51, 51)) << "drawn again";
    EXPECT_TRUE(IsColour(At(32, 4, Device().RenderTarget(0)), 102, 102, 128));
}

// A "cookDistantLight" the host registered is compiled as it is, not built
// again over "distantLight" and "cook".
TEST_F(FragTestTest, AHostsCookDistantLightIsCompiledAsItIs)
{
    Devices::CreateBaseShaderFragments();
    Objects::AutoPtr<Devices::AFragment> irradiance =
        dynamic_cast<Devices::AFragment*>(Factory().Create(Objects::Intern(u"irradiance")));
    Objects::AutoPtr<Devices::AFragment> geometry =
        dynamic_cast<Devices::AFragment*>(Factory().Create(Objects::Intern(u"shaderGeom")));
    ASSERT_TRUE(Devices::FragmentGraph::Connect(static_cast<Devices::OutParameter*>(irradiance->Output(0)),
                                                static_cast<Devices::InParameter*>(geometry->Input(0))));
    Objects::AutoPtr<Devices::FragmentGraph> own = new Devices::FragmentGraph();
    ASSERT_TRUE(own->AddGraph(static_cast<Devices::OutParameter*>(geometry->Output(0)), false));
    own->Name(Objects::Intern(u"cookDistantLight"));
    ASSERT_TRUE(Factory().AddObject(own->Name(), own.Get()));
    Device().Caches().Effects().Remove(own->Name());
    RunAll();
    EXPECT_EQ(Prototype(u"cookDistantLight"), static_cast<Objects::IClone*>(own.Get()));
    Devices::ARenderEffect* effect = Device().Caches().Effects().Find(own->Name());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->Parameters().Contains(Objects::Intern(u"AmbientColor")));
    EXPECT_FALSE(effect->Parameters().Contains(Objects::Intern(u"Roughness"))) << "not a cook graph";
    Device().Caches().Effects().Remove(own->Name());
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
