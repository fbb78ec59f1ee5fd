#pragma once

#include "foundation/Export.h"
#include "text/styles/TextStyleType.h"

namespace Vyx::Text
{

// One change of one attribute of a style within a run. Owned singly (runs
// keep their descriptors in an _AutoPtrArrayList) and destroyed through the
// virtual destructor.
class VYX_GRAPHICS_API IStyleChangeDescriptor
{
public:
    virtual TextStyleType Type() const = 0;
    // A new copy, or null when out of memory.
    virtual IStyleChangeDescriptor* clone() const = 0;
    virtual ~IStyleChangeDescriptor() = default;
};

} // namespace Vyx::Text
