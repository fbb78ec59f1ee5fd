/*
 * Turns the draw-order parts of change packets into adds and moves on a DrawOrderWorld. It keeps a
 * typed pointer beside the world the base class holds, and the two must change together.
 */
#include "core/drawOrder/DrawOrderObjectManager.h"

#include "core/changes/ChangePacket.h"
#include "core/drawOrder/DrawOrderWorld.h"

namespace Vyx
{
namespace Graphics
{
DrawOrderObjectManager::DrawOrderObjectManager(DrawOrderWorld* world)
    : StandardObjectManager(world), mDrawOrderWorld(world)
{
}

void DrawOrderObjectManager::World(Objects::IWorld* world)
{
    // GetInterface returns a void pointer, so the cast must name exactly the class whose id was
    // asked for.
    auto* drawOrder =
        world ? static_cast<DrawOrderWorld*>(world->GetInterface(DrawOrderWorld::InterfaceID())) : nullptr;
    // Null is ignored too, so the old world stays in both places.
    if (!drawOrder)
        return;
    StandardObjectManager::World(world);
    mDrawOrderWorld = drawOrder;
}

void DrawOrderObjectManager::AddToWorld(ARenderNode* node, ARenderNode* ref, bool behind)
{
    if (!mDrawOrderWorld)
        return;
    if (behind)
        mDrawOrderWorld->AddBehind(node, ref);
    else
        mDrawOrderWorld->AddAhead(node, ref);
}

void DrawOrderObjectManager::WorldChanged(IChangePacket* packet)
{
    const unsigned int flags = packet ? packet->ChangeType() : 0;
    // Only the standard packet carries a draw-order node.
    auto* standard = (flags & ChangeFlag::DrawOrderInsert) ? dynamic_cast<ChangePacket*>(packet) : nullptr;
    // The move comes first; the base class then handles every non-null packet, moved or not.
    if (standard && mDrawOrderWorld)
    {
        if (flags & ChangeFlag::DrawOrderPlacement)
            mDrawOrderWorld->MoveBehind(standard->Node(), standard->DrawOrderNode());
        else
            mDrawOrderWorld->MoveAhead(standard->Node(), standard->DrawOrderNode());
    }
    if (packet)
        StandardObjectManager::WorldChanged(packet);
}
} // namespace Graphics
} // namespace Vyx
