#pragma once

#include "core/nodes/GeometryNode.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;

namespace Instancing
{
// A node that draws one item of an instancing bin on its own (a copy of the
// item): for items that cannot be instanced, and for instanced ones where
// they must be drawn singly. It answers the id of InstancingNode; bins keep
// the two kinds in lists of their own.
class VYX_GRAPHICS_API NonInstancingNode : public GeometryNode,
                                           public Objects::NetObjectCountImpl<NonInstancingNode>
{
    VYX_NET_OBJECT_COUNT(NonInstancingNode);

public:
    explicit NonInstancingNode(BaseBucketKey* key);
    NonInstancingNode(const NonInstancingNode&) = delete;
    NonInstancingNode& operator=(const NonInstancingNode&) = delete;

    // InstancingNode's id, "GeometryNode", the render node's answers, then
    // the key's.
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    BaseBucketKey* Key() const { return mKey; }
    // The node whose item it draws. Held, so that the bin can always reach
    // the node's mapping through it.
    ARenderNode* SourceNode() const { return mSource.Get(); }
    void SourceNode(ARenderNode* source) { mSource = source; }

protected:
    // Deletes the node's SourceMapping entity.
    ~NonInstancingNode() override;

private:
    BaseBucketKey* mKey;
    Objects::AutoPtr<ARenderNode> mSource;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
