#pragma once

#include "core/nodes/ARenderNode.h"
#include "core/states/Occurrence.h"
#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
// The node all records of one pick-agent visit belong to: the node (null for a
// spatial cell), the occurrence path and world matrix of the visit, and whether
// the node's geometry maps lines back to original lines.
class VYX_GRAPHICS_API NodeInfo : public Objects::ARefCounted
{
public:
    NodeInfo(ARenderNode* node, Occurrence* path, Objects::SharedMatrix* world, bool lineIndices)
        : mNode(node), mPath(path), mWorld(world), mLineIndices(lineIndices)
    {
    }
    ARenderNode* Node() const { return mNode.Get(); }
    Occurrence* Path() const { return mPath.Get(); }
    Objects::SharedMatrix* WorldMatrix() const { return mWorld.Get(); }
    bool LineIndices() const { return mLineIndices; }

private:
    Objects::AutoPtr<ARenderNode> mNode;
    Objects::AutoPtr<Occurrence> mPath;
    Objects::AutoPtr<Objects::SharedMatrix> mWorld;
    bool mLineIndices;
};

// One drawn item (one instance of an instanced item): the ids it was drawn with
// run from `firstId` to before `endId`. The first id is the previous record's
// end id, except for the first record and after the numbering restarted, when
// it is 0.
struct VYX_GRAPHICS_API HWSelectionRecord
{
    Objects::AutoPtr<Devices::IRenderItem> item;
    int endId = 0;
    int firstId = 0;
    Objects::AutoPtr<NodeInfo> nodeInfo;
    // The level the item's ids count at: 1, 2, 4 or 8.
    Devices::ESelectionLevel level = Devices::eLevelObject;
    // The instance the record stands for, or -1.
    int instanceIndex = -1;
};
} // namespace Graphics
} // namespace Vyx
