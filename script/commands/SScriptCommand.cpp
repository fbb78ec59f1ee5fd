/*
 * Writes a command as text and defines the shared empty argument; arguments without text are
 * skipped, so command X with texts a, none, c gives "X( a, c)", and with only b in position 1 "X(,
 * b)".
 */
#include "script/commands/SScriptCommand.h"

#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
Argument SScriptCommand::mEmptyArgument = {nullptr, {}, false};

Objects::KString SScriptCommand::ToString() const
{
    Objects::KString text(mName);
    text += u"(";
    for (int i = 0; i < mArgCount; ++i)
    {
        const Argument& argument = Slots()[i];
        if (!argument.Text)
            continue;
        text += i == 0 ? u" " : u", ";
        text += argument.Text;
    }
    text += u")";
    return text;
}
} // namespace Graphics
} // namespace Vyx
