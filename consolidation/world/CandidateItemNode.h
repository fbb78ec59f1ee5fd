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
// cell a box to split on and the merging code the item and its owner. The
// owner's box and the geometry's vertex and primitive counts are read once,
// when the candidate is made (the node is at hand then), so that the cell's
// splits and the merge read them here instead of from every node again. A
// change of the node's box or geometry takes its candidates out first (the
// world's change notifications), so what is kept stays the node's.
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
    // The owner node's box when the candidate was made.
    Objects::SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    bool IsOriginal() override { return false; }
    void WorldMatrix(const mat4<double>&, Objects::ALocaleStrategy*) override {}
    void WorldMatrix(Objects::SharedMatrix*, bool) override {}
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    // The vertex count of the item's geometry (0 without), whatever the LOD.
    int VertexCountOfLOD(int) override { return mVertexCount; }
    int VertexCount() const { return mVertexCount; }
    int PrimitiveCount() const { return mPrimitiveCount; }

    Devices::IRenderItem* RenderItem() const { return mItem.Get(); }
    ARenderNode* Node() const { return mNode.Get(); }
    Devices::IRenderGeom* RenderGeometry() const { return mItem.Get() ? mItem->RenderGeometry() : nullptr; }

protected:
    ~CandidateItemNode() override = default;

private:
    Objects::AutoPtr<Devices::IRenderItem> mItem;
    Objects::AutoPtr<ARenderNode> mNode;
    Objects::SBox3 mBox;
    int mVertexCount = 0;
    int mPrimitiveCount = 0;

    VYX_NET_OBJECT_COUNT(CandidateItemNode);
};
} // namespace Graphics
} // namespace Vyx
