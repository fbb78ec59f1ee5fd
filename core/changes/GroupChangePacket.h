/*
 * Declares a packet that carries child edits on top of the base packet's changes. Callers record
 * edits with ChildToAdd and ChildToRemove, and the stored change bits follow the lists after each
 * call.
 */
#pragma once

#include "core/changes/ChangePacket.h"
#include "core/nodes/RenderNodeList.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class BaseGroupNode;

// The packet of a group node: children to add and to remove.
class VYX_GRAPHICS_API GroupChangePacket : public ChangePacket
{
public:
    explicit GroupChangePacket(BaseGroupNode* group);

    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    void ChildToAdd(ARenderNode* child);
    void ChildToRemove(ARenderNode* child);
    const RenderNodeList& ChildrenToAdd() const { return mChildrenToAdd; }
    const RenderNodeList& ChildrenToRemove() const { return mChildrenToRemove; }

protected:
    ~GroupChangePacket() override;
    void UpdateChangeType();

private:
    // Null when the node is gone or does not answer to the group interface.
    BaseGroupNode* Group();
    static void MoveInto(RenderNodeList& into, RenderNodeList& cancel, ARenderNode* child);

    // A child sits in at most one of these two lists; MoveInto keeps it so.
    RenderNodeList mChildrenToAdd;
    RenderNodeList mChildrenToRemove;
};
} // namespace Graphics
} // namespace Vyx
