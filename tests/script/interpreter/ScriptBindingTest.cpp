/*
 * Runs small scripts through the interpreter against a test device that logs its calls, and checks
 * how colour targets, the depth target and unordered access views are bound, cleared and copied.
 * Most tests fill a fragment with commands, run it with RenderFragment, and then compare the
 * device log, the bound slots or the last error with what is expected. Names starting with "::"
 * outlive the fragment that made them, so a later fragment in the same test can use targets
 * acquired by an earlier one. The log has to be emptied just before a run, or calls from the setup
 * would be counted too.
 */
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/Target.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
using ScriptBindingTest = ScriptTest;

TEST_F(ScriptBindingTest, TheDefaultDepthTargetFollowsColourTargetZero)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"AcquireTarget", u"::quarter", u"R8G8B8A8_UNORM", u"256,192");
    f->AddCommand(u"AcquireTarget", u"::full", u"R8G8B8A8_UNORM", u"1024,768");
    f->AddCommand(u"SetTarget", u"0", u"::quarter");
    // With no name given, the depth target is derived from colour slot 0, so slot 0 has to be
    // bound first; here that yields 256 by 192.
    f->AddCommand(u"SetDepthStencil", nullptr);
    f->AddCommand(u"Clear", u"0,0,0,1");
    device->ClearLog();
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    Devices::ATarget* depth = interpreter->FindParam(U(u"::currentDepthStencil"))->AsTarget();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->Width(), 256);
    EXPECT_EQ(depth->Height(), 192);
    EXPECT_TRUE(depth->IsDepthStencil());
    const std::vector<std::string> log = device->Log();
    const std::vector<std::string> expected = {"BindTargets 1 256x192:46 depth", "Clear 2 0 0 0 0 1 0"};
    // The two entries are searched for as an unbroken run, so any call logged between the binding
    // and the depth clear fails the test.
    EXPECT_NE(std::search(log.begin(), log.end(), expected.begin(), expected.end()), log.end())
        << "the fresh depth target is cleared to 1 right after binding";
    EXPECT_EQ(Logged("Clear 1 0 0 0 1 0 0").size(), 1u);

    ScriptFragment* g = Script(u"Full");
    g->AddCommand(u"SetTarget", u"0", u"::full");
    g->AddCommand(u"Clear", nullptr, u"1");
    ASSERT_TRUE(interpreter->RenderFragment(g));
    Devices::ATarget* replaced = interpreter->FindParam(U(u"::currentDepthStencil"))->AsTarget();
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->Width(), 1024) << "binding the full-size target replaces the depth target";
}

TEST_F(ScriptBindingTest, SlotsCountsAndRefusals)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"AcquireTarget", u"::a", u"R8G8B8A8_UNORM", u"8,8");
    f->AddCommand(u"SetTarget", u"0", u"::a");
    f->AddCommand(u"SetTarget", u"1", u"::a");
    // An unknown name does not fail the run; it empties slot 0. The count is the highest bound
    // slot plus one, so slot 1 alone still gives 2.
    f->AddCommand(u"SetTarget", u"0", u"unknown");
    ASSERT_TRUE(interpreter->RenderFragment(f));
    EXPECT_EQ(interpreter->BoundTarget(0), nullptr);
    EXPECT_EQ(interpreter->BoundTargetCount(), 2);

    ScriptFragment* g = Script(u"Refused");
    // Slots run from 0 to 7, so 8 is the first one out of range and stops the script.
    g->AddCommand(u"SetTarget", u"8", u"::a");
    EXPECT_FALSE(interpreter->RenderFragment(g));
    EXPECT_EQ(interpreter->LastError().ID(), eScriptErrorBinding);
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "SetTarget error.");

    ScriptFragment* h = Script(u"Uav");
    // The slot argument may be a variable: i holds 2, so ::a lands in slot 2. That binding stays
    // in place although the next command fails the run.
    h->AddCommand(u"Declare", u"i", u"int", u"2");
    h->AddCommand(u"SetTarget", u"i", u"::a");
    h->AddCommand(u"SetUnorderedAccessView", u"9", u"x");
    EXPECT_FALSE(interpreter->RenderFragment(h));
    EXPECT_EQ(interpreter->BoundTarget(2), interpreter->FindParam(U(u"::a"))->AsTarget())
        << "the slot comes from the int variable";
    EXPECT_EQ(interpreter->LastError().ID(), eScriptErrorBinding) << "slots beyond 0 to 7 are refused";
}

TEST_F(ScriptBindingTest, UnorderedAccessSlotsShrinkWhenEmptied)
{
    // The interpreter is called directly here, so a fragment must be pushed by hand to hold the
    // variable b, and popped again at the end.
    interpreter->PushCurrentFragment(Script());
    interpreter->AddNewParam(U(u"b"), AParameter::eBuffer, false)
        ->AsCountedObject(device->Caches().Buffers().Acquire(nullptr, 4, 16, nullptr, 0x110, 3, 4, true));
    interpreter->SetUnorderedAccessView(1, U(u"b"));
    interpreter->SetUnorderedAccessView(4, U(u"b"));
    // Slots 1 and 4 are bound, giving 4 + 1 = 5. Emptying slot 4 drops the count past the empty
    // slots 3 and 2 to 1 + 1 = 2, and emptying slot 1 leaves 0.
    EXPECT_EQ(interpreter->BoundUnorderedAccessViewCount(), 5);
    interpreter->SetUnorderedAccessView(4, U(u"NULL"));
    EXPECT_EQ(interpreter->BoundUnorderedAccessViewCount(), 2);
    interpreter->SetUnorderedAccessView(1, U(u"NULL"));
    EXPECT_EQ(interpreter->BoundUnorderedAccessViewCount(), 0);
    interpreter->PopCurrentFragment();
}

TEST_F(ScriptBindingTest, ClearFlagsRegionsAndDepthRange)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"AcquireTarget", u"::t", u"R8G8B8A8_UNORM", u"100,100");
    f->AddCommand(u"SetTarget", u"0", u"::t");
    f->AddCommand(u"SetDepthStencil", nullptr, u"false");
    f->AddCommand(u"Clear", u"1,0,0,1");
    f->AddCommand(u"Clear", nullptr, u"1.0");
    f->AddCommand(u"Clear", nullptr, nullptr, nullptr, u"7");
    // The bad depth cancels the whole command: the colour 1,1,1,1 given with it is missing from
    // the log as well.
    f->AddCommand(u"Clear", u"1,1,1,1", u"1.5");
    f->AddCommand(u"ClearRegion", u"0,1,0,1", nullptr, nullptr, u"0.25,0.25,0.75,0.75");
    device->ClearLog();
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    // The space at the end of the prefix keeps the ClearRegion entry out of this list.
    EXPECT_EQ(Logged("Clear "),
              (std::vector<std::string>{"Clear 1 1 0 0 1 0 0", "Clear 2 0 0 0 0 1 0", "Clear 7 0 0 0 0 0 0"}))
        << "a depth outside 0 to 1 clears nothing";
    const std::vector<std::string> regions = Logged("ClearRegion ");
    ASSERT_EQ(regions.size(), 1u);
    // Region corners are fractions of the target size: 0.25 and 0.75 of 100 give 25 and 75.
    EXPECT_EQ(regions[0].rfind("ClearRegion 25 25 75 75 1 ", 0), 0u) << regions[0];
    EXPECT_TRUE(Logged("BindTargets 1 100x100:46 nodepth").size() >= 1)
        << "useDefault false draws without depth";
}

TEST_F(ScriptBindingTest, CopiesClipTheBoxAndCopyTheSourceIntoTheDestination)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"AcquireTarget", u"::src", u"R8G8B8A8_UNORM", u"64,64");
    f->AddCommand(u"AcquireTarget", u"::dst", u"R8G8B8A8_UNORM", u"32,32");
    // The box starts at x = -10 and is 20 wide, so it covers -10 to 10. Clipping to the source
    // leaves 0 to 10, and the destination moves right by the same 10 columns that were cut off.
    f->AddCommand(u"CopyTarget", u"::src", u"::dst", u"-10,0", nullptr, u"20,8");
    f->AddCommand(u"CopyTarget", u"::src", u"::dst");
    device->ClearLog();
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    EXPECT_EQ(Logged("CopyRegion "), (std::vector<std::string>{"CopyRegion 0 0 10 8 to 10 0"}));
    EXPECT_EQ(Logged("CommandMode 2").size(), 1u);
    EXPECT_EQ(Logged("CopyTarget ").size(), 1u) << "two arguments copy the whole target";

    ScriptFragment* g = Script(u"Bad");
    g->AddCommand(u"CopyTarget", u"::src", u"::nothing");
    EXPECT_FALSE(interpreter->RenderFragment(g));
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Invalid parameter.");
    ScriptFragment* h = Script(u"Null");
    h->AddCommand(u"CopyDepthStencil", nullptr, u"::src");
    EXPECT_FALSE(interpreter->RenderFragment(h));
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Src or Dest target should not be NULL.");
}

} // namespace ScriptTests
