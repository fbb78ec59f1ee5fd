#pragma once

#include "core/nodes/GeometryNode.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;

namespace MultiDraw
{
// A geometry node that draws one indirect multi-draw mesh made by the
// multi-draw consolidator for a batch: its effect instance is the batch's
// multi-draw material, its entity the SourceMapping of the draws and pieces
// merged into it, which it owns.
class VYX_GRAPHICS_API MultiDrawNode : public GeometryNode, public Objects::NetObjectCountImpl<MultiDrawNode>
{
public:
    // The batch key is kept, not owned.
    explicit MultiDrawNode(BaseBucketKey* key);
    // A node owns its mapping, which no copy could share.
    MultiDrawNode(const MultiDrawNode&) = delete;
    MultiDrawNode& operator=(const MultiDrawNode&) = delete;

    static Objects::UString* InterfaceID();
    // The node for its own id and "GeometryNode", what the render node
    // answers, else what the batch key answers.
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool IsOriginal() override { return false; }
    // Only the installed realization callback runs; the agents draw the item.
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it) override;
    // Edges made from the old mesh go, so that the style graph builds them again.
    void InvalidateStyleAttachments();

    BaseBucketKey* Key() const { return mKey; }

protected:
    // Deletes the node's SourceMapping entity.
    ~MultiDrawNode() override;

private:
    BaseBucketKey* mKey;

    VYX_NET_OBJECT_COUNT(MultiDrawNode);
};
} // namespace MultiDraw
} // namespace Graphics
} // namespace Vyx
