/*
 * Object manager that keeps its nodes in draw order. It relies on its world being a
 * DrawOrderWorld: one constructor makes such a world, and the World setter ignores any other kind.
 * Adding a node and handling a change packet both look the world up through DrawOrder() and turn
 * to the base class where no order applies.
 */
#include "serialization/persistence/PersistentDrawOrderObjectManager.h"

#include "core/nodes/ItemFlags.h"
#include "core/changes/ChangePacket.h"
#include "core/drawOrder/DrawOrderWorld.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
DrawOrderWorld* AsDrawOrder(Objects::IWorld* world)
{
    return world ? static_cast<DrawOrderWorld*>(world->GetInterface(DrawOrderWorld::InterfaceID())) : nullptr;
}
} // namespace

// The given world is not checked here, so DrawOrder() can return null and its callers have to test
// for that.
PersistentDrawOrderObjectManager::PersistentDrawOrderObjectManager(Devices::AVirtualDevice* device,
                                                                   Objects::IWorld* world)
    : PersistentObjectManager(device, world)
{
}

PersistentDrawOrderObjectManager::PersistentDrawOrderObjectManager(Devices::AVirtualDevice* device)
    : PersistentObjectManager(device, nullptr)
{
    Objects::AutoPtr<DrawOrderWorld> own(
        new DrawOrderWorld(device, kOwnAcceleration, true, kOwnMaxCount, kOwnStep));
    PersistentObjectManager::World(own.Get());
}

DrawOrderWorld* PersistentDrawOrderObjectManager::DrawOrder() const
{
    return AsDrawOrder(World());
}

// A null world or one of another class is ignored without a message, and the current world stays.
void PersistentDrawOrderObjectManager::World(Objects::IWorld* world)
{
    if (AsDrawOrder(world))
        PersistentObjectManager::World(world);
}

void PersistentDrawOrderObjectManager::AddToWorld(ARenderNode* node, ARenderNode* ref, bool behind)
{
    DrawOrderWorld* drawOrder = DrawOrder();
    if (!drawOrder)
    {
        PersistentObjectManager::AddToWorld(node);
        return;
    }
    if (behind)
        drawOrder->AddBehind(node, ref);
    else
        drawOrder->AddAhead(node, ref);
}

// Reorders first, then hands the packet to the base class. Both flags set moves the node behind
// the packet's draw-order node; DrawOrderInsert alone moves it ahead. A null packet gives flags 0
// and does nothing.
void PersistentDrawOrderObjectManager::WorldChanged(IChangePacket* packet)
{
    const unsigned int flags = packet ? packet->ChangeType() : 0;
    static Objects::UString* const changePacket = Objects::Intern(u"ChangePacket");
    auto* standard = (flags & ChangeFlag::DrawOrderInsert) && packet->GetInterface(changePacket)
                         ? static_cast<ChangePacket*>(packet->GetInterface(changePacket))
                         : nullptr;
    if (DrawOrderWorld* drawOrder = standard ? DrawOrder() : nullptr)
    {
        if (flags & ChangeFlag::DrawOrderPlacement)
            drawOrder->MoveBehind(standard->Node(), standard->DrawOrderNode());
        else
            drawOrder->MoveAhead(standard->Node(), standard->DrawOrderNode());
    }
    if (packet)
        PersistentObjectManager::WorldChanged(packet);
}
} // namespace Graphics
} // namespace Vyx
