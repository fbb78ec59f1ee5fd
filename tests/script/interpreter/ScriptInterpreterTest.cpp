/*
 * Checks the interpreter's control flow: which kinds of fragment it runs, how a failing command,
 * an If block or an abort changes which commands execute, and what is put back when a fragment
 * ends. A run pushes its fragment, executes the commands in order and pops it again, so a depth of
 * zero afterwards shows that nothing was left behind. Locals stay in the fragment after the run,
 * and many tests use a Declare as a marker: the variable exists only if that command was executed.
 * Two small helpers stand in for a procedural fragment and for a debug hook that aborts a run.
 */
#include "platform/devices/effects/ScriptDebugHook.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/textures/Target.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
// A procedural fragment that counts its runs with the interpreter as context.
class CountingProc : public Devices::AProcFragment
{
public:
    // The implicit copy constructor carries runs and lastContext over, so a clone goes on counting
    // from the original's values.
    Objects::IClone* Clone() override { return new CountingProc(*this); }
    // Always reports success, so a false result from RenderFragment can't come from this fragment.
    bool Run(void* context) override
    {
        ++runs;
        lastContext = context;
        return true;
    }
    int runs = 0;
    void* lastContext = nullptr;
};

// Sets the draw context's abort flag before the command with index `at`.
class AbortingHook : public Devices::IScriptDebugHook
{
public:
    AbortingHook(Devices::ADrawContext* dc, int at) : mContext(dc), mAt(at) {}
    void StartFragment(Devices::AFragment*, void*) override {}
    void StartProcedure(Devices::AFragment*, void*) override { ++starts; }
    // Notes the command before setting the flag, so the index at which the abort happens is itself
    // in the list.
    void RunCommand(Devices::AFragment*, void*, int index, bool skipping) override
    {
        indices.push_back(index);
        skips.push_back(skipping);
        if (index == mAt)
            mContext->SetIsAborted(true);
    }
    void EndFragment(Devices::AFragment*, void*) override {}
    std::vector<int> indices;
    std::vector<bool> skips;
    int starts = 0;

private:
    Devices::ADrawContext* mContext;
    int mAt;
};

// Keeps a hook installed for the length of a scope. Declare it after the hook, so that the old
// hook is back before the new one is destroyed.
class HookInstallation
{
public:
    explicit HookInstallation(Devices::IScriptDebugHook* hook)
    {
        mOld = Devices::IScriptDebugHook::Install(hook);
    }
    ~HookInstallation() { Devices::IScriptDebugHook::Install(mOld); }

private:
    Devices::IScriptDebugHook* mOld;
};
} // namespace

using ScriptInterpreterTest = ScriptTest;

TEST_F(ScriptInterpreterTest, FragmentsRunByTheirType)
{
    ScriptFragment* empty = Script(u"Empty");
    EXPECT_TRUE(interpreter->RenderFragment(empty));
    EXPECT_EQ(interpreter->FragmentDepth(), 0) << "a fragment with no commands pushes and pops itself";

    Objects::AutoPtr<CountingProc> proc = new CountingProc();
    EXPECT_TRUE(interpreter->RenderFragment(proc.Get()));
    EXPECT_EQ(proc->runs, 1);
    EXPECT_EQ(proc->lastContext, interpreter);

    // The graph hands the run on to the fragments in it, which the inner fragment's count shows.
    Objects::AutoPtr<Devices::FragmentGraph> graph = new Devices::FragmentGraph();
    Objects::AutoPtr<CountingProc> inner = new CountingProc();
    graph->AddFragment(inner.Get());
    EXPECT_TRUE(interpreter->RenderFragment(graph.Get()));
    EXPECT_EQ(inner->runs, 1);

    Reports reports;
    ScriptFragment* untyped = Script(u"Untyped");
    // With type 0 the interpreter can't tell how to run the fragment; it reports that and fails,
    // and does not take it for an empty one.
    untyped->FragmentType(0);
    EXPECT_FALSE(interpreter->RenderFragment(untyped));
    EXPECT_TRUE(reports.Has("bad scene fragment"));
}

TEST_F(ScriptInterpreterTest, RenderFrameBracketsTheFragmentWithFrameBeginAndEnd)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"x", u"float", u"1");
    device->ClearLog();
    EXPECT_TRUE(interpreter->RenderFrame(f));
    const std::vector<std::string> log = device->Log();
    ASSERT_GE(log.size(), 2u);
    // Only the first and last entries are compared, so the fragment may log anything in between.
    EXPECT_EQ(log.front(), "BeginFrame");
    EXPECT_EQ(log.back(), "EndFrame");
}

TEST_F(ScriptInterpreterTest, AFailingCommandStopsItsFragmentWithTheLocation)
{
    ScriptFragment* f = Script(u"Failing");
    f->AddCommand(u"Declare", u"a", u"float", u"1");
    f->AddCommand(u"Declare", u"b", u"float", u"2");
    f->AddCommand(u"Nop");
    // The name "@bad" is refused as a target name, which makes this a handy way to force a failure
    // at a known place.
    f->AddCommand(u"AcquireTarget", u"@bad", u"R8G8B8A8_UNORM", u"4,4");
    f->AddCommand(u"Declare", u"after", u"float", u"3");
    EXPECT_FALSE(interpreter->RenderFragment(f));
    const ScriptError& e = interpreter->LastError();
    EXPECT_TRUE(e.IsSet());
    EXPECT_EQ(e.ID(), eScriptErrorInvalidArgument);
    EXPECT_EQ(Utf8(e.Message()), "Invalid target name:@bad");
    EXPECT_EQ(Utf8(e.FragmentName()), "Failing");
    // The location starts with the command's index counted from 0: three commands ran before it,
    // so the fourth is number 3. The arguments follow as they were written.
    EXPECT_EQ(Utf8(e.Location()), "3:AcquireTarget( @bad, R8G8B8A8_UNORM, 4,4)");
    EXPECT_EQ(f->Locals()[U(u"after")], nullptr) << "nothing after the failing command runs";
    EXPECT_EQ(interpreter->FragmentDepth(), 0) << "the failed fragment is popped";

    // The next run clears the flag.
    ScriptFragment* ok = Script(u"Fine");
    ok->AddCommand(u"Nop");
    EXPECT_TRUE(interpreter->RenderFragment(ok));
    EXPECT_FALSE(interpreter->LastError().IsSet());
}

TEST_F(ScriptInterpreterTest, NestedIfBlocksSkipUntilTheirOwnEnds)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"no", u"bool", u"false");
    f->AddCommand(u"Declare", u"yes", u"bool", u"true");
    f->AddCommand(u"If", u"no");
    f->AddCommand(u"Declare", u"a", u"float", u"1"); // skipped
    // Its condition is true, yet it must not start execution, because it lies in a branch that is
    // being skipped. It still has to be counted, so that the next Else and EndIf are matched to it
    // and not to the outer If.
    f->AddCommand(u"If", u"yes");
    f->AddCommand(u"Declare", u"b", u"float", u"1"); // skipped: the outer branch skips
    f->AddCommand(u"Else");
    f->AddCommand(u"Declare", u"c", u"float", u"1"); // skipped still
    f->AddCommand(u"EndIf");
    f->AddCommand(u"Declare", u"d", u"float", u"1"); // skipped until the outer Else
    f->AddCommand(u"Else");
    f->AddCommand(u"Declare", u"e", u"float", u"1"); // runs
    f->AddCommand(u"IfNot", u"yes");
    f->AddCommand(u"Declare", u"g", u"float", u"1"); // skipped
    f->AddCommand(u"EndIf");
    f->AddCommand(u"IfNot", u"missing");
    f->AddCommand(u"Declare", u"h", u"float", u"1"); // runs: a missing variable is not true
    f->AddCommand(u"EndIf");
    f->AddCommand(u"EndIf");
    f->AddCommand(u"Declare", u"i", u"float", u"1"); // runs
    EXPECT_TRUE(interpreter->RenderFragment(f));
    // Looking up a name that is not there gives null, so the locals show exactly which Declare
    // commands ran.
    for (const wchar* skipped : {u"a", u"b", u"c", u"d", u"g"})
        EXPECT_EQ(f->Locals()[U(skipped)], nullptr) << Utf8(skipped);
    for (const wchar* ran : {u"e", u"h", u"i"})
        EXPECT_NE(f->Locals()[U(ran)], nullptr) << Utf8(ran);
    EXPECT_FALSE(interpreter->IgnoreCommands());
}

TEST_F(ScriptInterpreterTest, AnUnclosedIfDoesNotLeaveItsFragmentPushed)
{
    ScriptFragment* open = Script(u"Open");
    // A missing variable counts as false, so this skips to the end of the script, and no EndIf
    // comes to stop it.
    open->AddCommand(u"If", u"missing");
    open->AddCommand(u"Declare", u"x", u"float", u"1");
    EXPECT_TRUE(interpreter->RenderFragment(open));
    EXPECT_EQ(interpreter->FragmentDepth(), 0);
    EXPECT_FALSE(interpreter->IgnoreCommands()) << "the skip does not outlive the fragment";

    ScriptFragment* next = Script(u"Next");
    next->AddCommand(u"Declare", u"y", u"float", u"1");
    EXPECT_TRUE(interpreter->RenderFragment(next));
    EXPECT_NE(next->Locals()[U(u"y")], nullptr);
    EXPECT_EQ(interpreter->FragmentDepth(), 0);

    // PopCurrentFragment refuses while an If block is open.
    interpreter->PushCurrentFragment(next);
    interpreter->If(U(u"missing"));
    // A refused pop returns null and leaves the fragment where it is; after the EndIf the same
    // call succeeds.
    EXPECT_EQ(interpreter->PopCurrentFragment(), nullptr);
    EXPECT_EQ(interpreter->FragmentDepth(), 1);
    interpreter->EndIf();
    EXPECT_EQ(interpreter->PopCurrentFragment(), next);
}

TEST_F(ScriptInterpreterTest, AFailedFragmentGivesBackTheScissorItChanged)
{
    const float saved[4] = {1, 2, 300, 400};
    device->Scissor(saved);
    ScriptFragment* f = Script();
    // The corners are fractions. On the 1024 by 768 target they give 0, 0, 512, 384, and cutting
    // that to the saved 1, 2, 300, 400 leaves 1, 2, 300, 384.
    f->AddCommand(u"SetScissorRect", u"0,0,0.5,0.5");
    f->AddCommand(u"AcquireTarget", u"t", u"R8G8B8A8_UNORM", u"1024,768");
    f->AddCommand(u"SetTarget", u"0", u"t");
    f->AddCommand(u"Clear", u"1,0,0,1");
    // Ends the script with an error, so the scissor has to be put back on the failure path too.
    f->AddCommand(u"AcquireTarget", u"@bad");
    device->ClearLog();
    EXPECT_FALSE(interpreter->RenderFragment(f));
    const std::vector<std::string> set = Logged("Scissor ");
    // Guards the access to the last but one entry below.
    ASSERT_GE(set.size(), 2u);
    EXPECT_EQ(set[set.size() - 2], "Scissor 1 2 300 384") << "the script's scissor, within the saved one";
    EXPECT_EQ(set.back(), "Scissor 1 2 300 400") << "put back when the fragment ends";
}

TEST_F(ScriptInterpreterTest, AbortSkipsTheAbortableCommandsAndFailsTheRun)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"AcquireTarget", u"t", u"R8G8B8A8_UNORM", u"8,8");
    f->AddCommand(u"SetTarget", u"0", u"t");
    f->AddCommand(u"Declare", u"before", u"float", u"1");
    f->AddCommand(u"Clear", u"1,0,0,1");
    f->AddCommand(u"Declare", u"after", u"float", u"1");
    // The flag goes up just before command 2, the Declare of "before".
    AbortingHook hook(context, 2);
    HookInstallation install(&hook);
    device->ClearLog();
    EXPECT_FALSE(interpreter->RenderFragment(f));
    EXPECT_NE(f->Locals()[U(u"after")], nullptr) << "unabortable commands still run";
    EXPECT_TRUE(Logged("Clear ").empty()) << "Clear is skipped once aborted";
    EXPECT_EQ(hook.starts, 1);
    // Commands 0 to 2 run and Clear is met as number 3. Being skipped it does not move the counter
    // on, so the Declare after it is also seen as 3.
    EXPECT_EQ(hook.indices, (std::vector<int>{0, 1, 2, 3, 3}))
        << "a skipped command does not advance the counter";

    // Aborted before the run: nothing happens.
    ScriptFragment* g = Script(u"Later");
    g->AddCommand(u"Declare", u"x", u"float", u"1");
    // The abort flag belongs to the draw context and not to the run, so it is still set here and
    // this script never starts. It stays set until it is cleared by hand.
    EXPECT_FALSE(interpreter->RenderFragment(g));
    EXPECT_EQ(g->Locals()[U(u"x")], nullptr);
    context->SetIsAborted(false);
}

TEST_F(ScriptInterpreterTest, SetupRenderBindsTheSceneInputs)
{
    ScriptFragment* f = Script();
    // A new script fragment gets its standard inputs from these two calls; the lookups of "final"
    // and "finalDesc" below rely on them.
    f->AddStdTargetParameters();
    f->AddStdPipelineParameters();
    Objects::AutoPtr<Devices::ATarget> target =
        new Devices::ATarget(device, 16, 16, Objects::EFORMAT_R8G8B8A8_UNORM);
    interpreter->SetupRender(f, nullptr, nullptr, target.Get());
    EXPECT_EQ(f->Input(U(u"final"))->AsTarget(), target.Get());
    EXPECT_EQ(f->Input(U(u"finalDesc"))->AsTarget(), target.Get());
    interpreter->SetupRender(f, nullptr, nullptr, nullptr);
    EXPECT_EQ(f->Input(U(u"final"))->AsTarget(), target.Get()) << "a null target leaves the inputs alone";
}

TEST_F(ScriptInterpreterTest, StandardGlobalsAreMadeOnceAndComeBackAfterReleaseAll)
{
    const int count = interpreter->Globals().Count();
    EXPECT_EQ(count, 8) << "::currentDepthStencil and the seven standard variables";
    // A second call must find the globals already there and add none.
    interpreter->InitializeAll();
    EXPECT_EQ(interpreter->Globals().Count(), count);
    AParameter* draw = interpreter->FindParam(U(u"::StdDrawAgents"));
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(Utf8(draw->AsString()), "DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
                                      "SwapAgent,TextureAgent,TextAgent,"
                                      "DrawAgent");

    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"::mine", u"float", u"1");
    f->AddCommand(u"Declare", u"local", u"float", u"1");
    // Releases the variables while the script that declared them is still running, the running
    // fragment's own locals included.
    f->AddCommand(u"ReleaseAll");
    EXPECT_TRUE(interpreter->RenderFragment(f));
    EXPECT_EQ(interpreter->FindParam(U(u"::mine")), nullptr);
    EXPECT_EQ(f->Locals().Count(), 0);
    EXPECT_NE(interpreter->FindParam(U(u"::StdDrawAgents")), nullptr);
    EXPECT_NE(interpreter->FindParam(U(u"::gLODStrategy")), nullptr);
    EXPECT_NE(interpreter->FindParam(U(u"::currentDepthStencil")), nullptr);
    // The same count as at the start shows that the standard globals came back once each and that
    // ::mine is gone.
    EXPECT_EQ(interpreter->Globals().Count(), count);
}
} // namespace ScriptTests
