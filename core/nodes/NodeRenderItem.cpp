/*
 * Hands the item to GeometryNode::OwnItemGone instead of freeing it, when its count reaches zero
 * or Delete is called.
 */
#include "core/nodes/NodeRenderItem.h"

#include "core/nodes/GeometryNode.h"

namespace Vyx
{
namespace Graphics
{
int NodeRenderItem::ReleaseRef()
{
    const int count = DropRef();
    if (count < 0)
        return 0;
    if (count == 0)
        GeometryNode::OwnItemGone(this);
    return count;
}

void NodeRenderItem::Delete()
{
    GeometryNode::OwnItemGone(this);
}
} // namespace Graphics
} // namespace Vyx
