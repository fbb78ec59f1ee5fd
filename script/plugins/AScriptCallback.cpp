/*
 * Answers interface queries by comparing interned strings as pointers, so an id must itself be
 * interned to match; other ids go on to ARefCounted. Each name is interned once, on first use.
 */
#include "script/plugins/AScriptCallback.h"

#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* AScriptCallback::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Gfx.AScriptCallback");
    return id;
}

void* AScriptCallback::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* AScriptCallback::SuperClass()
{
    static Objects::UString* const name = Objects::Intern(u"ScriptCallback");
    return name;
}
} // namespace Graphics
} // namespace Vyx
