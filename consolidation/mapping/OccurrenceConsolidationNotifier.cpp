/*
 * Removes one occurrence node from wherever its LOD-consolidated world filed it. The occurrence's
 * mapping for mLODWorld decides the place: with a mapping it is a member of a cell, without one it
 * is looked up in the world's dynamic occurrence scene. The notifier otherwise behaves as its base
 * class does, and it keeps a plain pointer to the occurrence.
 */
#include "consolidation/mapping/OccurrenceConsolidationNotifier.h"

#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/OccurrenceNode.h"

namespace Vyx
{
namespace Graphics
{
OccurrenceConsolidationNotifier::OccurrenceConsolidationNotifier(Objects::IWorld* world,
                                                                 OccurrenceNode* occurrence,
                                                                 LODConsolidatedWorld* lodWorld)
    : ConsolidationNotifier(world, lodWorld), mOccurrence(occurrence)
{
}

Objects::UString* OccurrenceConsolidationNotifier::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"OccurrenceConsolidationNotifier");
    return id;
}

void* OccurrenceConsolidationNotifier::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ConsolidationNotifier::GetInterface(id);
}

Objects::UString* OccurrenceConsolidationNotifier::ClassName()
{
    return InterfaceID();
}

// The node passed in is ignored, since the member to remove is the occurrence and not the node
// that changed.
void OccurrenceConsolidationNotifier::RemoveNodeImp(ARenderNode*)
{
    // Once complete, the occurrence node may be gone with its cell.
    if (!mOccurrence || NotificationComplete() || !mLODWorld)
        return;
    // The cell or the list may drop its reference during the removal, so this one keeps the
    // occurrence alive until the method returns.
    Objects::AutoPtr<OccurrenceNode> hold = mOccurrence;
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(mOccurrence, ConsolidationMapping::IdOf(mLODWorld));
    if (mapping)
    {
        LODConsolidationNode* holder = mapping->ConsolidationNode();
        if (LODConsolidationCell* cell = holder ? holder->Cell() : nullptr)
            cell->RemoveMember(mOccurrence);
        // A mapping settles the matter even when it leads to no cell: the dynamic scene is not
        // searched then.
        return;
    }
    RenderNodeList& dynamic = mLODWorld->DynamicOccurrenceScene();
    const int i = dynamic.IndexOf(mOccurrence);
    if (i >= 0)
    {
        dynamic.SoftRemove(i);
        // The next pass closes the hole before any pass walks the list.
        mLODWorld->ScenesChanged();
    }
}
} // namespace Graphics
} // namespace Vyx
