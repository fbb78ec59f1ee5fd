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
class InstancingItem;

// The node that draws instances of one bin: its render item is an
// InstancingItem over an InstancedMesh. Its box is the union of the boxes
// of its item's segments.
class VYX_GRAPHICS_API InstancingNode : public GeometryNode,
                                        public Objects::NetObjectCountImpl<InstancingNode>
{
    VYX_NET_OBJECT_COUNT(InstancingNode);

public:
    // Item flags of an instancing node: an instancing node, never culled
    // by the traversal agents (its bin has placed its instances).
    static constexpr unsigned int kFlags = ItemFlag::Instancing | ItemFlag::NoCulling;

    explicit InstancingNode(BaseBucketKey* key);
    InstancingNode(const InstancingNode&) = delete;
    InstancingNode& operator=(const InstancingNode&) = delete;

    static Objects::UString* InterfaceID();
    // Its own id, "GeometryNode", the render node's answers, then the key's.
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::SBox3 WorldBox() override { return mBox; }
    void WorldBox(Objects::SBox3& box) override;
    using GeometryNode::WorldBox;

    BaseBucketKey* Key() const { return mKey; }
    InstancingItem* Item() const;
    // The instance records its mesh holds (0 without one).
    int RecordCount() const;
    // Whether its mesh holds fewer records than an instancing node may.
    bool HasRoom() const;
    // Compacts its item when a segment became invalid, then takes the union
    // of the remaining segments' boxes.
    void UpdateWorldBox();
    // No segment left.
    bool IsEmpty() const;

protected:
    // Deletes the node's SourceMapping entity.
    ~InstancingNode() override;

private:
    Objects::SBox3 mBox;
    BaseBucketKey* mKey;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
