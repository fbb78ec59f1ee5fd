#include "platform/objects/model/IBaseInterface.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{

void* IBaseInterface::GetInterface(UString*)
{
    return nullptr;
}

UString* IBaseInterface::ClassName()
{
    static UString* const name = Intern(u"IBaseInterface");
    return name;
}

} // namespace Vyx::Objects
