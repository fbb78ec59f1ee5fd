/*
 * Runs whole script fragments through ScriptInterpreter and checks what reaches the device. The
 * ScriptGLTest cases render on the OpenGL-core device and read pixels back, or look at a dumped
 * image's file name, while the last test uses a recording device and compares its log of calls.
 * Each test builds a draw context and an interpreter on it, fills a fragment with commands and
 * renders it. Names that start with \"::\" stay reachable through FindParam after the frame,
 * whereas a plain local target is given back when the frame ends.
 */
#include <filesystem>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
TEST_F(ScriptGLTest, APostProcessingScriptShowsTheSceneInFinal)
{
    Reports reports;
    TwoTriangles scene(Device());
    Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
    // The interpreter works through the draw context, which is held by an AutoPtr declared before
    // it and therefore outlives it.
    ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScriptFragment> f = new ScriptFragment();
    f->Name(U(u"Post"));
    f->FragmentType(ScriptFragment::kScriptFragmentType);
    AddPostScript(*f, BlitEffectPath());

    Devices::ATarget* final = Device().RenderTarget(0);
    ASSERT_TRUE(interpreter.RenderFrame(f.Get(), camera.Get(), scene.world.Get(), final))
        << Utf8(interpreter.LastError().Message()) << " at " << Utf8(interpreter.LastError().Location())
        << "\n"
        << reports.Joined();
    // The sink collects warnings as well as errors, so the script has to run without either.
    EXPECT_TRUE(reports.messages.empty()) << reports.Joined();

    // Across a width of 64 pixels, x 8 lies near -0.73 in clip space, inside the red triangle,
    // which spans -1 to -0.1 at mid height. x 56 lies near 0.77 inside the green one, and x 32
    // falls in the gap between them.
    EXPECT_TRUE(DeviceTests::IsColour(At(8, 32), 255, 0, 0))
        << "the red triangle, drawn at half size and blown up";
    EXPECT_TRUE(DeviceTests::IsColour(At(56, 32), 0, 255, 0));
    EXPECT_TRUE(DeviceTests::IsColour(At(32, 4), 0, 0, 255)) << "the half target's clear colour";

    // The half-size target was a local target: given back at frame end.
    EXPECT_EQ(f->Locals()[U(u"half")]->AsTarget(), nullptr);
    EXPECT_EQ(interpreter.LocalTargetCount(), 0);
    interpreter.ReleaseAll();
}

TEST_F(ScriptGLTest, AnEffectParameterFromAVariableReachesThePixels)
{
    TwoTriangles scene(Device());
    Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
    ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScriptFragment> f = new ScriptFragment();
    f->Name(U(u"Dim"));
    f->FragmentType(ScriptFragment::kScriptFragmentType);
    AddPostScript(*f, BlitEffectPath());
    // Counting the AddCommand calls of AddPostScript from 0, position 10 comes right after the
    // Declare of gain and before the SetEffectParameter commands. The new value must be set there:
    // after the variable exists, but before it is handed to the effect's Gain.
    f->InsertCommand(10, u"SetParameter", u"gain", u"0.5");
    ASSERT_TRUE(interpreter.RenderFrame(f.Get(), camera.Get(), scene.world.Get(), Device().RenderTarget(0)))
        << Utf8(interpreter.LastError().Message());
    const DeviceTests::Pixel red = At(8, 32);
    // Half of 255 is 127.5, and the margin of 2 takes up rounding on the device.
    EXPECT_NEAR(red.r, 128, 2) << "Gain 0.5 from the variable halves the texel";
    EXPECT_NEAR(red.g, 0, 2);
}

TEST_F(ScriptGLTest, ClearsCopiesAndClippingOnTheDevice)
{
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
    ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScriptFragment> f = new ScriptFragment();
    f->Name(U(u"Copies"));
    f->FragmentType(ScriptFragment::kScriptFragmentType);
    f->AddStdTargetParameters();
    f->AddCommand(u"AcquireTarget", u"::a", u"R8G8B8A8_UNORM", u"64,64");
    f->AddCommand(u"SetTarget", u"0", u"::a");
    f->AddCommand(u"SetDepthStencil", nullptr, u"false");
    f->AddCommand(u"Clear", u"1,0,0,1");
    // The box is left, top, right, bottom as shares of the target. On 64 x 64 it covers x 32 to 63
    // and y 0 to 31, so (40, 8) turns green while (40, 40) and (8, 40) keep the red of the full
    // clear.
    f->AddCommand(u"ClearRegion", u"0,1,0,1", nullptr, nullptr, u"0.5,0,1,0.5");
    f->AddCommand(u"SetTarget", u"0", u"@final");
    f->AddCommand(u"Clear", u"0,0,0,1");
    // With the offset -16 a destination x reads source x - 16: 24 reads 8 and 56 reads 40.
    // Destination 8 would read -8, outside the source, so it keeps the black clear.
    f->AddCommand(u"CopyTarget", u"::a", u"@final", u"-16,0", nullptr, u"64,64");
    Reports reports;
    // The script has no Render command, so neither a camera nor a world is passed.
    ASSERT_TRUE(interpreter.RenderFrame(f.Get(), nullptr, nullptr, Device().RenderTarget(0)))
        << Utf8(interpreter.LastError().Message()) << reports.Joined();
    // The target can still be read after the frame because \"::a\" is not a local of the fragment.
    Devices::ATarget* a = interpreter.FindParam(U(u"::a"))->AsTarget();
    EXPECT_TRUE(DeviceTests::IsColour(At(8, 40, a), 255, 0, 0));
    EXPECT_TRUE(DeviceTests::IsColour(At(40, 8, a), 0, 255, 0)) << "the region clear";
    EXPECT_TRUE(DeviceTests::IsColour(At(40, 40, a), 255, 0, 0));
    // The copy: source x from 0 lands at destination x 16.
    EXPECT_TRUE(DeviceTests::IsColour(At(8, 40), 0, 0, 0)) << "left of the copied box stays cleared";
    EXPECT_TRUE(DeviceTests::IsColour(At(24, 40), 255, 0, 0));
    EXPECT_TRUE(DeviceTests::IsColour(At(56, 8), 0, 255, 0)) << "source x 40 at destination x 56";

    // CopyDepthStencil copies its source into its destination.
    Objects::AutoPtr<ScriptFragment> g = new ScriptFragment();
    g->Name(U(u"DepthCopy"));
    g->FragmentType(ScriptFragment::kScriptFragmentType);
    g->AddCommand(u"AcquireTarget", u"::src", u"R8G8B8A8_UNORM", u"16,16");
    g->AddCommand(u"AcquireTarget", u"::dst", u"R8G8B8A8_UNORM", u"16,16");
    g->AddCommand(u"SetTarget", u"0", u"::src");
    g->AddCommand(u"Clear", u"1,0,0,1");
    g->AddCommand(u"SetTarget", u"0", u"::dst");
    g->AddCommand(u"Clear", u"0,1,0,1");
    // The destination comes first and the source second. The two targets start in different
    // colours, so swapped arguments would leave both green instead of both red.
    g->AddCommand(u"CopyDepthStencil", u"::dst", u"::src");
    ASSERT_TRUE(interpreter.RenderFrame(g.Get())) << Utf8(interpreter.LastError().Message());
    EXPECT_TRUE(DeviceTests::IsColour(At(4, 4, interpreter.FindParam(U(u"::dst"))->AsTarget()), 255, 0, 0));
    EXPECT_TRUE(DeviceTests::IsColour(At(4, 4, interpreter.FindParam(U(u"::src"))->AsTarget()), 255, 0, 0));

    // A clipping plane goes on the context and comes off again.
    interpreter.PushCurrentFragment(f.Get());
    // The plane is added by a direct call and not from a script, so f is pushed as the current
    // fragment first and popped afterwards; both pairs of calls have to balance.
    interpreter.AddClippingPlane(vec4<double>{1, 0, 0, 0});
    ASSERT_NE(dc->ClippingPlanes(), nullptr);
    interpreter.RestoreClippingPlane();
    // With the last plane gone the context holds null again, not an empty set.
    EXPECT_EQ(dc->ClippingPlanes(), nullptr);
    interpreter.PopCurrentFragment();
    interpreter.ReleaseAll();
}

TEST_F(ScriptGLTest, AClippingPlaneClipsTheWorld)
{
    TwoTriangles scene(Device());
    Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
    ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScriptFragment> f = new ScriptFragment();
    f->Name(U(u"Clipped"));
    f->FragmentType(ScriptFragment::kScriptFragmentType);
    f->AddStdTargetParameters();
    f->AddStdPipelineParameters();
    f->AddCommand(u"SetTarget", u"0", u"@final");
    f->AddCommand(u"Clear", u"0,0,1,1", u"1");
    // The plane (1, 0, 0, 0) keeps points where 1 * x + 0 is not negative. The camera is the
    // identity, so this is the right half of the picture, and the blue clear shows where the red
    // triangle would be.
    f->AddCommand(u"Declare", u"keepRight", u"double4", u"1,0,0,0");
    f->AddCommand(u"AddClippingPlane", u"keepRight");
    f->AddCommand(u"SetCamera", u"@camera");
    f->AddCommand(u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents");
    f->AddCommand(u"Render", u"@world");
    f->AddCommand(u"RestoreClippingPlane");
    ASSERT_TRUE(interpreter.RenderFrame(f.Get(), camera.Get(), scene.world.Get(), Device().RenderTarget(0)))
        << Utf8(interpreter.LastError().Message());
    EXPECT_TRUE(DeviceTests::IsColour(At(8, 32), 0, 0, 255)) << "the red triangle lies where x < 0: clipped";
    EXPECT_TRUE(DeviceTests::IsColour(At(56, 32), 0, 255, 0));
    // The plane sits on the context, not in the frame, so the script's own RestoreClippingPlane
    // has to take it off; otherwise it would go on clipping later draws.
    EXPECT_EQ(dc->ClippingPlanes(), nullptr);
    interpreter.ReleaseAll();
}

TEST_F(ScriptGLTest, TargetDumpsArePNGFilesNamedAfterTheFragment)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VYX_TEST_OUTPUT_DIR) / "script_dumps";
    // Dumps left by an earlier run would break the count of one file below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
    ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScriptFragment> f = new ScriptFragment();
    // The name holds a parent folder step and a separator, which would lead out of the folder if
    // it were used in a path unchanged.
    f->Name(U(u"../escape/frag"));
    f->FragmentType(ScriptFragment::kScriptFragmentType);
    f->AddCommand(u"AcquireTarget", u"::t", u"R8G8B8A8_UNORM", u"4,4");
    f->AddCommand(u"SetTarget", u"0", u"::t");
    f->AddCommand(u"Clear", u"1,0,0,1");
    // The assertion comes before the change of working folder, so a failure here returns with the
    // folder still in place.
    ASSERT_TRUE(interpreter.RenderFragment(f.Get()));
    const fs::path previous = fs::current_path();
    // DumpTargets is given no folder and writes into the working folder. That folder belongs to
    // the whole process, so the old one is put back right after the dump.
    fs::current_path(folder);
    interpreter.PushCurrentFragment(f.Get());
    interpreter.DumpTargets(U(u"@a/b"), false);
    interpreter.PopCurrentFragment();
    fs::current_path(previous);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("DumpTarget", 0), 0u);
    // The start of the name up to \"_T0_\" is not compared in full. After it, \"../escape/frag\"
    // becomes \"___escape_frag\", one underscore for each replaced character, and \"@a/b\" ends up
    // as \"_a_b\".
    EXPECT_EQ(names[0].substr(names[0].find("_T0_")), "_T0____escape_frag_a_b.png")
        << "path characters are replaced, so the file stays in the folder";
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape"));
    interpreter.ReleaseAll();
}

TEST(ScriptRecordingTest, ThePostProcessingScriptMakesItsDeviceCallsInOrder)
{
    Graphics::GFXToolkit::Initialize();
    {
        // The inner block makes the holders of the device, scene, camera, context and fragment
        // release their objects before Shutdown runs.
        Objects::AutoPtr<Devices::RecordingDevice> device =
            new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
        TwoTriangles scene(*device);
        Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
        Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device.Get());
        ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        Objects::AutoPtr<ScriptFragment> f = new ScriptFragment();
        f->Name(U(u"Post"));
        f->FragmentType(ScriptFragment::kScriptFragmentType);
        AddPostScript(*f, BlitEffectPath());
        // Calls logged while the scene was built are dropped, so that matching starts with the
        // frame.
        device->ClearLog();
        ASSERT_TRUE(
            interpreter.RenderFrame(f.Get(), camera.Get(), scene.world.Get(), device->RenderTarget(0)))
            << Utf8(interpreter.LastError().Message());
        // Each entry is the beginning of a log line, not the full line, and the order is that of
        // the script's commands.
        const std::vector<std::string> expected = {
            "BeginFrame",
            "BindTargets 1 32x32:", // the half target with its depth target
            "Clear 3 0 0 1 1 1 0",  // colour and depth
            "BeginDraw",            // the world through the renderer
            "DrawMesh 4 3 0",       // a triangle
            "DrawMesh 4 3 0",       // and the other
            "EndDraw 0",
            "SetBlendState off",           // the named state
            "SetDepthStencilState notest", // the state-setter block
            "BindTargets 1 64x64:",        // final, without depth
            "BeginDraw",
            "BeginEffect ",   // the effect file, named by its path
            "DrawMesh 4 4 6", // the quad
            "EndDraw 0",
            "SetDepthStencilState test", // the block restored
            "EndFrame",
        };
        const std::vector<std::string> log = device->Log();
        // One pass finds the entries as an ordered subsequence: a log line moves at forward by one
        // if it starts with the entry waited for, and is skipped otherwise. Extra calls in between
        // therefore do no harm, while the two equal DrawMesh entries need two log lines. If a call
        // is missing, at stops on it and the failure message names it.
        size_t at = 0;
        for (const std::string& line : log)
            if (at < expected.size() && line.rfind(expected[at], 0) == 0)
                ++at;
        std::string all;
        for (const std::string& l : log)
            all += l + "\n";
        EXPECT_EQ(at, expected.size())
            << "missing from \"" << (at < expected.size() ? expected[at] : "") << "\" on in\n"
            << all;
        EXPECT_EQ(interpreter.LocalTargetCount(), 0);
        interpreter.ReleaseAll();
    }
    Graphics::GFXToolkit::Shutdown();
}
} // namespace ScriptTests
