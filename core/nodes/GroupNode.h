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

// The group hosts create: a base group with a matrix and a cached box.
class VYX_GRAPHICS_API GroupNode : public BaseGroupNode, public Objects::NetObjectCountImpl<GroupNode>
{
public:
    GroupNode();
    GroupNode(const GroupNode& other);
    GroupNode& operator=(const GroupNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::SBox3 WorldBox() override;
    void WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy) override;
    void WorldMatrix(Objects::SharedMatrix* matrix, bool flag) override;
    Objects::SharedMatrix* WorldMatrix() override { return mWorldMatrix.Get(); }
    using BaseGroupNode::WorldMatrix;
    Objects::SBox3 WorldBox(Devices::ADrawContext& dc, TraversalState& state) override;
    bool HasWorldBox() override;
    void WorldBox(const Objects::SBox3& box);

protected:
    ~GroupNode() override;

private:
    Objects::SBox3 Transformed(Objects::SBox3 box, Objects::SharedMatrix* matrix) const;

    Objects::AutoPtr<Objects::SharedMatrix> mWorldMatrix;
    Objects::SBox3 mCachedWorldBox;

    VYX_NET_OBJECT_COUNT(GroupNode);
};
} // namespace Graphics
} // namespace Vyx
