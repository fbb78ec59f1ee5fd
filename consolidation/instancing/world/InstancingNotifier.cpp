/*
 * Reacts to changes of a source node by taking one occurrence out of the cell that holds it. A
 * change is first filtered by its flags; one that affects instancing leads to the withdrawal and
 * then marks the notification complete. The occurrence is held by reference, while the world is a
 * plain pointer that says which world the notifier belongs to.
 */
#include "consolidation/instancing/world/InstancingNotifier.h"

#include "consolidation/instancing/cells/LODInstancingCell.h"
#include "consolidation/instancing/nodes/OccurrenceNode.h"
#include "core/changes/IChangePacket.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
InstancingNotifier::InstancingNotifier(Objects::IWorld* source, OccurrenceNode* occurrence,
                                       LODInstancingWorld* world)
    : DependencyNotifier(source), mOccurrence(occurrence), mWorld(world)
{
}

// A copy stands for the same occurrence and world as the original and takes its own reference to
// the occurrence.
InstancingNotifier::InstancingNotifier(const InstancingNotifier& other)
    : DependencyNotifier(other), NetObjectCountImpl<InstancingNotifier>(other),
      mOccurrence(other.mOccurrence), mWorld(other.mWorld)
{
}

InstancingNotifier& InstancingNotifier::operator=(const InstancingNotifier& other)
{
    if (this != &other)
    {
        DependencyNotifier::operator=(other);
        mOccurrence = other.mOccurrence;
        mWorld = other.mWorld;
    }
    return *this;
}

InstancingNotifier::~InstancingNotifier() = default;

Objects::UString* InstancingNotifier::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"InstancingNotifier");
    return id;
}

void* InstancingNotifier::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return DependencyNotifier::GetInterface(id);
}

Objects::UString* InstancingNotifier::ClassName()
{
    return InterfaceID();
}

OccurrenceNode* InstancingNotifier::Occurrence() const
{
    return mOccurrence.Get();
}

void InstancingNotifier::NodeAboutToChange(ARenderNode* node, unsigned int flags)
{
    // Any other change leaves the occurrence in its cell and the notifier still waiting.
    if (!IChangePacket::AffectsInstancing(flags))
        return;
    RemoveNodeImp(node);
    SetNotificationComplete();
}

void InstancingNotifier::RemoveNodeImp(ARenderNode*)
{
    // This local reference keeps the occurrence alive until the end of the call, since it is still
    // used after the cell has let go of it.
    Objects::AutoPtr<OccurrenceNode> hold = mOccurrence;
    if (OccurrenceNode* occurrence = hold.Get())
        if (LODInstancingCell* cell = occurrence->Cell())
        {
            cell->RemoveMember(occurrence);
            // With the cell pointer cleared, a repeated call finds no cell and skips the removal.
            occurrence->Cell(nullptr);
        }
    // Completion is set even when there was no occurrence or cell, as nothing remains to withdraw.
    SetNotificationComplete();
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
