/*
 * Describes the manager that producers hand node edits to and that a scene's owner drives through
 * SyncChanges. Adding, removing and changing a node all queue work, so the world shows none of it
 * until the next sync.
 */
#pragma once

#include "core/CoreTypes.h"
#include "core/changes/IChangePacket.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Bexlar
{
class IBexlarObjectManager;
}

namespace Graphics
{
class ARenderNode;

// Queues edits of a scene from any thread and applies them on SyncChanges.
class VYX_GRAPHICS_API IObjectManager
{
public:
    using ChangedCallback = void (*)(Objects::IBaseInterface*);

    virtual ~IObjectManager() = default;
    virtual void World(Objects::IWorld* world) = 0;
    virtual Objects::IWorld* World() const = 0;
    virtual int ChangePacketCount() const = 0;
    virtual void SyncChanges() = 0;
    virtual void AddNode(ARenderNode* node) = 0;
    virtual void RemoveNode(ARenderNode* node) = 0;
    virtual void ChangeNode(IChangePacket* packet) = 0;
    virtual void RegisterChangedCallback(ChangedCallback fn, Objects::IBaseInterface* context) = 0;
    // A registration is identified by function and context together; the result tells whether that
    // pair was found.
    virtual bool UnregisterChangedCallback(ChangedCallback fn, Objects::IBaseInterface* context) = 0;
    virtual Bexlar::IBexlarObjectManager* IBexlarObjectManager() = 0;
};
} // namespace Graphics
} // namespace Vyx
