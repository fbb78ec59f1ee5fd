#pragma once

#include "foundation/Export.h"
#include "script/commands/SScriptCommand.h"

namespace Vyx
{
namespace Graphics
{
class SScriptCommands;

// A cursor over a command list in linked order; offset -1 stands before the
// first command (and after the last, once a step has run past it).
class VYX_GRAPHICS_API SScriptCommandIterator
{
public:
    explicit SScriptCommandIterator(const SScriptCommands& list) : mList(&list) {}
    SScriptCommandIterator(const SScriptCommandIterator& other) = default;
    // Takes the other iterator's list and position (the list iterated over
    // is never written through an iterator).
    SScriptCommandIterator& operator=(const SScriptCommandIterator& other) = default;

    void Reset() { mOffset = -1; }
    // Steps to the first command (from -1) or the next one; false, back at
    // -1, when there is none.
    bool MoveNext();
    // The same step, answering the record reached or null.
    SScriptCommand* Next();
    // The record at the current offset, null at -1.
    SScriptCommand* Current() const;
    int Offset() const { return mOffset; }
    const SScriptCommands& List() const { return *mList; }

private:
    int mOffset = -1;
    const SScriptCommands* mList;
};
} // namespace Graphics
} // namespace Vyx
