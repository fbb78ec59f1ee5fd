#pragma once

#include "core/changes/StandardObjectManager.h"

namespace Vyx
{
namespace Graphics
{
class DrawOrderWorld;

// The standard object manager of a DrawOrderWorld: an add packet with the
// draw-order bit places its node ahead of (or, with the placement bit,
// behind) the packet's draw-order node, and a change packet with the
// draw-order bit moves its node there.
class VYX_GRAPHICS_API DrawOrderObjectManager : public StandardObjectManager
{
public:
    explicit DrawOrderObjectManager(DrawOrderWorld* world);
    DrawOrderObjectManager(const DrawOrderObjectManager& other) = default;
    DrawOrderObjectManager& operator=(const DrawOrderObjectManager& other) = default;
    ~DrawOrderObjectManager() override = default;

    // Takes only a draw-order world; any other world is ignored.
    void World(Objects::IWorld* world) override;
    using StandardObjectManager::World;
    DrawOrderWorld* DrawOrder() const { return mDrawOrderWorld; }

protected:
    void AddToWorld(ARenderNode* node, ARenderNode* ref, bool behind) override;
    using StandardObjectManager::AddToWorld;
    void WorldChanged(IChangePacket* packet) override;

private:
    DrawOrderWorld* mDrawOrderWorld;
};
} // namespace Graphics
} // namespace Vyx
