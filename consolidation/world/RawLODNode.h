#pragma once

#include <atomic>

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ConsolidatedWorld;

// Stands in the raw LOD scene of a consolidated world for a node with levels
// of detail. Realized at some LOD, it realizes its node there, hands the
// node's items of that LOD to the traversal and files them in the world's
// LOD buckets. It refers to the node's realized items without taking over
// the node's cache.
class VYX_GRAPHICS_API RawLODNode : public ARenderNode
{
public:
    RawLODNode(ARenderNode* node, ConsolidatedWorld* world);
    RawLODNode(const RawLODNode&) = delete;
    RawLODNode& operator=(const RawLODNode&) = delete;

    // Private id by which the world finds its wrappers; to everyone else the
    // wrapper answers as a plain render node.
    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;

    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    void WorldMatrix(Objects::SharedMatrix*, bool) override {}
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it) override;

    ARenderNode* WrappedNode() const { return mNode.Get(); }
    // Whether a pass has realized the wrapper and filed its node.
    bool IsRealized() const { return mRealized.load(std::memory_order_acquire); }

protected:
    ~RawLODNode() override = default;

private:
    Objects::AutoPtr<ARenderNode> mNode;
    ConsolidatedWorld* mWorld;
    std::atomic<bool> mRealized{false};
};
} // namespace Graphics
} // namespace Vyx
