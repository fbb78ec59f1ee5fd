#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/os/OS.h"
#include "script/commands/SScriptCommand.h"

namespace Vyx
{
namespace Graphics
{
class SScriptCommandIterator;

// The ordered command list of a script. Records are packed one after another
// in an array of 64-bit words and addressed by offsets (word indices); the
// linked order, not the storage order, is the command order. Records are only
// ever appended to the storage: a removed record stays as a dead hole until
// the list is cleared. Growth may move the words, so offsets stay valid
// across inserts and record pointers do not.
class VYX_GRAPHICS_API SScriptCommands : public Objects::_ArrayList<unsigned long long>
{
public:
    SScriptCommands() = default;
    SScriptCommands(const SScriptCommands& other);
    SScriptCommands& operator=(const SScriptCommands& other);
    ~SScriptCommands() override = default;

    // Empties the list; the storage stays allocated.
    void Clear();

    // The textual insert: interns the name and the six texts (null stays
    // null), converts the arguments the command reads as numbers once, and
    // inserts at `position` (-1 appends). A null name or a name that is not a
    // command name adds nothing.
    void InsertCommand(int position, const wchar* name, const wchar* arg0 = nullptr,
                       const wchar* arg1 = nullptr, const wchar* arg2 = nullptr, const wchar* arg3 = nullptr,
                       const wchar* arg4 = nullptr, const wchar* arg5 = nullptr);
    // The record insert: copies `count` (0 to 6) arguments into a new record
    // that ends up at 0-based `position` (at the end for CommandCount() or
    // more, first for 0 or less). False when nothing was added.
    bool InsertCommand(int position, Objects::UString* name, int id, const Argument* args, int count);
    bool AddCommand(Objects::UString* name, int id, const Argument* args, int count)
    {
        return InsertCommand(mCommandCount, name, id, args, count);
    }
    // Unlinks the first command of that name; false when none has it.
    bool RemoveCommand(Objects::UString* name);

    // 0-based position of the first command of that name, -1 when none.
    int IndexOf(Objects::UString* name) const;
    // Walks `index` links from the first command (below 1: the first, past the
    // end: the last). On an empty list: a reset record shared by all lists.
    SScriptCommand& Command(int index);
    // The first command of that name, else the last; on an empty list the
    // shared reset record.
    SScriptCommand& Command(Objects::UString* name);

    int CommandCount() const { return mCommandCount; }
    int FirstCommandOffset() const { return mFirstCommandOffset; }
    int LastCommandOffset() const { return mLastCommandOffset; }
    SScriptCommand* GetCommandByOffset(int offset) const
    {
        return reinterpret_cast<SScriptCommand*>(Data() + offset);
    }
    SScriptCommandIterator GetIterator() const;

private:
    static SScriptCommand& EmptyCommand();

    int mCommandCount = 0;
    int mFirstCommandOffset = -1;
    int mLastCommandOffset = -1;
};
} // namespace Graphics
} // namespace Vyx
