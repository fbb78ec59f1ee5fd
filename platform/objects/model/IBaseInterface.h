#pragma once

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class UString;

// Interface lookup by interned id. GetInterface answers the object seen as the
// interface named by `id` (ids compared by pointer), or null.
class VYX_OBJECTS_API IBaseInterface
{
public:
    virtual ~IBaseInterface() = default;
    virtual void* GetInterface(UString* id);
    // The interned class name; the default is "IBaseInterface".
    virtual UString* ClassName();
};

} // namespace Vyx::Objects
