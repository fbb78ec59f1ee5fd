#include "consolidation/members/NonConsolidatedNode.h"

#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/members/ConsolidatedNode.h"
#include "consolidation/members/SourceMapping.h"

namespace Vyx
{
namespace Graphics
{
NonConsolidatedNode::NonConsolidatedNode(BaseBucketKey* key) : mKey(key) {}

NonConsolidatedNode::~NonConsolidatedNode()
{
    mWorldMatrix = nullptr;
    // The bin records the item's one source in a mapping of the node's own.
    Objects::IBaseInterface* entity = Entity();
    if (auto* mapping = entity
                            ? static_cast<SourceMapping*>(entity->GetInterface(SourceMapping::InterfaceID()))
                            : nullptr)
    {
        // The entity is cleared first, so that the node does not point to a deleted mapping.
        Entity(nullptr);
        delete mapping;
    }
}

void* NonConsolidatedNode::GetInterface(Objects::UString* id)
{
    if (id == ConsolidatedNode::InterfaceID() || id == GeometryNode::InterfaceID())
        return static_cast<GeometryNode*>(this);
    if (void* part = ARenderNode::GetInterface(id))
        return part;
    return mKey ? mKey->GetInterface(id) : nullptr;
}

Objects::UString* NonConsolidatedNode::ClassName()
{
    // Reports the same class name as a merged node, so a name test cannot tell the two kinds
    // apart.
    return ConsolidatedNode::InterfaceID();
}

// The second argument has no effect in this override.
void NonConsolidatedNode::WorldMatrix(Objects::SharedMatrix* matrix, bool)
{
    mWorldMatrix = matrix;
    // The box follows the matrix.
    SetFlags(ItemFlag::WorldBoxValid, false);
}
} // namespace Graphics
} // namespace Vyx
