/*
 * Answers interface queries by comparing interned id pointers, passing unknown ids to the base
 * class, and reports the object count kept for packets.
 */
#include "core/changes/IChangePacket.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

UString* IChangePacket::InterfaceID()
{
    static UString* id = Intern(u"IChangePacket");
    return id;
}

void* IChangePacket::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::ARefCounted::GetInterface(id);
}

UString* IChangePacket::ClassName()
{
    return InterfaceID();
}

int IChangePacket::CurObjectCount()
{
    return NetObjectCount();
}
} // namespace Graphics
} // namespace Vyx
