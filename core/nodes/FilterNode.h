#pragma once

#include "core/bsp/ISpatialCell.h"
#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// Wraps one spatial cell as a render node, so that a cell and everything
// under it can be placed in a world or a traversal like any other node. The
// node owns its cell; copies of a node share it, and the last of them to let
// it go deletes it.
class VYX_GRAPHICS_API FilterNode : public ARenderNode, public Objects::NetObjectCountImpl<FilterNode>
{
public:
    explicit FilterNode(ISpatialCell* cell = nullptr);
    FilterNode(const FilterNode& other);
    FilterNode& operator=(const FilterNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // The cell's box; empty when the node holds no cell.
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    // A singleton iterator over the cell (nothing without one).
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using ARenderNode::GetIterator;
    bool HasChildren() override { return true; }
    bool IsOriginal() override { return false; }
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}

    // Replaces the cell, deleting the one held before (unless it is the one
    // given, or another copy still holds it).
    void ChildNode(ISpatialCell* cell);
    ISpatialCell* ChildNode() const;

protected:
    ~FilterNode() override;

private:
    struct CellHolder;
    void Hold(CellHolder* holder);
    void Drop();

    CellHolder* mChildCell = nullptr;

    VYX_NET_OBJECT_COUNT(FilterNode);
};
} // namespace Graphics
} // namespace Vyx
