/*
 * Gives worlds their interface lookup and simple defaults. GetInterface compares ids by pointer,
 * relying on the one interned string that InterfaceID keeps; other ids go to ARefCounted.
 */
#include "platform/objects/spatial/IWorld.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
UString* IWorld::InterfaceID()
{
    static UString* const id = Intern(u"IWorld");
    return id;
}

void* IWorld::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* IWorld::ClassName()
{
    return InterfaceID();
}

int IWorld::CurObjectCount()
{
    return 0;
}

IWorldIterator* IWorld::GetIterator()
{
    return GetIterator(eSceneFilterOriginal);
}
} // namespace Vyx::Objects
