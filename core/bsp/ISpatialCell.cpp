/*
 * Supplies the parts that spatial cells share: interface lookup that falls back to the spatial
 * node's, and a bulk add that goes through the derived cell's AddMember.
 */
#include "core/bsp/ISpatialCell.h"

#include "core/nodes/ListOfNodes.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* ISpatialCell::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ISpatialCell");
    return id;
}

void* ISpatialCell::GetInterface(Objects::UString* id)
{
    // Ids are compared by pointer, which interning the name allows.
    if (id == InterfaceID())
        return this;
    return Objects::ISpatialNode::GetInterface(id);
}

Objects::UString* ISpatialCell::ClassName()
{
    return InterfaceID();
}

void ISpatialCell::AddMembers(const ListOfNodes& nodes)
{
    for (int i = 0; i < nodes.Count(); ++i)
        AddMember(nodes.Data()[i]);
}

void ISpatialCell::Dump(bool, bool) {}
} // namespace Graphics
} // namespace Vyx
