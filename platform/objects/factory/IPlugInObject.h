#pragma once

#include "platform/objects/factory/UniqueName.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class UString;

// An object registered in the class factory under a super-class name.
class VYX_OBJECTS_API IPlugInObject : public AUniqueName
{
public:
    using AUniqueName::AUniqueName;
    virtual UString* SuperClass() = 0;
};

} // namespace Vyx::Objects
