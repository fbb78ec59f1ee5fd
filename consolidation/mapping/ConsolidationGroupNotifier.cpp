/*
 * Withdraws a group's occurrences from the consolidated world before a relevant change takes
 * effect, so the work hangs on NodeAboutToChange. The flush itself sits in RemoveNodeImp, which
 * hands the node to the world's removal pipeline. Both methods do nothing once the notification is
 * complete.
 */
#include "consolidation/mapping/ConsolidationGroupNotifier.h"

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"

#include <utility>

namespace Vyx
{
namespace Graphics
{
ConsolidationGroupNotifier::ConsolidationGroupNotifier(Objects::IWorld* world, LODConsolidatedWorld* lodWorld,
                                                       Occurrence* path)
    : DependencyNotifier(world), mLODWorld(lodWorld), mPath(path)
{
}

// The base part and the world pointer are copied and stay valid in the source. Only the path is
// given up.
ConsolidationGroupNotifier::ConsolidationGroupNotifier(ConsolidationGroupNotifier&& other) noexcept
    : DependencyNotifier(other), mLODWorld(other.mLODWorld), mPath(std::move(other.mPath))
{
    other.mPath = nullptr;
}

ConsolidationGroupNotifier& ConsolidationGroupNotifier::operator=(ConsolidationGroupNotifier&& other) noexcept
{
    // Without this test a move onto itself would end by clearing its own path.
    if (this != &other)
    {
        DependencyNotifier::operator=(other);
        mLODWorld = other.mLODWorld;
        mPath = other.mPath.Get();
        other.mPath = nullptr;
    }
    return *this;
}

Objects::UString* ConsolidationGroupNotifier::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidationGroupNotifier");
    return id;
}

void* ConsolidationGroupNotifier::GetInterface(Objects::UString* id)
{
    // Identifiers are compared by address, which works because the name is interned.
    if (id == InterfaceID())
        return this;
    return DependencyNotifier::GetInterface(id);
}

Objects::UString* ConsolidationGroupNotifier::ClassName()
{
    return InterfaceID();
}

bool ConsolidationGroupNotifier::IsOwner(Objects::ARefCounted* object)
{
    // The null test comes first because a null object would otherwise match a null world pointer.
    return object && (object == Source() || object == static_cast<Objects::ARefCounted*>(mLODWorld));
}

void ConsolidationGroupNotifier::NodeAboutToChange(ARenderNode* node, unsigned int flags)
{
    if (!node || NotificationComplete())
        return;
    // Both conditions must hold: the node is flagged as in transition and the change touches at
    // least one bit of the consolidation mask. Other changes leave the occurrences filed.
    if (node->Test(ItemFlag::InTransition) && (flags & ChangeFlag::ConsolidationMask) != 0)
        RemoveNode(node);
}

void ConsolidationGroupNotifier::RemoveNodeImp(ARenderNode* node)
{
    if (node && mLODWorld && !NotificationComplete())
        mLODWorld->FlushCaches(node);
}
} // namespace Graphics
} // namespace Vyx
