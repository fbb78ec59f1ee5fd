/*
 * Checks how scripts load effects, set their parameters, textures and samplers, build shader
 * macros, and change the device's blend, depth and rasterizer states. The effect tests run a
 * fragment and then push it again, because the effect and sampler variables are locals that can be
 * looked up only while their fragment is current. The state tests can't read the device after a
 * run, since the fragment puts back the states it found; a debug hook copies them before each
 * command instead. The last command of such a script therefore goes unseen, and several scripts
 * end with a Nop for that reason.
 */
#include <functional>
#include <string>

#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/ScriptDebugHook.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
// Fixture for the effect tests: WithEffect builds the common opening of a script, to which a test
// adds its own commands before running it, and Fx fetches the resulting instance.
class ScriptEffectsTest : public ScriptTest
{
protected:
    // A script fragment that loads the blit effect as "fx" and binds a target.
    ScriptFragment* WithEffect()
    {
        ScriptFragment* f = Script(u"Effects");
        f->AddCommand(u"AcquireTarget", u"::t", u"R8G8B8A8_UNORM", u"40,20");
        f->AddCommand(u"SetTarget", u"0", u"::t");
        f->AddCommand(u"SetEffect", u"fx", mPath.c_str());
        return f;
    }
    // Looks "fx" up in the current fragment, so the fragment that ran SetEffect must be pushed
    // when this is called. Gives null when there is no such variable.
    Devices::EffectInstance* Fx()
    {
        AParameter* p = interpreter->FindParam(U(u"fx"));
        return p ? p->AsEffectInstance() : nullptr;
    }
    std::u16string mPath = BlitEffectPath();
};
} // namespace

TEST_F(ScriptEffectsTest, LoadingActivatingAndRemovingEffects)
{
    ScriptFragment* f = WithEffect();
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    // The run has popped the fragment. Pushing it again makes its locals visible to Fx and to the
    // direct SetEffect calls below.
    interpreter->PushCurrentFragment(f);
    Devices::EffectInstance* fx = Fx();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(context->OverrideEffectInstance(), fx);
    EXPECT_EQ(interpreter->Effect(), fx);

    interpreter->SetEffect(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(context->OverrideEffectInstance(), nullptr) << "no name and no path removes the override";
    interpreter->SetEffect(U(u"fx"), nullptr, nullptr, nullptr);
    EXPECT_EQ(context->OverrideEffectInstance(), fx) << "a name without a path reactivates its effect";
    interpreter->RestoreOverrideEffect();
    EXPECT_EQ(context->OverrideEffectInstance(), nullptr) << "back to the override of the run's start";

    Reports reports;
    interpreter->SetEffect(U(u"missing"), nullptr, nullptr, nullptr);
    EXPECT_EQ(interpreter->LastError().ID(), eScriptErrorEffect) << "a name alone, no variable: the file";
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Load fx file:missing failed!");
    // Direct calls don't pass through RenderFragment, which clears the error at the start of a
    // run, so the flag is reset by hand to keep one case from leaking into the next.
    interpreter->LastError().mErrorFlag = false;
    // This name does find a variable, but a float. That gives a different error from "missing",
    // where no variable exists and the name is tried as a file.
    interpreter->Declare(U(u"notAnEffect"), U(u"float"), U(u"1"));
    interpreter->SetEffect(U(u"notAnEffect"), nullptr, nullptr, nullptr);
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Invalid parameter.") << "a variable of another kind";
    interpreter->LastError().mErrorFlag = false;
    interpreter->SetEffect(U(u"gone"), U(u"NoSuchEffect.vyxfx"), nullptr, nullptr);
    EXPECT_EQ(interpreter->LastError().ID(), eScriptErrorEffect);
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Load fx file:NoSuchEffect.vyxfx failed!");
    interpreter->PopCurrentFragment();
}

// The standard scripts' forms: SetEffect with the effect file alone (the
// variable takes its name), and SetEffectParameter with a parameter name and a
// value on the current effect.
TEST_F(ScriptEffectsTest, ANameAloneLoadsItsFileAndTwoTextsSetTheCurrentEffect)
{
    ScriptFragment* f = Script(u"NameOnly");
    f->AddCommand(u"AcquireTarget", u"::t", u"R8G8B8A8_UNORM", u"40,20");
    f->AddCommand(u"SetTarget", u"0", u"::t");
    f->AddCommand(u"SetEffect", mPath.c_str());
    f->AddCommand(u"SetEffectParameter", u"Gain", u"0.25");
    f->AddCommand(u"Declare", u"shift", u"float2", u"3,4");
    // "@shift" names no input or output of the fragment: its local "shift".
    f->AddCommand(u"SetEffectParameter", u"Offset", u"@shift");
    // A parameter the effect does not have is passed over: the run is still expected to succeed.
    f->AddCommand(u"SetEffectParameter", u"NotAParameter", u"1");
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    Devices::EffectInstance* fx = interpreter->Effect();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(context->OverrideEffectInstance(), fx);
    EXPECT_FLOAT_EQ(fx->Parameter(U(u"Gain"))->AsFloat(), 0.25f);
    const vec2<float> offset = fx->Parameter(U(u"Offset"))->AsFloat2();
    EXPECT_FLOAT_EQ(offset.x, 3.0f);
    EXPECT_FLOAT_EQ(offset.y, 4.0f);

    // The file's name again finds the variable: the same instance, nothing loaded.
    interpreter->PushCurrentFragment(f);
    // The count is taken before the effect is deselected, so a second load of the same file would
    // show up as an extra instance.
    const int instances = fx->Effect()->InstanceCount();
    // Deselecting first matters: otherwise the instance found after the next call could simply be
    // the one that was still current.
    interpreter->SetEffect(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(interpreter->Effect(), nullptr);
    interpreter->SetEffect(U(mPath.c_str()), nullptr, nullptr, nullptr);
    EXPECT_EQ(interpreter->Effect(), fx);
    EXPECT_EQ(fx->Effect()->InstanceCount(), instances);
    // Leaves no current effect behind, which the NoEffect script below depends on.
    interpreter->SetEffect(nullptr, nullptr, nullptr, nullptr);
    interpreter->PopCurrentFragment();

    // Without a current effect two texts name no effect: the script stops.
    ScriptFragment* g = Script(u"NoEffect");
    g->AddCommand(u"SetEffectParameter", u"Gain", u"0.5");
    EXPECT_FALSE(interpreter->RenderFragment(g));
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Invalid parameter.");
}

TEST_F(ScriptEffectsTest, ParametersFromLiteralsVariablesAndTargets)
{
    ScriptFragment* f = WithEffect();
    // "half" is resolved as a variable before it is read as a number, so Gain becomes 0.5.
    f->AddCommand(u"Declare", u"half", u"float", u"0.5");
    f->AddCommand(u"SetEffectParameter", u"fx", u"Gain", u"half");
    f->AddCommand(u"SetEffectParameter", u"fx", u"Tint", u"0.25,0.5,0.75,1");
    f->AddCommand(u"SetEffectParameter", u"fx", u"Offset", u"::t");
    // The last argument limits the command to one kind of device. If it were applied here, Tint
    // would turn to zeros and the check for 0.5 in its y would fail.
    f->AddCommand(u"SetEffectParameter", u"fx", u"Tint", u"0,0,0,0", u"VirtualDeviceDx11");
    f->AddCommand(u"SetEffectParameter", u"fx", u"NotAParameter", u"1");
    // Has to exist before the run, so that the complaint about the bad literal is caught.
    Reports reports;
    // "x1" is neither a variable nor a number. The problem is reported, but the script carries on
    // and Gain keeps the 0.5 set earlier.
    f->AddCommand(u"SetEffectParameter", u"fx", u"Gain", u"x1");
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    interpreter->PushCurrentFragment(f);
    Devices::EffectInstance* fx = Fx();
    // The instance can still be used after the pop, because a fragment keeps its locals when it is
    // no longer current.
    interpreter->PopCurrentFragment();
    ASSERT_NE(fx, nullptr);
    EXPECT_FLOAT_EQ(fx->Parameter(U(u"Gain"))->AsFloat(), 0.5f) << "the bad literal left the value";
    EXPECT_TRUE(reports.Has("bad float"));
    const vec4<float> tint = fx->Parameter(U(u"Tint"))->AsFloat4();
    EXPECT_FLOAT_EQ(tint.y, 0.5f) << "a type text of another device changes nothing";
    const vec2<float> offset = fx->Parameter(U(u"Offset"))->AsFloat2();
    EXPECT_FLOAT_EQ(offset.x, 40.0f) << "a float2 from a target variable is its size";
    EXPECT_FLOAT_EQ(offset.y, 20.0f);
}

TEST_F(ScriptEffectsTest, TexturesAndSamplers)
{
    ScriptFragment* f = WithEffect();
    // The sampler is described in place: "PointClamp" gives the point filter and ":sRGB" switches
    // the sRGB flag on. The same text becomes the name of the variable that holds the sampler.
    f->AddCommand(u"SetTexture", u"fx", u"gTex", u"PointClamp:sRGB", u"::t");
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    interpreter->PushCurrentFragment(f);
    Devices::EffectInstance* fx = Fx();
    Devices::TextureInstance* bound = fx->Parameter(U(u"gTex"))->AsTexture();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->Target(), interpreter->FindParam(U(u"::t"))->AsTarget());
    ASSERT_NE(bound->SamplerState(), nullptr);
    EXPECT_TRUE(bound->SamplerState()->SRGB());
    EXPECT_EQ(bound->SamplerState()->Filter(), Devices::eFilterPoint);
    AParameter* samplerVariable = interpreter->FindParam(U(u"PointClamp:sRGB"));
    ASSERT_NE(samplerVariable, nullptr) << "the sampler is kept under its description";

    // Repeats the script's binding exactly, so both the attachment and the sampler should be found
    // again and not made anew.
    interpreter->SetTexture(U(u"fx"), U(u"gTex"), U(u"PointClamp:sRGB"), U(u"::t"), nullptr);
    EXPECT_EQ(fx->Parameter(U(u"gTex"))->AsTexture(), bound) << "the attachment is reused";
    EXPECT_EQ(bound->SamplerState(), samplerVariable->AsSampler());

    interpreter->SetTexture(U(u"fx"), U(u"gTex"), nullptr, nullptr, nullptr);
    EXPECT_EQ(fx->Parameter(U(u"gTex"))->AsTexture(), nullptr) << "an empty texture removes it";
    // This text names no variable, so it is taken as an image file, and failing to load it sets
    // the error.
    interpreter->SetTexture(U(u"fx"), U(u"gTex"), nullptr, U(u"no_such_image.png"), nullptr);
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Fail to acquire the texture.");
    interpreter->PopCurrentFragment();
}

TEST_F(ScriptEffectsTest, ShaderMacros)
{
    // The using-declarations let the test call the two macro methods directly and pass on the
    // constructors, so the parsing can be checked without compiling a shader.
    class MacroInterpreter : public TestInterpreter
    {
    public:
        using TestInterpreter::ApplySystemShaderMacros;
        using TestInterpreter::ParseShaderMacros;
        using TestInterpreter::TestInterpreter;
    };
    MacroInterpreter macros(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
    ScriptFragment* f = Script(u"Macros");
    // A macro whose value names a false bool is dropped, which is how a script switches a macro
    // off.
    f->AddCommand(u"Declare", u"off", u"bool", u"false");
    ASSERT_TRUE(macros.RenderFragment(f));
    macros.PushCurrentFragment(f);
    Objects::_ArrayList<Devices::ShaderMacro> list;
    // Of the three entries USE_A is dropped, which leaves SAMPLES at index 0, with the space
    // before it trimmed, and BARE at index 1 with an empty string as its value, not null.
    macros.ParseShaderMacros(U(u"USE_A = off, SAMPLES=3,BARE"), list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list[0].name, "SAMPLES");
    EXPECT_STREQ(list[0].value, "3");
    EXPECT_STREQ(list[1].name, "BARE");
    EXPECT_STREQ(list[1].value, "");
    // An active clipping plane makes ApplySystemShaderMacros append CLIPPING behind the script's
    // own macros. The plane is taken off again below.
    macros.AddClippingPlane(vec4<double>{0, 0, 1, 0});
    macros.ApplySystemShaderMacros(list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_STREQ(list[2].name, "CLIPPING");
    macros.RestoreClippingPlane();
    // The list holds bare pointers to arrays and does not free them. Whoever had it filled must
    // delete both strings of each entry, including those of the appended CLIPPING.
    for (int i = 0; i < list.Count(); ++i)
    {
        delete[] list[i].name;
        delete[] list[i].value;
    }
    macros.PopCurrentFragment();
}

// The device's states as the commands before a script's last one left them
// (the fragment gives the device back the states it found when it ends).
class StatesAtEnd : public Devices::IScriptDebugHook
{
public:
    // Installs itself and remembers the hook that was there. Because the destructor puts that one
    // back, hooks have to be destroyed in the reverse order of their creation.
    explicit StatesAtEnd(Devices::AVirtualDevice& device) : mDevice(device), mOld(Install(this)) {}
    ~StatesAtEnd() override { Install(mOld); }
    // A copy would put the old hook back a second time when destroyed, while the original might
    // still be in use.
    StatesAtEnd(const StatesAtEnd&) = delete;
    StatesAtEnd& operator=(const StatesAtEnd&) = delete;
    void StartFragment(Devices::AFragment*, void*) override {}
    void StartProcedure(Devices::AFragment*, void*) override {}
    // Called before a command runs, so each call overwrites the copies with what the earlier
    // commands left. After a run of n commands they hold the states after command n - 1.
    void RunCommand(Devices::AFragment*, void*, int, bool) override
    {
        blend = mDevice.BlendState();
        depth = mDevice.DepthStencilState();
        raster = mDevice.RasterizerState();
    }
    void EndFragment(Devices::AFragment*, void*) override {}
    // Copies, not references, so they still hold the script's states after the device has been
    // given back its own.
    Devices::ABlendState blend;
    Devices::ADepthStencilState depth;
    Devices::ARasterizerState raster;

private:
    Devices::AVirtualDevice& mDevice;
    Devices::IScriptDebugHook* mOld;
};

using ScriptStatesTest = ScriptTest;

TEST_F(ScriptStatesTest, NamedStatesAreSetAtOnce)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"SetState", u"ignored", u"BlendOver");
    // Does double duty: it shows that an unknown state name does not fail the run, and as the last
    // command it lets the hook see the effect of BlendOver.
    f->AddCommand(u"SetState", u"ignored", u"NoSuchState");
    Reports reports;
    StatesAtEnd states(*device);
    ASSERT_TRUE(interpreter->RenderFragment(f));
    EXPECT_TRUE(states.blend.targets[0].enable);
    EXPECT_NE(f->Locals()[U(u"BlendOver")], nullptr) << "the state is kept in a variable of its name";
    EXPECT_EQ(f->Locals()[U(u"NoSuchState")], nullptr);
}

TEST_F(ScriptStatesTest, AStateSetterBlockIsRecordedOnceAndCommittedAgain)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"states", u"stateSetter");
    f->AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"SetBlendEnable", u"true");
    f->AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"SourceBlend", u"SrcAlpha");
    // 300 does not fit in an unsigned char, whose largest value is 255. The setting is reported
    // and left out, and the script goes on.
    f->AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"StencilReadMask", u"300");
    f->AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"StencilFrontFaceOp", u"Replace",
                  u"Pass");
    // The same setting is given twice before the commit; the later one wins, so the front face's
    // pass operation ends as Zero.
    f->AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"StencilFrontFaceOp", u"Zero",
                  u"Pass");
    f->AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"StencilEnable", u"true");
    // Up to here the settings are only recorded in the setter; this command puts them on the
    // device.
    f->AddCommand(u"SetStateCommand", u"CommitNewState", u"states");
    // Gives the hook one more call after the commit, without which it would never see the
    // committed states.
    f->AddCommand(u"Nop");
    Reports reports;
    StatesAtEnd states(*device);
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    EXPECT_TRUE(reports.Has("bad unsigned char"));
    const Devices::ABlendState& blend = states.blend;
    EXPECT_TRUE(blend.targets[0].enable) << "a blend setting without an index is for target 0";
    EXPECT_EQ(blend.targets[0].source, Devices::eBlendSrcAlpha);
    EXPECT_EQ(states.depth.readMask, 0xFFu) << "the bad mask left the mask";
    EXPECT_EQ(states.depth.front.pass, Devices::eStencilZero);
    EXPECT_EQ(f->Locals()[U(u"StateChange_Stencil_FrontFace")], nullptr) << "the commit takes the record";

    // The second run finds the setter valid: the settings are not recorded again.
    device->SetBlendState(Devices::ABlendState());
    // Index 1 is the place right after Declare. Declaring a setter that is already valid commits
    // it and raises a flag that skips the block, and CommitNewState lowers the flag again.
    f->InsertCommand(1, u"SetStateCommand", u"SetStateParameter", u"states", u"SourceBlend", u"One");
    device->ClearLog();
    ASSERT_TRUE(interpreter->RenderFragment(f));
    EXPECT_EQ(states.blend.targets[0].source, Devices::eBlendSrcAlpha)
        << "the Declare committed the recorded states; the block changed nothing";
    EXPECT_FALSE(interpreter->StateSetterCommitted()) << "CommitNewState cleared the skip";

    ScriptFragment* g = Script(u"NoSetter");
    // Committing needs an existing setter; an unknown name stops the script.
    g->AddCommand(u"SetStateCommand", u"CommitNewState", u"nothing");
    EXPECT_FALSE(interpreter->RenderFragment(g));
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Invalid parameter.");
}
// A script that leaves the device without depth test, culling and blending
// as it wants them for its quads, by named states or by a committed state
// setter, gives the device back its states when it ends, also when it fails:
// the passes drawn after it keep theirs.
TEST_F(ScriptStatesTest, TheDeviceGetsBackTheStatesARunFound)
{
    // Culling is set to a known value before the runs, so that each run can be checked against it
    // afterwards.
    Devices::ARasterizerState raster;
    raster.cullMode = Devices::eCullBack;
    device->SetRasterizerState(raster);
    const Devices::ABlendState blend = device->BlendState();
    const Devices::ADepthStencilState depth = device->DepthStencilState();
    // The depth test must be on at the start. Otherwise the cases that switch it off would change
    // nothing, and the check that it comes back would prove nothing.
    ASSERT_TRUE(depth.depthEnable);
    // One way for a script to leave states behind: a label for the trace, a function that fills
    // the fragment, and whether the run should succeed.
    struct Case
    {
        const char* what;
        std::function<void(ScriptFragment&)> commands;
        bool runs;
    } cases[] = {
        {"named states",
         [](ScriptFragment& f)
         {
             f.AddCommand(u"SetState", u"s", u"FillNoZNoBlendNoCull");
             // Lets the hook see the named state, which was set by the command before it.
             f.AddCommand(u"Nop");
         },
         true},
        {"a committed setter",
         [](ScriptFragment& f)
         {
             f.AddCommand(u"Declare", u"states", u"stateSetter");
             f.AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"DepthEnable", u"false");
             f.AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"SetBlendEnable", u"true");
             f.AddCommand(u"SetStateCommand", u"CommitNewState", u"states");
             f.AddCommand(u"Nop");
         },
         true},
        {"a failing run",
         [](ScriptFragment& f)
         {
             f.AddCommand(u"SetState", u"s", u"ZOff");
             // Fails the run after ZOff has taken effect. It is also the last command, so the hook
             // still sees the depth test off just before the failure.
             f.AddCommand(u"AcquireTarget", u"@bad");
         },
         false},
    };
    // Counts over both loops so that each fragment gets its own name: three cases run two ways
    // give LeavesA to LeavesF.
    int n = 0;
    for (const Case& c : cases)
        for (bool alone : {true, false})
        {
            // Run alone, or as a fragment graph's Interpret runs each of its
            // fragments.
            SCOPED_TRACE(std::string(c.what) + (alone ? " alone" : " in a graph"));
            ScriptFragment* f = Script((u"Leaves" + std::u16string(1, char16_t(u'A' + n++))).c_str());
            c.commands(*f);
            // Made anew in each pass, so a run can't be judged by states copied during the one
            // before it.
            StatesAtEnd states(*device);
            // RenderFragment and the fragment's own Run are separate ways in, and both must put
            // the states back.
            EXPECT_EQ(alone ? interpreter->RenderFragment(f) : f->Run(interpreter), c.runs);
            EXPECT_FALSE(states.depth.depthEnable) << "the script ran without depth test";
            EXPECT_TRUE(device->DepthStencilState() == depth);
            EXPECT_TRUE(device->RasterizerState() == raster);
            EXPECT_TRUE(device->BlendState() == blend);
        }
}
} // namespace ScriptTests
