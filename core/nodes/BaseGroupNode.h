#pragma once

#include "core/nodes/ARenderNode.h"

namespace Vyx
{
namespace Graphics
{
// A node that stands for the nodes of a world of its own. Each child carries
// a notifier of the group, so that its changes reach whoever depends on the
// group.
class VYX_GRAPHICS_API BaseGroupNode : public ARenderNode, public Objects::NetObjectCountImpl<BaseGroupNode>
{
public:
    BaseGroupNode();
    BaseGroupNode(const BaseGroupNode& other);
    BaseGroupNode& operator=(const BaseGroupNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using ARenderNode::GetIterator;
    bool HasChildren() override;
    IChangePacket* NewChangePacket() override;
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    bool HasWorldBox() override;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it) override;

    Objects::IWorld* World() const { return mWorld.Get(); }
    void World(Objects::IWorld* world);
    bool AddChild(ARenderNode* child, bool withNotifier);
    bool RemoveChild(ARenderNode* child, bool withNotifier);

protected:
    ~BaseGroupNode() override;
    void AddChildAndNotifier(ARenderNode* child);
    // Marks complete every notifier of this group on the nodes of its world.
    void MarkOwnedNotifiersRemoved();

private:
    void MarkOwnedNotifiers(Objects::IWorldIterator* it);

    Objects::AutoPtr<Objects::IWorld> mWorld;

    VYX_NET_OBJECT_COUNT(BaseGroupNode);
};
} // namespace Graphics
} // namespace Vyx
