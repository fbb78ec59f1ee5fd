/*
 * Declares a group node's matrix setters, its world box queries and the cache between them.
 * Setting a matrix makes the cache stale, and the next query refills it.
 */
#pragma once

#include "core/nodes/BaseGroupNode.h"

namespace Vyx
{
namespace Graphics
{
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
    // The matrix is taken as it is, with no origin combined into it, and the flag has no effect
    // here.
    void WorldMatrix(Objects::SharedMatrix* matrix, bool flag) override;
    // Null until a matrix is set; mWorldMatrix keeps the reference.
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
    // Current only while WorldBoxValid is set.
    Objects::SBox3 mCachedWorldBox;

    VYX_NET_OBJECT_COUNT(GroupNode);
};
} // namespace Graphics
} // namespace Vyx
