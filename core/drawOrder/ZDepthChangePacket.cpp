/*
 * Carries a pending segment and depth change for one node until UpdateNode hands it to the
 * draw-order world. The packet starts with the depth change flag, and UpdateNode clears it when
 * the world's record shows another segment afterwards. Packets merged before that pass on their
 * target values.
 */
#include "core/drawOrder/ZDepthChangePacket.h"

#include "core/drawOrder/DrawZDepthSegment.h"
#include "core/drawOrder/DrawZDepthWorld.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/nodes/ARenderNode.h"

namespace Vyx
{
namespace Graphics
{
ZDepthChangePacket::ZDepthChangePacket(ARenderNode* node, DrawZDepthWorld* world, int segmentIndex, float z,
                                       float span)
    : mNode(node), mWorld(world), mSegmentIndex(segmentIndex), mZ(z), mSpan(span)
{
    ChangeType(ChangeFlag::DrawOrderDepth);
}

ZDepthChangePacket::~ZDepthChangePacket()
{
    mWorld = nullptr;
    mNode = nullptr;
}

Objects::UString* ZDepthChangePacket::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.ZDepthChangePacket");
    return id;
}

void* ZDepthChangePacket::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IChangePacket::GetInterface(id);
}

Objects::UString* ZDepthChangePacket::ClassName()
{
    return InterfaceID();
}

bool ZDepthChangePacket::UpdateNode()
{
    DrawZDepthWorld* world = mWorld.Get();
    ARenderNode* node = mNode.Get();
    if (!world || !node)
        return false;
    NodeAttachment* record = world->Record(node);
    // Without a record or segment the target index stands in, so a missing starting point does not
    // count as a segment change.
    const int before = record && record->Segment() ? record->Segment()->Index() : mSegmentIndex;
    const bool updated = world->UpdateZDepth(node, mSegmentIndex, mZ, mSpan);
    // The record is fetched again because the update may have changed it; going from segment 2 to
    // 5 clears the flags, while a refused update keeps them.
    record = world->Record(node);
    if (record && record->Segment() && record->Segment()->Index() != before)
        ChangeType(0);
    return updated;
}

IChangePacket& ZDepthChangePacket::MergeChanges(IChangePacket& later)
{
    auto* other = dynamic_cast<ZDepthChangePacket*>(&later);
    if (other && other->mWorld.Get() == mWorld.Get())
    {
        mSegmentIndex = other->mSegmentIndex;
        mZ = other->mZ;
        mSpan = other->mSpan;
    }
    return *this;
}
} // namespace Graphics
} // namespace Vyx
