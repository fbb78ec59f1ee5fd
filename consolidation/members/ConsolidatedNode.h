#pragma once

#include "core/nodes/GeometryNode.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;

// A geometry node that draws one merged mesh, built by a consolidation bin
// from the items of many nodes that share the bin's key. Its entity is the
// SourceMapping of what was merged into it, which it owns.
class VYX_GRAPHICS_API ConsolidatedNode : public GeometryNode,
                                          public Objects::NetObjectCountImpl<ConsolidatedNode>
{
public:
    explicit ConsolidatedNode(BaseBucketKey* key);
    ConsolidatedNode(const ConsolidatedNode&) = delete;
    ConsolidatedNode& operator=(const ConsolidatedNode&) = delete;

    // The id of both kinds of node a bin makes. Whoever asks for it gets the
    // node seen as a GeometryNode, the part both kinds share.
    static Objects::UString* InterfaceID();
    // The node for its own id and "GeometryNode", what the render node
    // answers, else what the bucket key answers.
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // A merged node is never one of the host's nodes.
    bool IsOriginal() override { return false; }
    // Only the installed realization callback runs; the agents draw the item.
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it) override;

    BaseBucketKey* Key() const { return mKey; }

protected:
    // Deletes the node's SourceMapping entity.
    ~ConsolidatedNode() override;

private:
    BaseBucketKey* mKey;

    VYX_NET_OBJECT_COUNT(ConsolidatedNode);
};
} // namespace Graphics
} // namespace Vyx
