#pragma once

#include "serialization/persistence/PersistentObjectManager.h"

namespace Vyx
{
namespace Graphics
{
class DrawOrderWorld;

// The persistent object manager of a DrawOrderWorld: as DrawOrderObjectManager,
// an add packet with the draw-order bit places its node ahead of (or, with
// the placement bit, behind) the packet's draw-order node, and a change
// packet with the draw-order bit moves its node there; the world saves and
// loads as the persistent manager's does.
class VYX_GRAPHICS_API PersistentDrawOrderObjectManager : public PersistentObjectManager
{
public:
    PersistentDrawOrderObjectManager(Devices::AVirtualDevice* device, Objects::IWorld* world);
    // A consolidated draw-order world of its own for the device: acceleration
    // type 2, at most 1048576 nodes, steps of 2^-23.
    explicit PersistentDrawOrderObjectManager(Devices::AVirtualDevice* device);
    static constexpr int kOwnAcceleration = 2;
    static constexpr int kOwnMaxCount = 1048576;
    static constexpr float kOwnStep = 1.0f / 8388608.0f;
    PersistentDrawOrderObjectManager(const PersistentDrawOrderObjectManager& other) = default;
    PersistentDrawOrderObjectManager& operator=(const PersistentDrawOrderObjectManager& other) = default;
    ~PersistentDrawOrderObjectManager() override = default;

    // Takes only a draw-order world; any other world is ignored.
    void World(Objects::IWorld* world) override;
    using PersistentObjectManager::World;
    // The manager's world as a draw-order world; null when it is none (a
    // load may have given the manager a world of another kind). Read from
    // the world each time, so that it never outlives the world.
    DrawOrderWorld* DrawOrder() const;

protected:
    // Without a draw-order world the node goes to the world as a plain add.
    void AddToWorld(ARenderNode* node, ARenderNode* ref, bool behind) override;
    using PersistentObjectManager::AddToWorld;
    void WorldChanged(IChangePacket* packet) override;
};
} // namespace Graphics
} // namespace Vyx
