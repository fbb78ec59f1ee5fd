#pragma once

#include "platform/objects/Memory.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// An uncounted object that is given back through Delete, never destroyed
// directly by its users.
class VYX_OBJECTS_API IDelete : public HeapOperators
{
public:
    virtual ~IDelete() = default;
    // Destroys the object.
    virtual void Delete();
};

} // namespace Vyx::Objects
