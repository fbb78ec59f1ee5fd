/*
 * Lets the caller choose the layer and depth of a node, and keeps the depth in a record attached
 * to the node. Add wraps AddNode with the transition flag and the notifier; AddNode finds or makes
 * the record and puts it into a segment. UpdateZDepth later changes the depth in place or moves
 * the record between segments. A record without a segment counts as not in the world, which lets a
 * later add reuse it.
 */
#include "core/drawOrder/DrawZDepthWorld.h"

#include "core/drawOrder/DrawZDepthSegment.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/nodes/ARenderNode.h"

namespace Vyx
{
namespace Graphics
{
DrawZDepthWorld::DrawZDepthWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated,
                                 bool relativeToParent, float nodeMinDelta, float itemMinDelta)
    : DrawZDepthWorld(device, acceleration, consolidated, relativeToParent, nullptr, nodeMinDelta, itemMinDelta)
{
}

DrawZDepthWorld::DrawZDepthWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated,
                                 bool relativeToParent, BaseBucketKey* key, float nodeMinDelta,
                                 float itemMinDelta)
    : BaseDrawOrderWorld(device, acceleration, consolidated, relativeToParent, key, nodeMinDelta, itemMinDelta)
{
}

Objects::UString* DrawZDepthWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx::Graphics::DrawZDepthWorld");
    return id;
}

void* DrawZDepthWorld::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return BaseDrawOrderWorld::GetInterface(id);
}

Objects::UString* DrawZDepthWorld::ClassName()
{
    return InterfaceID();
}

DrawZDepthSegment* DrawZDepthWorld::CreateSegment()
{
    return new (std::nothrow) DrawZDepthSegment(this);
}

bool DrawZDepthWorld::Add(ARenderNode* node, int segmentIndex, float z, float span)
{
    if (!node)
        return false;
    Invalidate();
    // Read once, so that raising and lowering the flag follow the same answer.
    const bool notifying = SupportsNotification();
    if (notifying)
        node->SetFlags(ItemFlag::InTransition, true);
    const bool added = AddNode(node, segmentIndex, z, span);
    if (notifying)
    {
        node->SetFlags(ItemFlag::InTransition, false);
        // Only a node the world took carries its notifier.
        if (added)
            HangNotifier(node);
    }
    return added;
}

bool DrawZDepthWorld::AddNode(ARenderNode* node)
{
    return AddNode(node, 0, 1.0f, -1.0f);
}

bool DrawZDepthWorld::AddNode(ARenderNode* node, int segmentIndex, float z, float span)
{
    if (!node || segmentIndex < 0)
        return false;
    DropForeignRecord(node);
    NodeAttachment* record = Record(node);
    // A node already in the world is moved with UpdateZDepth, not added again.
    if (record && record->Segment())
        return false;
    // Only a record made here is taken off again on failure; one found on the node stays there.
    const bool fresh = !record;
    if (fresh)
    {
        record = new (std::nothrow) NodeAttachment(node, Serial());
        if (!record)
            return false;
        if (!node->AddIDeleteAttachment(AttachName(), record))
        {
            // The node did not take the record, so it is still owned here; once attached, it is
            // undone through RemoveAttachment instead.
            delete record;
            return false;
        }
    }
    DrawZDepthSegment* segment = MakeSegment(segmentIndex);
    if (segment)
    {
        // Set before Insert, so that the depth is in place when the own world receives the node.
        record->Z(z);
        record->Span(span);
        if (segment->Insert(record))
        {
            NodeAdded();
            return true;
        }
    }
    if (fresh)
        node->RemoveAttachment(AttachName());
    return false;
}

bool DrawZDepthWorld::UpdateZDepth(ARenderNode* node, int segmentIndex, float z, float span)
{
    NodeAttachment* record = Record(node);
    if (!record || !record->Segment() || segmentIndex < 0)
        return false;
    DrawZDepthSegment* old = record->Segment();
    const bool moving = segmentIndex != old->Index();
    // Insert refuses a placed record, so the old segment must give it up first. If it does not,
    // depth and span stay as they were.
    if (moving && !old->Remove(record))
        return false;
    record->Z(z);
    record->Span(span);
    if (!moving)
        return true;
    DrawZDepthSegment* target = MakeSegment(segmentIndex);
    if (target && target->Insert(record))
        return true;
    // The node goes back where it was rather than out of the world.
    if (!old->Insert(record))
    {
        // Neither segment took the node, so the world has lost it and the count follows. The
        // record stays attached without a segment, and AddNode can use it again.
        --NodeCountRef();
        Invalidate();
    }
    return false;
}
} // namespace Graphics
} // namespace Vyx
