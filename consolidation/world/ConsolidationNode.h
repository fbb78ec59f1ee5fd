#pragma once

#include "consolidation/world/ConsolidationItem.h"
#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/buffers/VertexFormat.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;
class ConsolidationBucket;

// The result of a merge: a render node with one merged render item, drawn
// like any geometry node; its box is the merged mesh's box in world space.
class VYX_GRAPHICS_API ConsolidationNode : public ARenderNode,
                                           public Objects::NetObjectCountImpl<ConsolidationNode>
{
    VYX_POOLED_ALLOCATION(ConsolidationNode, 32)

public:
    ConsolidationNode(ConsolidationBucket* bucket, BaseBucketKey* key);
    ConsolidationNode(const ConsolidationNode& other);
    ConsolidationNode& operator=(const ConsolidationNode& other);

    static Objects::UString* InterfaceID();
    // The node for its own id, what the render node answers, else what the
    // bucket key answers (so the key is reached through the node).
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    bool IsOriginal() override { return false; }
    void WorldMatrix(const mat4<double>& m, Objects::ALocaleStrategy* strategy) override;
    void WorldMatrix(Objects::SharedMatrix* m, bool) override;
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}

    ConsolidationItem* RenderItem() const { return mItem.Get(); }
    void RenderItem(ConsolidationItem* item);
    Devices::IRenderGeom* RenderGeometry() const { return mItem.Get() ? mItem->RenderGeometry() : nullptr; }
    void RenderGeometry(Devices::IRenderGeom* geometry);
    Devices::EffectInstance* EffectInst() const { return mItem.Get() ? mItem->EffectInst() : nullptr; }
    void EffectInst(Devices::EffectInstance* effect);
    Devices::AVertexFormat* VertexFormat() const { return mVertexFormat.Get(); }
    void VertexFormat(Devices::AVertexFormat* format) { mVertexFormat = format; }
    BaseBucketKey* BucketKey() const { return mKey; }
    bool NeedsReconsolidate() const { return mItem.Get() && mItem->WasItemDeleted(); }

protected:
    ~ConsolidationNode() override = default;

private:
    // Registers the item as the node's realized item of LOD 15.
    void RegisterItem();

    Objects::SBox3 mBox;
    Objects::AutoPtr<ConsolidationItem> mItem;
    Objects::AutoPtr<Devices::AVertexFormat> mVertexFormat;
    BaseBucketKey* mKey;

    VYX_NET_OBJECT_COUNT(ConsolidationNode);
};
} // namespace Graphics
} // namespace Vyx
