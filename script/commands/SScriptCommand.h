#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/strings/KString.h"

namespace Vyx
{
namespace Objects
{
class UString;
}
namespace Graphics
{
// One argument of a script command. Arguments are held as text; `Value` caches
// the text converted once when the command was added (an int, a float, a
// bool, four floats, four ints or four doubles by command and position).
// `NeedsLookup` marks a non-empty text that did not convert: the handlers
// then read it as the name of a script variable on every run.
struct VYX_GRAPHICS_API Argument
{
    union ArgumentValue
    {
        int ints[8];
        float floats[8];
        double doubles[4];
        bool flag;
    };

    Objects::UString* Text;
    ArgumentValue Value;
    bool NeedsLookup;

    int AsInt() const { return Value.ints[0]; }
    float AsFloat() const { return Value.floats[0]; }
    bool AsBool() const { return Value.flag; }
    const float* Floats() const { return Value.floats; }
    const int* Ints() const { return Value.ints; }
    const double* Doubles() const { return Value.doubles; }
    void Clear()
    {
        Text = nullptr;
        Value = ArgumentValue{};
        NeedsLookup = false;
    }
};
static_assert(sizeof(Argument) == 48, "an argument takes six words of a command list");

// One command record of a command list: three header words, then six words
// per argument slot (at least one slot is always reserved). Records live in
// the word array of their list (SScriptCommands); a stand-alone record holds
// one slot.
class VYX_GRAPHICS_API SScriptCommand
{
public:
    static constexpr int kHeaderWords = 3;
    static constexpr int kArgumentWords = 6;

    // The shared empty argument: every position at or beyond ArgCount().
    static Argument mEmptyArgument;

    SScriptCommand() { Reset(); }
    ~SScriptCommand() { Reset(); }

    // Words a record with `count` arguments takes: 9 for none or one, up to 39 for six.
    static int WordsFor(int count) { return kHeaderWords + kArgumentWords * (count > 1 ? count : 1); }

    Objects::UString* Name() const { return mName; }
    int InternalID() const { return mInternalID; }
    int NextCommandOffset() const { return mNextCommandOffset; }
    int ArgCount() const { return mArgCount; }

    // Position i: the stored argument when i < ArgCount(), else mEmptyArgument.
    const Argument& Arg(int i) const { return i >= 0 && i < mArgCount ? Slots()[i] : mEmptyArgument; }
    const Argument& Arg0() const { return Arg(0); }
    const Argument& Arg1() const { return Arg(1); }
    const Argument& Arg2() const { return Arg(2); }
    const Argument& Arg3() const { return Arg(3); }
    const Argument& Arg4() const { return Arg(4); }
    const Argument& Arg5() const { return Arg(5); }
    // The stored argument for the handlers to refresh its cached value, or
    // null at or beyond ArgCount().
    Argument* MutableArg(int i) { return i >= 0 && i < mArgCount ? Slots() + i : nullptr; }

    // The name, "(", " " and argument 0's text when it has one, ", " and the
    // text of each further argument that has one, ")".
    Objects::KString ToString() const;

    // Name null, identifier and next offset -1, no arguments.
    void Reset()
    {
        mName = nullptr;
        mInternalID = -1;
        mNextCommandOffset = -1;
        mArgCount = 0;
        mReserved = 0;
        mFirst.Clear();
    }

private:
    friend class SScriptCommands;
    // The slots run on past the record's own first slot into the list's
    // words, so they are addressed from the record's start.
    Argument* Slots()
    {
        return reinterpret_cast<Argument*>(reinterpret_cast<uintptr_t>(this) + kHeaderBytes);
    }
    const Argument* Slots() const
    {
        return reinterpret_cast<const Argument*>(reinterpret_cast<uintptr_t>(this) + kHeaderBytes);
    }
    static constexpr uintptr_t kHeaderBytes = 8 * kHeaderWords;

    Objects::UString* mName;
    int mInternalID;
    int mNextCommandOffset;
    int mArgCount;
    int mReserved;
    Argument mFirst; // further slots follow in the list's words
};
static_assert(sizeof(SScriptCommand) == 8 * (SScriptCommand::kHeaderWords + SScriptCommand::kArgumentWords),
              "a record is three header words and its argument slots");
} // namespace Graphics
} // namespace Vyx
