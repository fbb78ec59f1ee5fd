/*
 * Checks that CreateStdScriptFragments fills the class factory with the standard scripts and
 * graphs, that these have the expected structure, and that one of them draws correctly on a GL
 * device. The factory is reached through a static call, so entries made by one test are still
 * there for the next unless they are removed. Prototype returns the registered entry itself, for
 * comparing identity, while CreateAs asks the factory to create an object that a test can inspect
 * or run. The GL test takes such an object through setup, frame start, rendering, pixel reads and
 * frame end, in that order.
 */
#include <string>
#include <vector>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "script/standard/StdScriptFragments.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
// The last two names are graphs and must be created as FragmentGraph; the others are
// ScriptFragments. RemoveAll relies on this list, so a standard name left out of it would survive
// from one test to the next.
const wchar* const kStandardNames[] = {
    u"DownSample",       u"BloomBright",     u"TwoPassFilter", u"ZPass",
    u"BeautyToMainPass", u"GoochToMainPass", u"BeautyPass",    u"ApplyDOF",
    u"CompositeOver",    u"DebugComposite",  u"BloomOverDOF",  u"BeautyOnly",
};

Objects::ClassFactory& Factory()
{
    return *Objects::ObjModel::Factory();
}

// Gives the registered object, not a new one, so two calls can be compared by address to see
// whether an entry was replaced. The result is null when the name is not registered.
Objects::IClone* Prototype(const wchar* name)
{
    const Objects::ClassFactoryEntry* e = Factory().Find(Objects::Intern(name));
    return e ? e->prototype : nullptr;
}

// The result is null both when the factory creates nothing and when the object is of another type,
// so asking for a graph as a ScriptFragment fails the caller's null check.
template <class T> Objects::AutoPtr<T> CreateAs(const wchar* name)
{
    return dynamic_cast<T*>(Factory().Create(Objects::Intern(name)));
}

// The standard names are taken out of the class factory around each test, so
// that each builds them afresh.
class StdScriptFragmentsTest : public ScriptTest
{
protected:
    // Clearing first matters because other suites call CreateStdScriptFragments without removing
    // the names. With DownSample still registered, a later call would build nothing and the tests
    // would inspect old entries.
    void SetUp() override
    {
        ScriptTest::SetUp();
        RemoveAll();
    }
    // Removal also takes out an entry that a test added itself, such as the host's DownSample,
    // which would otherwise stop later suites from getting the standard set.
    void TearDown() override
    {
        RemoveAll();
        ScriptTest::TearDown();
    }
    static void RemoveAll()
    {
        // Names that are not registered are passed too, for example the eleven that the host test
        // expects to be missing.
        for (const wchar* name : kStandardNames)
            Factory().RemoveObject(Objects::Intern(name));
    }
};

// Connections belong to the InParameter interface, so the parameter is asked for that interface
// before the cast. A missing input gives null.
Devices::InParameter* InputOf(Devices::AFragment* f, const wchar* name)
{
    Devices::AParameter* p = f->Input(Objects::Intern(name));
    return p ? static_cast<Devices::InParameter*>(p->GetInterface(Devices::InParameter::InterfaceID()))
             : nullptr;
}
} // namespace

TEST_F(StdScriptFragmentsTest, RegistersTheTwelvePrototypesOnceWithTheirCommands)
{
    CreateStdScriptFragments();
    for (const wchar* name : kStandardNames)
        ASSERT_NE(Prototype(name), nullptr) << Utf8(name);

    Objects::AutoPtr<ScriptFragment> debug = CreateAs<ScriptFragment>(u"DebugComposite");
    ASSERT_NE(debug.Get(), nullptr);
    const char* inputs[] = {"main", "buf0", "buf1", "buf2", "buf3", "buf4", "final"};
    // The order is checked as well as the names, since inputs can be reached by index. The count
    // comes first so that the loop stays within range.
    ASSERT_EQ(debug->InputCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Utf8(debug->Input(i)->Name()), inputs[i]);
    ASSERT_EQ(debug->CommandCount(), 35);
    EXPECT_EQ(Utf8(debug->Command(0).Name()), "SetViewport");
    EXPECT_EQ(Utf8(debug->Command(34).Name()), "RestoreOverrideEffect");
    EXPECT_EQ(debug->FragmentType(), ScriptFragment::kScriptFragmentType);

    // Fragment types, command counts and the argument counts that matter.
    struct Shape
    {
        const wchar* name;
        int type;
        int commands;
        int command; // a command to look at
        const char* commandName;
        int argCount;
    };
    // Command positions count from zero. Clear appears with three arguments in DownSample and one
    // in BloomBright, so an argument count belongs to a command in its script and not to the
    // command's name. DebugComposite is covered above, and the graphs have no commands to count.
    const Shape shapes[] = {
        {u"DownSample", ScriptFragment::kProceduralFragmentType, 10, 5, "Clear", 3},
        {u"BloomBright", ScriptFragment::kScriptFragmentType, 21, 5, "Clear", 1},
        {u"BloomBright", ScriptFragment::kScriptFragmentType, 21, 11, "SetEffectParameter", 2},
        {u"DownSample", ScriptFragment::kProceduralFragmentType, 10, 7, "SetTexture", 4},
        {u"TwoPassFilter", ScriptFragment::kProceduralFragmentType, 17, 5, "Call", 4},
        {u"ZPass", ScriptFragment::kScriptFragmentType, 11, 0, "Nop", 0},
        {u"BeautyToMainPass", ScriptFragment::kScriptFragmentType, 11, 5, "RestoreOverrideEffect", 0},
        {u"GoochToMainPass", ScriptFragment::kScriptFragmentType, 12, 5, "SetEffect", 1},
        {u"BeautyPass", ScriptFragment::kScriptFragmentType, 11, 2, "AcquireTarget", 4},
        {u"ApplyDOF", ScriptFragment::kScriptFragmentType, 13, 8, "SetTexture", 4},
        {u"CompositeOver", ScriptFragment::kScriptFragmentType, 11, 4, "AcquireTarget", 4},
    };
    for (const Shape& s : shapes)
    {
        Objects::AutoPtr<ScriptFragment> f = CreateAs<ScriptFragment>(s.name);
        ASSERT_NE(f.Get(), nullptr) << Utf8(s.name);
        EXPECT_EQ(f->FragmentType(), s.type) << Utf8(s.name);
        // This stops the test before a script that is too short is indexed at s.command.
        ASSERT_EQ(f->CommandCount(), s.commands) << Utf8(s.name);
        EXPECT_EQ(Utf8(f->Command(s.command).Name()), s.commandName) << Utf8(s.name);
        EXPECT_EQ(f->Command(s.command).ArgCount(), s.argCount) << Utf8(s.name) << " " << s.command;
        ASSERT_EQ(f->OutputCount(), 1);
        EXPECT_EQ(Utf8(f->Output(0)->Name()), "output");
        EXPECT_EQ(f->Output(0)->Type(), Devices::AParameter::eTarget);
    }

    // An unbinding SetTexture carries empty texts, not missing ones.
    Objects::AutoPtr<ScriptFragment> down = CreateAs<ScriptFragment>(u"DownSample");
    // The reference points into the fragment, so down has to outlive it.
    const SScriptCommand& unbind = down->Command(7);
    ASSERT_NE(unbind.Arg2().Text, nullptr);
    EXPECT_EQ(Utf8(unbind.Arg2().Text), "");
    EXPECT_EQ(Utf8(unbind.Arg3().Text), "");
    Objects::AutoPtr<ScriptFragment> gooch = CreateAs<ScriptFragment>(u"GoochToMainPass");
    // Each doubled backslash is one character in the text, so the path climbs three directories
    // before going down to the effect.
    EXPECT_EQ(Utf8(gooch->Command(5).Arg0().Text), "..\\..\\..\\shaders\\direct3d9\\gooch.fx");

    Objects::AutoPtr<ScriptFragment> filter = CreateAs<ScriptFragment>(u"TwoPassFilter");
    Devices::AParameter* width = filter->Input(Objects::Intern(u"width"));
    EXPECT_FLOAT_EQ(width->AsFloat(), 8.0f);
    // Comparing with the whole mask requires both bits, 0x10000000 and 0x40; testing for non-zero
    // would accept either alone. Other flags are ignored.
    EXPECT_EQ(width->Flags() & 0x10000040u, 0x10000040u);
    EXPECT_EQ(Utf8(filter->Input(Objects::Intern(u"filter"))->AsString()), "gaussianFilter");
    Objects::AutoPtr<ScriptFragment> dof = CreateAs<ScriptFragment>(u"ApplyDOF");
    // The two focus inputs exist but carry no value, unlike the filter and width above, which have
    // defaults.
    EXPECT_FALSE(dof->Input(Objects::Intern(u"centerOfFocus"))->IsSet());
    EXPECT_FALSE(dof->Input(Objects::Intern(u"depthOfFocus"))->IsSet());

    // A second call builds nothing new.
    Objects::IClone* before = Prototype(u"BeautyPass");
    CreateStdScriptFragments();
    EXPECT_EQ(Prototype(u"BeautyPass"), before);
}

TEST_F(StdScriptFragmentsTest, TheGraphsWireCopiesOfTheScripts)
{
    CreateStdScriptFragments();
    Objects::AutoPtr<Devices::FragmentGraph> graph = CreateAs<Devices::FragmentGraph>(u"BloomOverDOF");
    ASSERT_NE(graph.Get(), nullptr);
    ASSERT_EQ(graph->KeywordCount(), 1);
    EXPECT_EQ(Utf8(graph->Keyword(0)), "SceneDraw");
    EXPECT_EQ(graph->FragmentCount(), 8);
    Devices::AFragment* debug = graph->Fragment(graph->FragmentCount() - 1);
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(Utf8(debug->Name()), "DebugComposite") << "the last fragment reads from all the others";
    // These two inputs exist but no pass feeds them; a caller that wants the result in a target of
    // its own sets final itself.
    EXPECT_EQ(InputOf(debug, u"buf4")->Connection(), nullptr);
    EXPECT_EQ(InputOf(debug, u"final")->Connection(), nullptr);
    ASSERT_NE(InputOf(debug, u"buf0")->Connection(), nullptr);
    // A connection is the output parameter feeding this input, and its parent is the fragment that
    // owns that output. Checking the parent's name thus shows which pass feeds which slot.
    EXPECT_EQ(Utf8(InputOf(debug, u"buf0")->Connection()->Parent()->Name()), "BeautyPass");
    ASSERT_NE(InputOf(debug, u"main")->Connection(), nullptr);
    EXPECT_EQ(Utf8(InputOf(debug, u"main")->Connection()->Parent()->Name()), "CompositeOver");

    Objects::AutoPtr<Devices::FragmentGraph> only = CreateAs<Devices::FragmentGraph>(u"BeautyOnly");
    ASSERT_NE(only.Get(), nullptr);
    ASSERT_EQ(only->FragmentCount(), 2);
    EXPECT_EQ(Utf8(only->Fragment(0)->Name()), "BeautyPass");
    EXPECT_EQ(Utf8(only->Fragment(1)->Name()), "DebugComposite");
}

TEST_F(StdScriptFragmentsTest, AHostsDownSampleKeepsEverythingUnbuilt)
{
    Objects::AutoPtr<ScriptFragment> host = new ScriptFragment();
    host->Name(U(u"DownSample"));
    // The host's entry must go in before the call below, because its presence under this name is
    // what makes that call build nothing, not even the eleven names that are free.
    ASSERT_TRUE(Factory().AddObject(host->Name(), host.Get()));
    CreateStdScriptFragments();
    EXPECT_EQ(Prototype(u"DownSample"), host.Get());
    for (const wchar* name : kStandardNames)
    {
        if (std::u16string(name) == u"DownSample")
            continue;
        EXPECT_EQ(Prototype(name), nullptr) << Utf8(name);
    }
}

namespace
{
// An empty class gives these tests a suite name of their own on the GL fixture. It does not remove
// the standard names, so they stay registered afterwards.
class StdScriptGLTest : public ScriptGLTest
{
};
} // namespace

TEST_F(StdScriptGLTest, BeautyPassDrawsTheWorldIntoATargetOfItsOwn)
{
    CreateStdScriptFragments();
    Reports reports;
    // Declared ahead of the interpreter and the fragment, the scene is destroyed after both, so
    // its world outlives whatever draws it.
    TwoTriangles scene(Device());
    Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
    Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
    ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScriptFragment> beauty = CreateAs<ScriptFragment>(u"BeautyPass");
    ASSERT_NE(beauty.Get(), nullptr);

    Devices::ATarget* final = Device().RenderTarget(0);
    // The camera, world and final target are handed over before the frame begins, and Render is
    // called only inside the frame.
    interpreter.SetupRender(beauty.Get(), camera.Get(), scene.world.Get(), final);
    interpreter.BeginFrame();
    ASSERT_TRUE(beauty->Render(&interpreter)) << Utf8(interpreter.LastError().Message()) << " at "
                                              << Utf8(interpreter.LastError().Location()) << "\n"
                                              << reports.Joined();
    // The pixels are read while the frame is still open, before EndFrame and ReleaseAll let the
    // interpreter give up what it holds.
    Objects::AutoPtr<Devices::ATarget> drawn = beauty->Output(0)->AsTarget();
    ASSERT_NE(drawn.Get(), nullptr);
    EXPECT_NE(drawn.Get(), final) << "a target of its own";
    EXPECT_EQ(drawn->Width(), final->Width());
    // The pass draws with back faces culled: of the two triangles, wound in
    // opposite senses, only the green one faces the camera.
    EXPECT_TRUE(DeviceTests::IsColour(At(56, 32, drawn.Get()), 0, 255, 0)) << "the green triangle";
    // The culled triangle's place must show the same colour as the empty spot at (32, 4), which
    // proves that nothing was drawn there.
    EXPECT_TRUE(DeviceTests::IsColour(At(8, 32, drawn.Get()), 255, 230, 204)) << "the red one is culled";
    EXPECT_TRUE(DeviceTests::IsColour(At(32, 4, drawn.Get()), 255, 230, 204)) << "the clear colour";
    interpreter.EndFrame();
    interpreter.ReleaseAll();
}
} // namespace ScriptTests
