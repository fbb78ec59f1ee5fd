#pragma once

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx
{
namespace Graphics
{
// One render item of one scene node waiting to be merged: gives its bucket's
// cell a box to split on and the merging code the item and its owner.
class VYX_GRAPHICS_API CandidateItemNode : public ARenderNode,
                                           public Objects::NetObjectCountImpl<CandidateItemNode>
{
    VYX_POOLED_ALLOCATION(CandidateItemNode, 32)

public:
    CandidateItemNode(Devices::IRenderItem* item, ARenderNode* node);
    CandidateItemNode(const CandidateItemNode& other);
    CandidateItemNode& operator=(const CandidateItemNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool IsCell() override { return false; }
    // The owner node's box.
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    bool IsOriginal() override { return false; }
    void WorldMatrix(const mat4<double>&, Objects::ALocaleStrategy*) override {}
    void WorldMatrix(Objects::SharedMatrix*, bool) override {}
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    // The vertex count of the item's geometry (0 without), whatever the LOD.
    int VertexCountOfLOD(int lod) override;

    Devices::IRenderItem* RenderItem() const { return mItem.Get(); }
    ARenderNode* Node() const { return mNode.Get(); }
    Devices::IRenderGeom* RenderGeometry() const { return mItem.Get() ? mItem->RenderGeometry() : nullptr; }

protected:
    ~CandidateItemNode() override = default;

private:
    Objects::AutoPtr<Devices::IRenderItem> mItem;
    Objects::AutoPtr<ARenderNode> mNode;

    VYX_NET_OBJECT_COUNT(CandidateItemNode);
};
} // namespace Graphics
} // namespace Vyx
