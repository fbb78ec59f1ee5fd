/*
 * Removes a member node from its LOD consolidation cell. NodeAboutToChange filters the changes,
 * and RemoveNodeImp does the lookup: the node's mapping for mLODWorld leads to the consolidation
 * node, that to the cell, and the cell's member list is searched for the node. A subclass replaces
 * RemoveNodeImp to take out something other than the node itself.
 */
#include "consolidation/mapping/ConsolidationNotifier.h"

#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
ConsolidationNotifier::ConsolidationNotifier(Objects::IWorld* world, LODConsolidatedWorld* lodWorld)
    : DependencyNotifier(world), mLODWorld(lodWorld)
{
}

Objects::UString* ConsolidationNotifier::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidationNotifier");
    return id;
}

void* ConsolidationNotifier::GetInterface(Objects::UString* id)
{
    // Interned ids make a pointer comparison enough here.
    if (id == InterfaceID())
        return this;
    return DependencyNotifier::GetInterface(id);
}

Objects::UString* ConsolidationNotifier::ClassName()
{
    return InterfaceID();
}

bool ConsolidationNotifier::IsOwner(Objects::ARefCounted* object)
{
    return object && (object == Source() || object == static_cast<Objects::ARefCounted*>(mLODWorld));
}

void ConsolidationNotifier::NodeAboutToChange(ARenderNode* node, unsigned int flags)
{
    if (!node || NotificationComplete())
        return;
    // Both conditions must hold: a change outside ConsolidationMask, or one that arrives while the
    // node is not in transition, leaves the cell as it is.
    if (node->Test(ItemFlag::InTransition) && (flags & ChangeFlag::ConsolidationMask) != 0)
        RemoveNode(node);
}

void ConsolidationNotifier::RemoveNodeImp(ARenderNode* node)
{
    // A completed notifier's world may have let its cells go.
    if (!node || NotificationComplete() || !mLODWorld)
        return;
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(node, ConsolidationMapping::IdOf(mLODWorld));
    LODConsolidationNode* holder = mapping ? mapping->ConsolidationNode() : nullptr;
    LODConsolidationCell* cell = holder ? holder->Cell() : nullptr;
    if (!cell)
        return;
    const bool text = LODConsolidationCell::IsTextNode(node);
    // Text nodes fill the front of the member list, so only the node's own section is searched,
    // from its end. With 3 text nodes among 10 members, a text node is looked for at 2 down to 0,
    // another node at 9 down to 3.
    const int first = text ? 0 : cell->TextNodeCount();
    const int end = text ? cell->TextNodeCount() : cell->MemberCount();
    for (int i = end - 1; i >= first; --i)
        if (cell->Member(i) == node)
        {
            cell->RemoveMember(i);
            return;
        }
}
} // namespace Graphics
} // namespace Vyx
