#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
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
#include "script/interpreter/ScriptInterpreter.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
using DeviceTests::IsColour;

const wchar* const kTestNames[] = {u"PaperPass",       u"PaperGraph",       u"Draw3D_1",    u"Draw3D_2",
                                   u"compileTest",     u"SimplestGraph",    u"appendPF",    u"inOutPF",
                                   u"procTest",        u"inOutTest",        u"NormalPassFinal", u"EdgePostPassTest",
                                   u"PastelScene",     u"PastelPostPass",   u"Pastel1"};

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
    // PaperGraph, NormalPassFinal, EdgePostPassTest, Pastel1,
    // BeautyToMainPass, Draw3D_1, Draw3D_2 and five compile tests.
    EXPECT_EQ(target->PresentCount() - presented, 12);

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

namespace
{
// Two front-facing triangles whose vertices carry one normal each: the left
// one faces the viewer, the right one is turned towards +x (identity
// camera: the viewer looks along +z).
struct Facets
{
    std::vector<Graphics::ARenderNode*> nodes;
    Objects::AutoPtr<Graphics::ListWorld> world;

    explicit Facets(Devices::AVirtualDevice& device)
    {
        Add(device, {-1, -1, 0.5f, -0.1f, 0, 0.5f, -1, 1, 0.5f}, {0, 0, -1});
        Add(device, {1, -1, 0.5f, 1, 1, 0.5f, 0.1f, 0, 0.5f}, {0.6f, 0, -0.8f});
        world = new Graphics::ListWorld(nodes.data(), 0, int(nodes.size()));
    }
    ~Facets()
    {
        Graphics::ListWorld* list = world.Get();
        world = nullptr;
        delete list;
        for (Graphics::ARenderNode* n : nodes)
            n->ReleaseRef();
    }
    void Add(Devices::AVirtualDevice& device, const std::vector<float>& xyz, std::array<float, 3> n)
    {
        Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
        for (size_t i = 0; i < xyz.size(); i += 3)
            vb.SetNormal(vb.AddPosition(xyz[i], xyz[i + 1], xyz[i + 2]), n[0], n[1], n[2]);
        auto* node = new Graphics::GeometryNode();
        node->AddRef();
        node->RenderItem(new Devices::RenderItem(
            DeviceTests::Solid(device, 1.0f, 0.5f, 0.0f),
            new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), nullptr)));
        nodes.push_back(node);
    }
};

// Target 0 as colours, channels in r, g, b order, row by row.
struct Picture
{
    int width = 0, height = 0;
    std::vector<std::array<int, 3>> rgb;
    const std::array<int, 3>& At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

Picture Read(Devices::VirtualDeviceGLCore& device)
{
    Devices::ATarget* t = device.RenderTarget(0);
    Picture p;
    p.width = t->Width();
    p.height = t->Height();
    std::vector<uint8_t> bytes(size_t(p.width) * p.height * 4);
    EXPECT_TRUE(device.ReadPixels(t, 0, 0, p.width, p.height, bytes.data(), size_t(p.width) * 4));
    const bool bgra = t->Format() != Objects::EFORMAT_R8G8B8A8_UNORM;
    for (size_t i = 0; i < bytes.size(); i += 4)
        p.rgb.push_back(bgra ? std::array<int, 3>{bytes[i + 2], bytes[i + 1], bytes[i]}
                             : std::array<int, 3>{bytes[i], bytes[i + 1], bytes[i + 2]});
    return p;
}

// The largest difference of two pictures' channels, and where.
std::string Compare(const Picture& got, const Picture& want, int tolerance, int& failures)
{
    failures = 0;
    std::string first;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(got.At(x, y)[c] - want.At(x, y)[c]) > tolerance && failures++ == 0)
                    first = "at " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                            std::to_string(c) + ": " + std::to_string(got.At(x, y)[c]) + " for " +
                            std::to_string(want.At(x, y)[c]);
    return first;
}

int Byte(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// The harness's post-process objects run alone, as the harness runs them.
class FragTestPassesTest : public FragTestTest
{
protected:
    void SetUp() override
    {
        FragTestTest::SetUp();
        facets = std::make_unique<Facets>(Device());
        CreateFragTestFragments();
        context = new Devices::ADrawContext(&Device());
        interpreter = std::make_unique<ScriptInterpreter>(context.Get(), static_cast<Objects::EFormat>(1));
    }
    void TearDown() override
    {
        interpreter.reset();
        context = nullptr;
        facets.reset();
        FragTestTest::TearDown();
    }
    // A script set up on target 0 and rendered as a frame.
    void Frame(const wchar* name, bool sceneInputs)
    {
        Objects::AutoPtr<Devices::AFragment> f =
            dynamic_cast<Devices::AFragment*>(Factory().Create(Objects::Intern(name)));
        ASSERT_NE(f.Get(), nullptr) << Utf8(name);
        interpreter->SetupRender(f.Get(), sceneInputs ? camera.Get() : nullptr,
                                 sceneInputs ? facets->world.Get() : nullptr, Device().RenderTarget(0));
        EXPECT_TRUE(interpreter->RenderFrame(f.Get())) << Utf8(interpreter->LastError().Message());
    }

    std::unique_ptr<Facets> facets;
    Objects::AutoPtr<Devices::ADrawContext> context;
    std::unique_ptr<ScriptInterpreter> interpreter;
};
} // namespace

// "NormalPassFinal" draws each facet's unit normal n as n * 0.5 + 0.5 over
// black, whatever colour the items' own effects give.
TEST_F(FragTestPassesTest, TheNormalPassDrawsTheNormalsAsColours)
{
    Reports reports;
    Frame(u"NormalPassFinal", true);
    const Picture p = Read(Device());
    const auto expect = [](double x, double y, double z)
    { return std::array<int, 3>{Byte(x * 0.5 + 0.5), Byte(y * 0.5 + 0.5), Byte(z * 0.5 + 0.5)}; };
    struct Case
    {
        int x, y;
        std::array<int, 3> colour;
    };
    for (const Case& c : {Case{8, 32, expect(0, 0, -1)}, Case{56, 32, expect(0.6, 0, -0.8)},
                          Case{32, 4, {0, 0, 0}}})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p.At(c.x, c.y)[k], c.colour[k], 1) << c.x << "," << c.y << " channel " << k;
    EXPECT_FALSE(reports.Has("rror")) << reports.Joined();
}

// "EdgePostPassTest", set up with neither camera nor world, replaces what
// target 0 shows (here the normal pass's picture) by its edges: 1 - the
// length of the Sobel gradients of the three channels, each divided by 4,
// at most 1, the border repeated.
TEST_F(FragTestPassesTest, TheEdgePassDrawsTheEdgesOfWhatTheTargetShows)
{
    Reports reports;
    Frame(u"NormalPassFinal", true);
    const Picture before = Read(Device());
    Frame(u"EdgePostPassTest", false);
    const Picture after = Read(Device());

    Picture want = before;
    const auto texel = [&](int x, int y, int c)
    { return before.At(std::clamp(x, 0, before.width - 1), std::clamp(y, 0, before.height - 1))[c] / 255.0; };
    int dark = 0, white = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
        {
            double sum = 0;
            for (int c = 0; c < 3; ++c)
            {
                const double gx = (texel(x + 1, y - 1, c) + 2 * texel(x + 1, y, c) + texel(x + 1, y + 1, c) -
                                   texel(x - 1, y - 1, c) - 2 * texel(x - 1, y, c) - texel(x - 1, y + 1, c)) /
                                  4;
                const double gy = (texel(x - 1, y + 1, c) + 2 * texel(x, y + 1, c) + texel(x + 1, y + 1, c) -
                                   texel(x - 1, y - 1, c) - 2 * texel(x, y - 1, c) - texel(x + 1, y - 1, c)) /
                                  4;
                sum += gx * gx + gy * gy;
            }
            const int v = Byte(1.0 - std::min(std::sqrt(sum), 1.0));
            want.rgb[size_t(y) * want.width + x] = {v, v, v};
            dark += v < 128;
            white += v == 255;
        }
    ASSERT_GT(dark, 20) << "the triangles' outlines are edges";
    ASSERT_GT(white, 1000) << "inside and outside them nothing changes";
    int failures = 0;
    const std::string first = Compare(after, want, 1, failures);
    EXPECT_EQ(failures, 0) << first;
    EXPECT_FALSE(reports.Has("rror")) << reports.Joined();
}

// "Pastel1" draws the world as "PastelScene" does, then moves each colour a
// quarter of the way to its grey (0.299 r + 0.587 g + 0.114 b) and half way
// from there to white.
TEST_F(FragTestPassesTest, ThePastelGraphSoftensTheColoursOfTheScene)
{
    Reports reports;
    Frame(u"PastelScene", true);
    const Picture scene = Read(Device());
    Device().BindTargets(0, nullptr, nullptr);

    Objects::AutoPtr<Devices::FragmentGraph> graph =
        dynamic_cast<Devices::FragmentGraph*>(Factory().Create(Objects::Intern(u"Pastel1")));
    ASSERT_NE(graph.Get(), nullptr);
    for (const wchar* input : {u"final", u"world", u"camera"})
        ASSERT_NE(graph->Input(Objects::Intern(input)), nullptr) << Utf8(input);
    graph->Input(Objects::Intern(u"final"))->AsTarget(Device().RenderTarget(0));
    graph->Input(Objects::Intern(u"world"))->AsWorld(facets->world.Get());
    graph->Input(Objects::Intern(u"camera"))->AsCamera(camera.Get());
    Device().BeginFrame();
    Device().BeginDraw();
    EXPECT_TRUE(graph->Interpret(interpreter.get()));
    Device().EndDraw(false);
    Device().EndFrame();
    const Picture pastel = Read(Device());

    Picture want = scene;
    for (std::array<int, 3>& c : want.rgb)
    {
        const double r = c[0] / 255.0, g = c[1] / 255.0, b = c[2] / 255.0;
        const double grey = 0.299 * r + 0.587 * g + 0.114 * b;
        c = {Byte(0.5 + 0.5 * (r + (grey - r) * 0.25)), Byte(0.5 + 0.5 * (g + (grey - g) * 0.25)),
             Byte(0.5 + 0.5 * (b + (grey - b) * 0.25))};
    }
    EXPECT_NE(scene.At(8, 32), scene.At(32, 4)) << "the scene shows the world over the sky";
    int failures = 0;
    const std::string first = Compare(pastel, want, 1, failures);
    EXPECT_EQ(failures, 0) << first;
    EXPECT_FALSE(reports.Has("rror")) << reports.Joined();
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
