#pragma once

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// Makes a new, independent object (seen through its IClone part), or null
// when memory is short.
class VYX_OBJECTS_API IClone
{
public:
    virtual ~IClone() = default;
    virtual IClone* Clone() = 0;
};

} // namespace Vyx::Objects
