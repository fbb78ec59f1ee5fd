#pragma once

#include "core/nodes/GeometryNode.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;

// A geometry node that stands for one item its bin did not merge. It draws
// the source node's render item with a world matrix of its own, which is
// never written to that item. It answers the id of ConsolidatedNode.
class VYX_GRAPHICS_API NonConsolidatedNode : public GeometryNode,
                                             public Objects::NetObjectCountImpl<NonConsolidatedNode>
{
public:
    explicit NonConsolidatedNode(BaseBucketKey* key);
    NonConsolidatedNode(const NonConsolidatedNode&) = delete;
    NonConsolidatedNode& operator=(const NonConsolidatedNode&) = delete;

    // As ConsolidatedNode's: the node (as a GeometryNode) for
    // "ConsolidatedNode" and "GeometryNode", else the render node's answer,
    // else the bucket key's.
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    void WorldMatrix(Objects::SharedMatrix* matrix, bool flag) override;
    Objects::SharedMatrix* WorldMatrix() override { return mWorldMatrix.Get(); }
    using GeometryNode::WorldMatrix;

    BaseBucketKey* Key() const { return mKey; }

protected:
    // Releases the matrix and deletes the node's SourceMapping entity.
    ~NonConsolidatedNode() override;

private:
    BaseBucketKey* mKey;
    Objects::AutoPtr<Objects::SharedMatrix> mWorldMatrix;

    VYX_NET_OBJECT_COUNT(NonConsolidatedNode);
};
} // namespace Graphics
} // namespace Vyx
