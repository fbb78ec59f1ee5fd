/*
 * Gives both traits their interned ids and answers interface queries, leaving ids other than their
 * own to SerializerTrait.
 */
#include "core/nodes/ARenderNode.h"
#include "platform/objects/spatial/IWorld.h"
#include "serialization/nodes/RenderNodeTrait.h"
#include "serialization/nodes/WorldTrait.h"

namespace Vyx
{
namespace Serialization
{

Objects::UString* RenderNodeTrait::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"RenderNodeTrait");
    return id;
}

void* RenderNodeTrait::GetInterface(Objects::UString* id)
{
    // Ids are compared by address, so the caller has to pass the interned string, not an equal
    // copy.
    return id == InterfaceID() ? this : SerializerTrait::GetInterface(id);
}

Objects::UString* RenderNodeTrait::ResourceInterfaceID()
{
    return Graphics::ARenderNode::InterfaceID();
}

Objects::UString* WorldTrait::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"WorldTrait");
    return id;
}

void* WorldTrait::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : SerializerTrait::GetInterface(id);
}

// WorldSerializer::BeginPass acquires the trait under this same id.
Objects::UString* WorldTrait::ResourceInterfaceID()
{
    return Objects::IWorld::InterfaceID();
}

} // namespace Serialization
} // namespace Vyx
