/*
 * Keeps script commands as records of varying length in one array of 64-bit words, chained by word
 * offsets. Adding from text interns the name, finds its identifier and converts the arguments by a
 * rule per command and position; the second InsertCommand then puts the record at the end of the
 * array and links it in at the requested place. The commands' order is therefore that of the
 * chain, not of storage, and offset -1 ends it. Growth can move the words, so links are offsets
 * rather than pointers.
 */
#include "script/commands/SScriptCommands.h"

#include <cstring>

#include "platform/objects/strings/UString.h"
#include "script/commands/SScriptCommandIterator.h"
#include "script/commands/ScriptCommandTable.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

namespace
{
bool IsEmptyText(const UString* text)
{
    return !text || text->Length() == 0;
}

// How one argument position is converted when a command is added from text.
enum EConversion
{
    eKeepText,
    eToInt,
    eToFloat,
    eToBool,
    eToTwoFloatsTwice, // (x, y) stored as (x, y, x, y)
    eToFourFloats,
    eToFourInts,
};

struct PositionRule
{
    EConversion conversion = eKeepText;
    // Whether an empty text takes a default, whether that default counts as
    // present, and the default itself.
    bool hasDefault = false;
    bool defaultPresent = false;
    // The empty braces zero all eight ints, and so the whole union, which lets Defaulted set just
    // the first values.
    Argument::ArgumentValue value{};
};

PositionRule Rule(EConversion conversion)
{
    PositionRule r;
    r.conversion = conversion;
    return r;
}

// Writes the default into the same union member that Convert would fill for this conversion. A
// default bypasses Convert, so for eToTwoFloatsTwice the caller must pass the pair already
// doubled, as (1, 1, 1, 1).
PositionRule Defaulted(EConversion conversion, bool present, float a = 0, float b = 0, float c = 0,
                       float d = 0)
{
    PositionRule r = Rule(conversion);
    r.hasDefault = true;
    r.defaultPresent = present;
    if (conversion == eToInt || conversion == eToFourInts)
    {
        r.value.ints[0] = int(a);
        r.value.ints[1] = int(b);
        r.value.ints[2] = int(c);
        r.value.ints[3] = int(d);
    }
    else if (conversion == eToBool)
        r.value.flag = a != 0;
    else
    {
        r.value.floats[0] = a;
        r.value.floats[1] = b;
        r.value.floats[2] = c;
        r.value.floats[3] = d;
    }
    return r;
}

// Positions without a case here keep their text unconverted. A new command that wants cached
// values needs its positions listed, with the conversion matching the accessor its handler reads.
PositionRule RuleFor(int id, int position)
{
    switch (id)
    {
    case eCommandAcquireBuffer:
        if (position == 2 || position == 3)
            return Defaulted(eToInt, true);
        break;
    case eCommandAcquireTarget:
        if (position == 3)
            return Defaulted(eToTwoFloatsTwice, true, 1, 1, 1, 1);
        break;
    case eCommandSetTarget:
    case eCommandSetUnorderedAccessView:
        if (position == 0)
            return Defaulted(eToInt, true);
        break;
    case eCommandSetDepthStencil:
        if (position == 1)
            return Defaulted(eToBool, false, 1);
        break;
    case eCommandSetCamera:
        if (position == 1)
            return Defaulted(eToInt, true);
        break;
    case eCommandSetViewport:
        if (position == 0)
            return Defaulted(eToFourFloats, true, 0, 0, 1, 1);
        break;
    case eCommandSetScissorRect:
        if (position == 0)
            return Defaulted(eToFourFloats, true, 0, 0, 1, 1);
        if (position == 1)
            return Defaulted(eToInt, true);
        break;
    case eCommandAddClippingPlane:
        if (position == 0)
            return Defaulted(eToFourFloats, true);
        break;
    case eCommandEnableSRGBWrite:
        if (position == 0)
            return Defaulted(eToBool, false, 0);
        break;
    case eCommandClear:
        // No defaults for this command: an empty text leaves the value at the zeros set by Clear()
        // and does not extend the argument count by itself.
        if (position == 0)
            return Rule(eToFourFloats);
        if (position == 1)
            return Rule(eToFloat);
        if (position == 2 || position == 3)
            return Rule(eToInt);
        break;
    case eCommandClearRegion:
        if (position == 0 || position == 3)
            return Rule(eToFourFloats);
        if (position == 1)
            return Rule(eToFloat);
        if (position == 2 || position == 4)
            return Rule(eToInt);
        break;
    case eCommandClearUnorderedAccessView:
        if (position == 1)
        {
            // Always present; an absent text leaves the four ints at 0.
            PositionRule r = Defaulted(eToFourInts, true);
            return r;
        }
        break;
    default:
        break;
    }
    return PositionRule();
}

// Needs a non-null text, which the caller ensures by testing IsEmptyText first. False means the
// text is no literal of the wanted kind, and the caller then marks the argument for lookup.
bool Convert(EConversion conversion, const UString* text, Argument::ArgumentValue& value)
{
    const wchar* t = text->Text();
    switch (conversion)
    {
    case eToInt:
        return ScriptInterpreter::ConvertInt(t, &value.ints[0]);
    case eToFloat:
        return ScriptInterpreter::ConvertFloat(t, &value.floats[0]);
    case eToBool:
        return ScriptInterpreter::ConvertBool(t, &value.flag);
    case eToTwoFloatsTwice:
        if (!ScriptInterpreter::ConvertFloatCSL(t, 2, value.floats))
            return false;
        // The pair fills all four floats: 0.5 and 2 are stored as (0.5, 2, 0.5, 2).
        value.floats[2] = value.floats[0];
        value.floats[3] = value.floats[1];
        return true;
    case eToFourFloats:
        return ScriptInterpreter::ConvertFloatCSL(t, 4, value.floats);
    case eToFourInts:
        return ScriptInterpreter::ConvertIntCSL(t, 4, value.ints);
    case eKeepText:
        break;
    }
    return true;
}
} // namespace

// Links are offsets into the words, so a full copy of the words keeps the chain valid without any
// adjustment.
SScriptCommands::SScriptCommands(const SScriptCommands& other)
    : Objects::_ArrayList<unsigned long long>(other), mCommandCount(other.mCommandCount),
      mFirstCommandOffset(other.mFirstCommandOffset), mLastCommandOffset(other.mLastCommandOffset)
{
    if (Count() != other.Count())
    {
        // The words could not be copied: an empty list rather than dangling offsets.
        mCommandCount = 0;
        mFirstCommandOffset = mLastCommandOffset = -1;
    }
}

SScriptCommands& SScriptCommands::operator=(const SScriptCommands& other)
{
    if (this == &other)
        return *this;
    Objects::_ArrayList<unsigned long long>::operator=(other);
    if (Count() == other.Count())
    {
        mCommandCount = other.mCommandCount;
        mFirstCommandOffset = other.mFirstCommandOffset;
        mLastCommandOffset = other.mLastCommandOffset;
    }
    else
        Clear();
    return *this;
}

// Also gives up the words of removed commands, which RemoveCommand leaves in the array; the next
// record starts at offset 0 again.
void SScriptCommands::Clear()
{
    SetCount(0);
    mCommandCount = 0;
    mFirstCommandOffset = -1;
    mLastCommandOffset = -1;
}

// Adds nothing when the name is null or not in the command table. A negative position appends. The
// result of the second overload is not passed on, so a caller that must know whether the list grew
// has to compare the command count.
void SScriptCommands::InsertCommand(int position, const wchar* name, const wchar* arg0, const wchar* arg1,
                                    const wchar* arg2, const wchar* arg3, const wchar* arg4,
                                    const wchar* arg5)
{
    ScriptCommandTable::InternNames();
    if (!name)
        return;
    UString* interned = Objects::Intern(name);
    const int id = ScriptCommandTable::IdOf(interned);
    if (id < 0)
        return;

    const wchar* texts[ScriptCommandTable::kMaxArguments] = {arg0, arg1, arg2, arg3, arg4, arg5};
    Argument args[ScriptCommandTable::kMaxArguments];
    int count = 0;
    for (int i = 0; i < ScriptCommandTable::kMaxArguments; ++i)
    {
        Argument& a = args[i];
        a.Clear();
        a.Text = texts[i] ? Objects::Intern(texts[i]) : nullptr;
        bool present = a.Text != nullptr;
        const PositionRule rule = RuleFor(id, i);
        if (rule.conversion != eKeepText)
        {
            if (IsEmptyText(a.Text))
            {
                if (rule.hasDefault)
                {
                    a.Value = rule.value;
                    // A default that does not count as present leaves the argument count alone; it
                    // is stored only if this or a later position is present.
                    present = present || rule.defaultPresent;
                }
            }
            else if (!Convert(rule.conversion, a.Text, a.Value))
                a.NeedsLookup = true;
        }
        // The count reaches to the last present position, so gaps before it are stored as slots
        // with null text and absent positions after it are dropped. An eCommandAcquireTarget given
        // only argument 0 gets four slots, because the default of position 3 counts as present.
        if (present)
            count = i + 1;
    }
    InsertCommand(position < 0 ? mCommandCount : position, interned, id, args, count);
}

// Expects an interned name, since the searches compare pointers, and arguments already converted;
// with null args the slots are cleared. The count is clamped to 0 to kMaxArguments. False is
// returned before the chain or the command count changes.
bool SScriptCommands::InsertCommand(int position, UString* name, int id, const Argument* args, int count)
{
    if (!name)
        return false;
    if (count < 0)
        count = 0;
    if (count > ScriptCommandTable::kMaxArguments)
        count = ScriptCommandTable::kMaxArguments;

    const int words = SScriptCommand::WordsFor(count);
    const int offset = Count();
    if (offset + words > Capacity())
    {
        // Grows to about twice the used words, or to the exact need when that is more. From
        // capacity 0, a record of 9 words gets 9, as 2 is too few; a following one with two
        // arguments needs 9 + 15 = 24, which beats 20.
        long long want = 2LL * offset + 2;
        if (want < offset + words)
            want = offset + words;
        if (want > 0x7FFFFFFF || !SetCapacity(int(want)))
            return false;
    }
    SetCount(offset + words);
    unsigned long long* base = Data() + offset;
    // A record without arguments still has one slot, which the loop below does not reach; zeroing
    // makes it an empty argument.
    std::memset(static_cast<void*>(base), 0, size_t(words) * sizeof(unsigned long long));

    // Fetched only after the array has grown, as a pointer taken earlier could refer to the old
    // storage.
    SScriptCommand* record = GetCommandByOffset(offset);
    record->mName = name;
    record->mInternalID = id;
    record->mNextCommandOffset = -1;
    record->mArgCount = count;
    for (int i = 0; i < count; ++i)
    {
        if (args)
            record->Slots()[i] = args[i];
        else
            record->Slots()[i].Clear();
    }

    if (mCommandCount == 0)
    {
        mFirstCommandOffset = mLastCommandOffset = offset;
    }
    else if (position >= mCommandCount)
    {
        GetCommandByOffset(mLastCommandOffset)->mNextCommandOffset = offset;
        mLastCommandOffset = offset;
    }
    else if (position <= 0)
    {
        // The new record leads the chain though it lies last in the array: with A at offset 0 and
        // B of 9 words added at position 0 behind it, first becomes 9, B's next is 0 and last
        // stays 0.
        record->mNextCommandOffset = mFirstCommandOffset;
        mFirstCommandOffset = offset;
    }
    else
    {
        // Here 0 < position < mCommandCount, so the walk stops at the record before the wanted
        // place, which has a successor; the last offset needs no change. For position 1 the loop
        // does not run and the first record is the predecessor.
        SScriptCommand* previous = GetCommandByOffset(mFirstCommandOffset);
        for (int i = 1; i < position; ++i)
            previous = GetCommandByOffset(previous->mNextCommandOffset);
        record->mNextCommandOffset = previous->mNextCommandOffset;
        previous->mNextCommandOffset = offset;
    }
    ++mCommandCount;
    return true;
}

// Removes the first command whose name is this very pointer; later ones of the same name stay. The
// record is only unlinked: its words remain in the array, so the offsets of the other records stay
// valid.
bool SScriptCommands::RemoveCommand(UString* name)
{
    if (!name || mCommandCount == 0)
        return false;
    int previous = -1;
    for (int offset = mFirstCommandOffset; offset >= 0;)
    {
        SScriptCommand* record = GetCommandByOffset(offset);
        // Read before Reset below sets the record's own link to -1.
        const int next = record->mNextCommandOffset;
        if (record->mName == name)
        {
            if (previous < 0)
                mFirstCommandOffset = next;
            else
                GetCommandByOffset(previous)->mNextCommandOffset = next;
            if (offset == mLastCommandOffset)
                mLastCommandOffset = previous;
            record->Reset();
            --mCommandCount;
            if (mCommandCount == 0)
                mFirstCommandOffset = mLastCommandOffset = -1;
            return true;
        }
        previous = offset;
        offset = next;
    }
    return false;
}

// Gives the place in the chain of the first command with this name pointer, or -1, and so also
// serves to test whether a name is there.
int SScriptCommands::IndexOf(UString* name) const
{
    int index = 0;
    for (int offset = mFirstCommandOffset; offset >= 0; ++index)
    {
        const SScriptCommand* record = GetCommandByOffset(offset);
        if (record->mName == name)
            return index;
        offset = record->mNextCommandOffset;
    }
    return -1;
}

// There is one empty record per thread, so a reference from an earlier call sees its contents
// reset by the next call on that thread.
SScriptCommand& SScriptCommands::EmptyCommand()
{
    // Reset before every hand-out, in case a caller wrote into it.
    thread_local SScriptCommand empty;
    empty.Reset();
    return empty;
}

// An index past the end answers the last command and a negative one the first; the empty record
// comes back only from an empty list.
SScriptCommand& SScriptCommands::Command(int index)
{
    if (mCommandCount == 0)
        return EmptyCommand();
    SScriptCommand* record = GetCommandByOffset(mFirstCommandOffset);
    for (int i = 0; i < index && record->mNextCommandOffset >= 0; ++i)
        record = GetCommandByOffset(record->mNextCommandOffset);
    return *record;
}

// When no command has the name, the last command is returned, not the empty one. Callers that must
// tell the cases apart can compare the result's Name() or ask IndexOf first.
SScriptCommand& SScriptCommands::Command(UString* name)
{
    if (mCommandCount == 0)
        return EmptyCommand();
    for (int offset = mFirstCommandOffset; offset >= 0;)
    {
        SScriptCommand* record = GetCommandByOffset(offset);
        if (record->mName == name)
            return *record;
        offset = record->mNextCommandOffset;
    }
    return *GetCommandByOffset(mLastCommandOffset);
}

// The iterator starts before the first command, so it has to be stepped once before Current()
// answers a record.
SScriptCommandIterator SScriptCommands::GetIterator() const
{
    return SScriptCommandIterator(*this);
}
} // namespace Graphics
} // namespace Vyx
