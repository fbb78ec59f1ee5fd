/*
 * Answers interface queries for renderers by comparing interned ids as pointers and passing
 * unmatched ids to ARefCounted. The match leaves as void*, so callers must cast it back to exactly
 * ARenderer*.
 */
#include "platform/devices/effects/Renderer.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* ARenderer::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ARenderer");
    return id;
}

void* ARenderer::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ARenderer::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::UString* ARenderer::SuperClass()
{
    static Vyx::Objects::UString* name = Vyx::Objects::Intern(u"ARenderer");
    return name;
}

} // namespace Vyx::Devices
