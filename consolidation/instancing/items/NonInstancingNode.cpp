/*
 * Sets up, identifies and tears down a node that draws one item by itself under its bucket key.
 * Interface queries try the node's own ids first and fall through to the key last, and destruction
 * disposes of the mapping that serves as the node's entity.
 */
#include "consolidation/instancing/items/NonInstancingNode.h"

#include "consolidation/instancing/items/InstancingNode.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/members/SourceMapping.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
NonInstancingNode::NonInstancingNode(BaseBucketKey* key) : mKey(key)
{
    SetFlags(ItemFlag::Instancing, false);
}

NonInstancingNode::~NonInstancingNode()
{
    Objects::IBaseInterface* entity = Entity();
    if (auto* mapping = entity
                            ? static_cast<SourceMapping*>(entity->GetInterface(SourceMapping::InterfaceID()))
                            : nullptr)
    {
        // Detached before the delete, so that the node never points at a freed mapping.
        Entity(nullptr);
        delete mapping;
    }
}

void* NonInstancingNode::GetInterface(Objects::UString* id)
{
    if (id == InstancingNode::InterfaceID() || id == GeometryNode::InterfaceID())
        return static_cast<GeometryNode*>(this);
    if (void* part = ARenderNode::GetInterface(id))
        return part;
    return mKey ? mKey->GetInterface(id) : nullptr;
}

Objects::UString* NonInstancingNode::ClassName()
{
    return InstancingNode::InterfaceID();
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
