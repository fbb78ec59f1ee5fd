#pragma once

#include "core/changes/IChangePacket.h"

namespace Vyx
{
namespace Graphics
{
class DrawZDepthWorld;

// The change packet by which a host moves a node of a DrawZDepthWorld to
// another segment and depth through an object manager, applied on
// SyncChanges. Its change flags are the draw-order depth bit; they become 0
// when the node changed segment, since the node then left one segment's own
// world and entered another.
class VYX_GRAPHICS_API ZDepthChangePacket : public IChangePacket,
                                            public Objects::NetObjectCountImpl<ZDepthChangePacket>
{
    VYX_NET_OBJECT_COUNT(ZDepthChangePacket);

public:
    ZDepthChangePacket(ARenderNode* node, DrawZDepthWorld* world, int segmentIndex, float z, float span);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int CurObjectCount() override { return NetObjectCount(); }
    ARenderNode* Node() override { return mNode.Get(); }
    bool UpdateNode() override;
    // Takes the later packet's values when it is one for the same world.
    IChangePacket& MergeChanges(IChangePacket& later) override;

    DrawZDepthWorld* World() const { return mWorld.Get(); }
    int SegmentIndex() const { return mSegmentIndex; }
    float Z() const { return mZ; }
    float Span() const { return mSpan; }

protected:
    ~ZDepthChangePacket() override;

private:
    Objects::AutoPtr<ARenderNode> mNode;
    Objects::AutoPtr<DrawZDepthWorld> mWorld;
    int mSegmentIndex;
    float mZ;
    float mSpan;
};
} // namespace Graphics
} // namespace Vyx
