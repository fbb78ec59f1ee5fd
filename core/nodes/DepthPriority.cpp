/*
 * Answers interface queries by comparing interned id pointers, not text, passes ids it does not
 * know to the base class, and lets an instance delete itself.
 */
#include "core/nodes/DepthPriority.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

UString* DepthPriority::InterfaceID()
{
    static UString* id = Objects::Intern(u"Vyx.Graphics.DepthPriority");
    return id;
}

void* DepthPriority::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IBaseInterface::GetInterface(id);
}

UString* DepthPriority::ClassName()
{
    return InterfaceID();
}

void DepthPriority::Delete()
{
    delete this;
}
} // namespace Graphics
} // namespace Vyx
