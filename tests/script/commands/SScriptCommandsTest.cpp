/*
 * Pins down how SScriptCommands stores script commands: which are accepted, how argument texts are
 * converted when a command is added, and how records are linked, removed, copied and walked.
 * Commands are packed as records into one run of words and chained by offsets, so the order seen
 * through indices and iterators is the linked one and not the order of adding. Texts are interned
 * and compared by pointer. The last test checks the fixed table that maps command names and
 * argument names to numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/objects/strings/UString.h"
#include "script/commands/SScriptCommandIterator.h"
#include "script/commands/SScriptCommands.h"
#include "script/commands/ScriptCommandTable.h"

namespace ScriptTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

std::string Utf8(const Objects::KString& text)
{
    return OS::Utf16ToUtf8(text.TextData());
}

// The names of the commands in linked order.
std::vector<std::string> Names(const SScriptCommands& list)
{
    std::vector<std::string> names;
    SScriptCommandIterator it = list.GetIterator();
    // Next answers null after the last record, which ends the loop; calling it once more would
    // start again at the first.
    while (SScriptCommand* c = it.Next())
        names.push_back(OS::Utf16ToUtf8(c->Name()->Text()));
    return names;
}

TEST(SScriptCommandsTest, NamesAreCaseSensitiveAndUnknownNamesAddNothing)
{
    SScriptCommands list;
    // Position -1 appends. This call is refused because the name begins with a small s, the next
    // for an unknown name and the third for a null name.
    list.InsertCommand(-1, u"setTarget", u"1", u"x");
    list.InsertCommand(-1, u"NoSuchCommand", u"1");
    list.InsertCommand(-1, nullptr, u"1");
    EXPECT_EQ(list.CommandCount(), 0);
    EXPECT_EQ(list.Count(), 0) << "no words are reserved for refused commands";

    list.InsertCommand(-1, u"SetTarget", nullptr, u"final");
    ASSERT_EQ(list.CommandCount(), 1);
    const SScriptCommand& c = list.Command(0);
    EXPECT_EQ(c.InternalID(), eCommandSetTarget);
    // The count reaches up to the last argument present, so the missing first one is still
    // counted.
    EXPECT_EQ(c.ArgCount(), 2);
    EXPECT_EQ(c.Arg0().Text, nullptr);
    EXPECT_EQ(c.Arg0().AsInt(), 0) << "an absent index is slot 0";
    EXPECT_EQ(c.Arg1().Text, Objects::Intern(u"final"));
}

// The conversions done once when a command is added from text.
struct PreConversionCase
{
    // The label becomes part of the test's name, so it has to be unique within the table and made
    // of characters that googletest accepts.
    const char* label;
    const wchar* name;
    std::vector<const wchar*> args;
    int argCount;
    // The one argument whose converted values and lookup flag are checked; it may lie beyond
    // argCount.
    int position;
    std::vector<float> floats; // expected floats at `position` (or ints, as floats)
    bool ints;
    // True where the text is no literal and has to be resolved as a variable when the script runs.
    bool needsLookup;
};

class PreConversionTest : public ::testing::TestWithParam<PreConversionCase>
{
};

TEST_P(PreConversionTest, ConvertsDefaultsAndCounts)
{
    const PreConversionCase& k = GetParam();
    SScriptCommands list;
    // Arguments that a case leaves out stay null, just as if the caller had not passed them.
    const wchar* a[6] = {};
    for (size_t i = 0; i < k.args.size(); ++i)
        a[i] = k.args[i];
    list.InsertCommand(-1, k.name, a[0], a[1], a[2], a[3], a[4], a[5]);
    ASSERT_EQ(list.CommandCount(), 1);
    const SScriptCommand& c = list.Command(0);
    EXPECT_EQ(c.ArgCount(), k.argCount);
    const Argument& arg = c.Arg(k.position);
    EXPECT_EQ(arg.NeedsLookup, k.needsLookup);
    // An empty list of floats skips this loop, so such a case checks only the count and the lookup
    // flag.
    for (size_t i = 0; i < k.floats.size(); ++i)
    {
        if (k.ints)
        {
            EXPECT_EQ(arg.Ints()[i], int(k.floats[i])) << "value " << i;
        }
        else
        {
            EXPECT_FLOAT_EQ(arg.Floats()[i], k.floats[i]) << "value " << i;
        }
    }
}

// A default counts as a present argument: SetViewport without arguments has one, the box 0,0,1,1,
// while EnableSRGBWrite has none. Two relative sizes are repeated to fill four values, so
// \"0.5,0.25\" becomes 0.5, 0.25, 0.5, 0.25. Text that is no number, such as \"vp\" or
// \"depthVar\", leaves zeros and asks for a lookup. Declare keeps its value as text only, so the
// floats of \"1.5\" stay 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, PreConversionTest,
    ::testing::Values(
        PreConversionCase{"ViewportDefault", u"SetViewport", {}, 1, 0, {0, 0, 1, 1}, false, false},
        PreConversionCase{"ViewportVariable", u"SetViewport", {u"vp"}, 1, 0, {0, 0, 0, 0}, false, true},
        PreConversionCase{
            "ViewportLiteral", u"SetViewport", {u"0,0,0.5,0.5"}, 1, 0, {0, 0, 0.5f, 0.5f}, false, false},
        PreConversionCase{
            "RelSizeDefault", u"AcquireTarget", {u"t", u"final"}, 4, 3, {1, 1, 1, 1}, false, false},
        PreConversionCase{"RelSizeTwice",
                          u"AcquireTarget",
                          {u"t", u"final", nullptr, u"0.5,0.25"},
                          4,
                          3,
                          {0.5f, 0.25f, 0.5f, 0.25f},
                          false,
                          false},
        PreConversionCase{"DepthStencilOnlyValue", u"SetDepthStencil", {u"ds"}, 1, 1, {}, false, false},
        PreConversionCase{"SRGBNotPresent", u"EnableSRGBWrite", {}, 0, 0, {}, false, false},
        PreConversionCase{"ScissorBoth", u"SetScissorRect", {}, 2, 1, {0}, true, false},
        PreConversionCase{"CameraIndex", u"SetCamera", {u"cam"}, 2, 1, {0}, true, false},
        PreConversionCase{"BufferSizes", u"AcquireBuffer", {u"b", u"NULL"}, 4, 3, {0}, true, false},
        PreConversionCase{"ClearNoDefaults", u"Clear", {nullptr, u"1.0"}, 2, 1, {1.0f}, false, false},
        PreConversionCase{"ClearBadDepth", u"Clear", {nullptr, u"depthVar"}, 2, 1, {0}, false, true},
        PreConversionCase{"ClearRegionBox",
                          u"ClearRegion",
                          {nullptr, nullptr, nullptr, u"0.25,0.25,0.75,0.75"},
                          4,
                          3,
                          {0.25f, 0.25f, 0.75f, 0.75f},
                          false,
                          false},
        PreConversionCase{
            "UavAlwaysPresent", u"ClearUnorderedAccessView", {u"buf"}, 2, 1, {0, 0, 0, 0}, true, false},
        PreConversionCase{
            "UavInts", u"ClearUnorderedAccessView", {u"buf", u"1,2,3,4"}, 2, 1, {1, 2, 3, 4}, true, false},
        PreConversionCase{"TextOnly", u"Declare", {u"x", u"float", u"1.5"}, 3, 2, {0}, false, false}),
    [](const ::testing::TestParamInfo<PreConversionCase>& info) { return std::string(info.param.label); });

TEST(SScriptCommandsTest, PositionsBeyondTheCountAreTheSharedEmptyArgument)
{
    SScriptCommands list;
    list.InsertCommand(-1, u"SetDepthStencil", u"ds");
    const SScriptCommand& c = list.Command(0);
    EXPECT_EQ(c.ArgCount(), 1);
    // The addresses are compared: positions past the count share one static object, so callers may
    // read them without a check but must not write to them.
    EXPECT_EQ(&c.Arg1(), &SScriptCommand::mEmptyArgument);
    EXPECT_EQ(c.Arg1().Text, nullptr);
    EXPECT_FALSE(c.Arg1().NeedsLookup);
}

TEST(SScriptCommandsTest, ToStringPrintsThePresentTexts)
{
    SScriptCommands list;
    list.InsertCommand(-1, u"Call", u"Sorter", nullptr, nullptr, u"list");
    const SScriptCommand& c = list.Command(0);
    EXPECT_EQ(c.ArgCount(), 4);
    // Absent texts in the middle leave no gap: of four arguments only the first and the last are
    // printed. The first text follows a space and later ones a comma, so an absent first argument
    // shows as \"(, final)\" below.
    EXPECT_EQ(Utf8(c.ToString()), "Call( Sorter, list)");
    list.InsertCommand(-1, u"EndFrame");
    EXPECT_EQ(Utf8(list.Command(1).ToString()), "EndFrame()");
    list.InsertCommand(-1, u"SetTarget", nullptr, u"final");
    EXPECT_EQ(Utf8(list.Command(2).ToString()), "SetTarget(, final)");
}

TEST(SScriptCommandsTest, InsertsAtPositionsInLinkedOrder)
{
    SScriptCommands list;
    list.InsertCommand(-1, u"BeginFrame");
    list.InsertCommand(-1, u"Clear");
    list.InsertCommand(-1, u"EndFrame");
    list.InsertCommand(0, u"Nop");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Nop", "BeginFrame", "Clear", "EndFrame"}));
    // Position 2 places the new record before the one that had index 2, so Clear moves from 2 to
    // 3.
    list.InsertCommand(2, u"ReleaseAll");
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"Nop", "BeginFrame", "ReleaseAll", "Clear", "EndFrame"}));
    // With five commands in the list, position 5 equals the count and appends; the last offset has
    // to follow to the new record.
    list.InsertCommand(5, u"Else");
    EXPECT_EQ(Names(list).back(), "Else");
    EXPECT_EQ(list.GetCommandByOffset(list.LastCommandOffset())->Name(), Objects::Intern(u"Else"));
    // Clear was the second command added but is fourth in linked order, and the index follows the
    // links.
    EXPECT_EQ(list.IndexOf(Objects::Intern(u"Clear")), 3);
    EXPECT_EQ(list.CommandCount(), 6);
}

TEST(SScriptCommandsTest, RemovingKeepsTheEndsLinked)
{
    SScriptCommands list;
    list.InsertCommand(-1, u"Clear");
    EXPECT_TRUE(list.RemoveCommand(Objects::Intern(u"Clear")));
    EXPECT_EQ(list.CommandCount(), 0);
    // Removing the only command has to reset both ends to -1. An end left on the old record would
    // make the next insert link behind something that is gone.
    EXPECT_EQ(list.FirstCommandOffset(), -1);
    EXPECT_EQ(list.LastCommandOffset(), -1);
    list.InsertCommand(-1, u"EndFrame");
    EXPECT_EQ(list.FirstCommandOffset(), list.LastCommandOffset());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"EndFrame"}));

    SScriptCommands three;
    three.InsertCommand(-1, u"BeginFrame");
    three.InsertCommand(-1, u"Clear");
    three.InsertCommand(-1, u"EndFrame");
    EXPECT_FALSE(three.RemoveCommand(Objects::Intern(u"Render")));
    EXPECT_FALSE(three.RemoveCommand(nullptr));
    EXPECT_TRUE(three.RemoveCommand(Objects::Intern(u"EndFrame")));
    // Removing the last record moves the end back to its predecessor, so the Nop appended next is
    // chained behind Clear.
    EXPECT_EQ(three.GetCommandByOffset(three.LastCommandOffset())->Name(), Objects::Intern(u"Clear"));
    three.InsertCommand(-1, u"Nop");
    EXPECT_EQ(Names(three), (std::vector<std::string>{"BeginFrame", "Clear", "Nop"}));
    // The word count is taken before Clear, to show that the capacity does not shrink below what
    // was in use.
    const int words = three.Count();
    three.Clear();
    EXPECT_EQ(three.CommandCount(), 0);
    EXPECT_GE(three.Capacity(), words) << "the storage stays";
}

TEST(SScriptCommandsTest, LookupsOnEmptyAndMissing)
{
    SScriptCommands list;
    EXPECT_EQ(list.IndexOf(Objects::Intern(u"Clear")), -1);
    // An empty list hands out a reset record instead of reading before its words.
    EXPECT_EQ(list.Command(0).InternalID(), -1);
    EXPECT_EQ(list.Command(0).Name(), nullptr);
    EXPECT_EQ(list.Command(Objects::Intern(u"Clear")).InternalID(), -1);

    list.InsertCommand(-1, u"BeginFrame");
    list.InsertCommand(-1, u"EndFrame");
    // On a list that is not empty, a name that is not found yields the last command and not a
    // reset record. Use IndexOf, which answers -1, to learn whether a command exists.
    EXPECT_EQ(list.Command(Objects::Intern(u"Render")).Name(), Objects::Intern(u"EndFrame"));
    // Indices are clamped to the ends: -3 gives the first command and 9 the last.
    EXPECT_EQ(list.Command(-3).Name(), Objects::Intern(u"BeginFrame"));
    EXPECT_EQ(list.Command(9).Name(), Objects::Intern(u"EndFrame"));
}

TEST(SScriptCommandsTest, RecordSizes)
{
    SScriptCommands list;
    list.InsertCommand(-1, u"EndFrame");
    // Sizes are counted in words. A record without arguments takes 9, SetState with two arguments
    // 9 + 6 = 15, and AcquireTarget with six 9 + 30 = 39, so arguments do not all take the same
    // room. Count is the running sum, 63 at the end.
    EXPECT_EQ(list.Count(), 9);
    list.InsertCommand(-1, u"AcquireTarget", u"a", u"b", u"c", u"d", u"e", u"f");
    EXPECT_EQ(list.Count(), 9 + 39);
    list.InsertCommand(-1, u"SetState", u"a", u"b");
    EXPECT_EQ(list.Count(), 9 + 39 + 15);
}

TEST(SScriptCommandsTest, CopiesCarryTheLinkedOrder)
{
    SScriptCommands list;
    list.InsertCommand(-1, u"BeginFrame");
    // Declare is stored second but linked first, so a copy that took over the words without the
    // links would show the wrong order.
    list.InsertCommand(0, u"Declare", u"x", u"float", u"2");
    SScriptCommands copy(list);
    SScriptCommands assigned;
    // The command already in the target of the assignment has to vanish, not be merged.
    assigned.InsertCommand(-1, u"Clear");
    assigned = list;
    // Changing the source after both copies shows that they hold storage of their own.
    list.InsertCommand(-1, u"EndFrame");
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"Declare", "BeginFrame"}));
    EXPECT_EQ(Names(assigned), (std::vector<std::string>{"Declare", "BeginFrame"}));
    EXPECT_EQ(copy.Command(0).Arg2().Text, Objects::Intern(u"2"));
}

TEST(SScriptCommandIteratorTest, StartsAgainAfterRunningPastTheEnd)
{
    SScriptCommands list;
    SScriptCommandIterator empty = list.GetIterator();
    EXPECT_FALSE(empty.MoveNext());
    list.InsertCommand(-1, u"BeginFrame");
    list.InsertCommand(-1, u"EndFrame");
    SScriptCommandIterator it = list.GetIterator();
    // A new iterator stands before the first command, so Current is null until the first move.
    EXPECT_EQ(it.Current(), nullptr);
    EXPECT_TRUE(it.MoveNext());
    EXPECT_EQ(it.Current()->Name(), Objects::Intern(u"BeginFrame"));
    EXPECT_TRUE(it.MoveNext());
    EXPECT_FALSE(it.MoveNext());
    // Running past the end brings the offset back to -1, the same state as a new iterator, so the
    // next step begins at the first command. A loop must therefore stop at the first false or
    // null.
    EXPECT_EQ(it.Offset(), -1);
    EXPECT_EQ(it.Next()->Name(), Objects::Intern(u"BeginFrame"));
}

TEST(SScriptCommandIteratorTest, AssignmentRebindsWithoutTouchingEitherList)
{
    SScriptCommands first, second;
    first.InsertCommand(-1, u"BeginFrame");
    second.InsertCommand(-1, u"Clear");
    second.InsertCommand(-1, u"EndFrame");
    SScriptCommandIterator a = first.GetIterator();
    SScriptCommandIterator b = second.GetIterator();
    b.MoveNext();
    // Assignment takes over both the list and the position: a now stands on Clear in the second
    // list, and its Next goes on to EndFrame.
    a = b;
    EXPECT_EQ(&a.List(), &second);
    EXPECT_EQ(a.Current()->Name(), Objects::Intern(u"Clear"));
    EXPECT_EQ(a.Next()->Name(), Objects::Intern(u"EndFrame"));
    EXPECT_EQ(Names(first), (std::vector<std::string>{"BeginFrame"})) << "the first list is left as it was";
    EXPECT_EQ(Names(second), (std::vector<std::string>{"Clear", "EndFrame"}));
}

TEST(ScriptCommandTableTest, NamesAndArgumentPositions)
{
    EXPECT_EQ(ScriptCommandTable::IdOf(Objects::Intern(u"ClearUnorderedAccessView")), 46);
    // 47 is the highest id in the table; 48 lies beyond it and gives null instead of a name.
    EXPECT_EQ(ScriptCommandTable::Name(47), Objects::Intern(u"AbortableCommand_End___"));
    EXPECT_EQ(ScriptCommandTable::Name(48), nullptr);
    // Positions count from 0, and a name the command does not have gives -1. The source is at 1
    // because CopyDepthStencil takes its destination first.
    EXPECT_EQ(ScriptCommandTable::ArgumentPosition(eCommandCopyDepthStencil, Objects::Intern(u"srcName")), 1);
    EXPECT_EQ(ScriptCommandTable::ArgumentPosition(eCommandClear, Objects::Intern(u"value")), -1);
    EXPECT_EQ(ScriptCommandTable::ArgumentName(eCommandSetDrawMethod, 0), nullptr);
    EXPECT_TRUE(ScriptCommandTable::IsAbortable(eCommandRender));
    // The end marker has an id and a name like a command, but does not itself count as abortable.
    EXPECT_FALSE(ScriptCommandTable::IsAbortable(eCommandAbortableEnd));
}
} // namespace ScriptTests
