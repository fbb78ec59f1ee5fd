/*
 * Lets a caller ask an object for the draw method interface by an interned id, matched by pointer
 * and not by text; unmatched ids are passed to ARefCounted. Both names are interned on first use.
 */
#include "script/plugins/AScriptDrawMethod.h"

#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* AScriptDrawMethod::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Gfx.AScriptDrawMethod");
    return id;
}

void* AScriptDrawMethod::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* AScriptDrawMethod::SuperClass()
{
    static Objects::UString* const name = Objects::Intern(u"ScriptDrawMethod");
    return name;
}
} // namespace Graphics
} // namespace Vyx
