/*
 * Drives a script debug hook, partly by hand and partly through the interpreter, and checks the
 * BeginEvent, SetMarker and EndEvent lines that reach the log of the test device. The tests use
 * the device, interpreter and context of the shared fixture, and a filter picks the event lines
 * out of the log. Two tests call the hook's methods themselves, so the order StartProcedure,
 * RunCommand, EndFragment is theirs to keep. The other two install the hook and let RenderFragment
 * make the calls. The log is cleared before a run is looked at, so that older lines do not count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/fragments/ProcFragment.h"
#include "script/debug/PixScriptFragmentPlugIn.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
// The smallest procedural fragment that is no script. It goes into the same hook methods as a
// ScriptFragment, so the hook has to tell the two apart by itself.
class PlainProc : public Devices::AProcFragment
{
public:
    PlainProc() { Name(Objects::Intern(u"PlainProc")); }
    Objects::IClone* Clone() override { return new PlainProc(*this); }
    bool Run(void*) override { return true; }
};

// Installs a hook for one test and puts back the one before.
class Installed
{
public:
    // Install hands back the hook that was in place, which is kept for the destructor.
    explicit Installed(Devices::IScriptDebugHook* hook) : mOld(Devices::IScriptDebugHook::Install(hook)) {}
    // Runs also when a failing ASSERT leaves the test early. Declare the guard after the hook it
    // installs: locals die in reverse order, so the hook is taken out before it is destroyed.
    ~Installed() { Devices::IScriptDebugHook::Install(mOld); }

private:
    // Borrowed: it is handed back to Install and not deleted here.
    Devices::IScriptDebugHook* mOld;
};
} // namespace

class PixHookTest : public ScriptTest
{
protected:
    std::vector<std::string> Events() const
    {
        std::vector<std::string> lines;
        // rfind with position 0 can match at the start only, so it is a prefix test. EndEvent
        // carries no text and is compared whole. The order of the log is kept.
        for (const std::string& l : device->Log())
            if (l.rfind("BeginEvent", 0) == 0 || l == "EndEvent" || l.rfind("SetMarker", 0) == 0)
                lines.push_back(l);
        return lines;
    }
};

TEST_F(PixHookTest, EachCommandPositionGivesTheMarkerOfItsCommand)
{
    ScriptFragment* script = Script(u"Markers");
    script->AddCommand(u"Render", u"@world");
    script->AddCommand(u"Clear", u"0,0,0,0");
    script->AddCommand(u"ClearRegion");
    // SetEffect comes with name and path, with a name alone and with nothing. The marker shows the
    // path, else the name, else no text, and adds .fx to what it shows.
    script->AddCommand(u"SetEffect", u"blurVar", u"shaders/blur");
    script->AddCommand(u"SetEffect", u"glow");
    script->AddCommand(u"SetEffect");
    script->AddCommand(u"Declare", u"count", u"int", u"3");
    script->AddCommand(u"Declare");
    script->AddCommand(u"Nop");
    script->AddCommand(u"SetState", u"DepthEnable", u"true");

    struct Case
    {
        int position;
        const char* marker; // null: no marker
    };
    const Case cases[] = {
        {0, "SetMarker Script: Render"},
        {-4, "SetMarker Script: Render"}, // before the start: the first command
        {1, "SetMarker Script: Clear"},
        {2, "SetMarker Script: ClearRegion"},
        {3, "SetMarker Script: Set Effect shaders/blur.fx"}, // the path wins over the name
        {4, "SetMarker Script: Set Effect glow.fx"},
        {5, "SetMarker Script: Set Effect "},
        {6, "SetMarker Script: Declare count"},
        {7, "SetMarker Script: Declare "},
        {8, nullptr},
        {9, nullptr},
        {40, nullptr}, // beyond the end: the last command, SetState
    };
    Utilities::PixScriptFragmentPlugIn hook(device);
    for (const Case& c : cases)
    {
        // Cleared for each case, otherwise the markers of earlier positions would be compared too.
        device->ClearLog();
        hook.RunCommand(script, nullptr, c.position, false);
        const std::vector<std::string> events = Events();
        if (c.marker)
            EXPECT_EQ(events, std::vector<std::string>{c.marker}) << "position " << c.position;
        else
            EXPECT_TRUE(events.empty()) << "position " << c.position;
    }

    // In the table a position past the end lands on a command without a marker, which looks the
    // same as ignoring the position. Here the last command is Render at index 1, so position 7 has
    // to give its marker.
    ScriptFragment* lastIsRender = Script(u"LastIsRender");
    lastIsRender->AddCommand(u"Nop");
    lastIsRender->AddCommand(u"Render", u"@world");
    device->ClearLog();
    hook.RunCommand(lastIsRender, nullptr, 7, false);
    EXPECT_EQ(Events(), std::vector<std::string>{"SetMarker Script: Render"});
}

TEST_F(PixHookTest, OnlyNamedScriptFragmentsOpenAndCloseEvents)
{
    Utilities::PixScriptFragmentPlugIn hook(device);
    Objects::AutoPtr<PlainProc> proc = new PlainProc();
    // A script with an empty name separates "no name" from "no script": its commands still give
    // markers, but no event is opened or closed around them.
    ScriptFragment* unnamed = Script(u"");
    unnamed->AddCommand(u"Clear");
    ScriptFragment* named = Script(u"Named");
    named->AddCommand(u"Clear");

    device->ClearLog();
    hook.StartProcedure(proc.Get(), nullptr);
    hook.RunCommand(proc.Get(), nullptr, 0, false);
    hook.EndFragment(proc.Get(), nullptr);
    EXPECT_TRUE(Events().empty()) << "a procedural fragment that is no script is not reported";

    hook.StartProcedure(unnamed, nullptr);
    hook.RunCommand(unnamed, nullptr, 0, false);
    hook.EndFragment(unnamed, nullptr);
    EXPECT_EQ(Events(), std::vector<std::string>{"SetMarker Script: Clear"}) << "no event without a name";

    device->ClearLog();
    // The event is opened by StartProcedure and not by StartFragment. If both opened one, the
    // single EndEvent would leave the events unbalanced.
    hook.StartFragment(named, nullptr);
    EXPECT_TRUE(Events().empty());
    hook.StartProcedure(named, nullptr);
    hook.EndFragment(named, nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"BeginEvent Named", "EndEvent"}));
}

TEST_F(PixHookTest, AHookWithoutDeviceIgnoresEveryCall)
{
    Utilities::PixScriptFragmentPlugIn hook;
    EXPECT_EQ(hook.Device(), nullptr);
    ScriptFragment* script = Script(u"NoDevice");
    script->AddCommand(u"Render", u"@world");
    Installed installed(&hook);
    device->ClearLog();
    // The installed hook is called during this run, so the result also shows that a hook without a
    // device does not disturb rendering.
    EXPECT_TRUE(interpreter->RenderFragment(script));
    EXPECT_TRUE(Events().empty());

    // Starts with a device, so that the null pointer found after the assignment can only come from
    // the other hook.
    Utilities::PixScriptFragmentPlugIn copy(device);
    copy = hook;
    EXPECT_EQ(copy.Device(), nullptr) << "assignment copies the device";
}

// Run by the interpreter: the events pair up around the commands, also when
// a command fails and ends the fragment early.
TEST_F(PixHookTest, ScriptRunsAreBracketedByTheirEvent)
{
    Utilities::PixScriptFragmentPlugIn hook(device);
    Installed installed(&hook);

    ScriptFragment* good = Script(u"Good");
    good->AddCommand(u"Declare", u"tint", u"float4", u"1,0,0,1");
    good->AddCommand(u"Clear", u"0,0,0,1");
    device->ClearLog();
    EXPECT_TRUE(interpreter->RenderFragment(good));
    std::vector<std::string> events = Events();
    // BeginEvent, two markers and EndEvent make four. The ASSERT keeps the indexes below in range,
    // and further lines may stand between the second marker and the end.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front(), "BeginEvent Good");
    EXPECT_EQ(events[1], "SetMarker Script: Declare tint");
    EXPECT_EQ(events[2], "SetMarker Script: Clear");
    EXPECT_EQ(events.back(), "EndEvent");

    ScriptFragment* failing = Script(u"Failing");
    // No such effect was set, so the first command fails and the run ends before Clear, whose
    // marker is therefore missing.
    failing->AddCommand(u"SetEffectParameter", u"noSuchEffect", u"Color", u"1,1,1,1");
    failing->AddCommand(u"Clear", u"0,0,0,1");
    device->ClearLog();
    EXPECT_FALSE(interpreter->RenderFragment(failing));
    EXPECT_EQ(Events(), (std::vector<std::string>{"BeginEvent Failing", "EndEvent"}));

    // The fragment that ran well above is now refused: the event opens and closes with no marker
    // between, as no command is reached.
    context->SetIsAborted(true);
    device->ClearLog();
    EXPECT_FALSE(interpreter->RenderFragment(good));
    EXPECT_EQ(Events(), (std::vector<std::string>{"BeginEvent Good", "EndEvent"}));
    context->SetIsAborted(false);
}
} // namespace ScriptTests
