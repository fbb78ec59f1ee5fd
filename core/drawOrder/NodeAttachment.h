#pragma once

#include <atomic>
#include <cstdint>

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class DrawOrderNodeAttachment;
class DrawZDepthSegment;

// Bits of a record's flags.
namespace NodeAttachmentFlag
{
// The node is a member of its segment's own world.
constexpr unsigned int Placed = 0x1;
} // namespace NodeAttachmentFlag

// The record a node carries in one draw-order world, under the world's
// attachment key: its segment and its draw-order depth inside it (1 is the
// back of the segment, smaller values lie further to the front). The node
// owns it as an IDelete attachment, so it dies with the node's attachments.
//
// A record also names the world that made it by the world's serial number,
// which no other world ever has: world ids (and so attachment keys) are
// reused, and a world never takes a record of a dead world as its own.
class VYX_GRAPHICS_API NodeAttachment : public Objects::IDelete
{
public:
    NodeAttachment(ARenderNode* node, uint64_t worldSerial) : mNode(node), mWorldSerial(worldSerial) {}
    NodeAttachment(const NodeAttachment&) = delete;
    NodeAttachment& operator=(const NodeAttachment&) = delete;
    ~NodeAttachment() override = default;

    void Delete() override { delete this; }
    // The depth extent below z that the host allows: true with the span.
    virtual bool DepthSpan(float& out);
    // This record as an ordered world's record, or null.
    virtual DrawOrderNodeAttachment* Ordered() { return nullptr; }

    ARenderNode* Node() const { return mNode; }
    uint64_t WorldSerial() const { return mWorldSerial; }
    DrawZDepthSegment* Segment() const { return mSegment; }
    void Segment(DrawZDepthSegment* segment) { mSegment = segment; }
    float Z() const { return mZ; }
    void Z(float z) { mZ = z; }
    float Span() const { return mSpan; }
    void Span(float span) { mSpan = span; }
    float Room() const { return mRoom.load(std::memory_order_relaxed); }
    void Room(float room) { mRoom.store(room, std::memory_order_relaxed); }
    // Raises the room to at least `room` (interlocked); true when it grew.
    bool RaiseRoom(float room);
    unsigned int Flags() const { return mFlags.load(std::memory_order_acquire); }
    bool IsPlaced() const { return (Flags() & NodeAttachmentFlag::Placed) != 0; }
    void SetPlaced(bool placed);

private:
    ARenderNode* mNode;
    uint64_t mWorldSerial;
    DrawZDepthSegment* mSegment = nullptr;
    float mZ = 0.0f;
    float mSpan = 0.0f;
    std::atomic<float> mRoom{0.0f};
    std::atomic<unsigned int> mFlags{0};
};

// The record of a node in a DrawOrderWorld: a link of its segment's list from
// the back (prev) to the front (next).
class VYX_GRAPHICS_API DrawOrderNodeAttachment : public NodeAttachment
{
public:
    using NodeAttachment::NodeAttachment;

    // With a record in front: the gap down to it (true); else the own depth
    // (false).
    bool DepthSpan(float& out) override;
    DrawOrderNodeAttachment* Ordered() override { return this; }

    DrawOrderNodeAttachment* Next() const { return mNext; }
    DrawOrderNodeAttachment* Prev() const { return mPrev; }
    void Next(DrawOrderNodeAttachment* r) { mNext = r; }
    void Prev(DrawOrderNodeAttachment* r) { mPrev = r; }

private:
    DrawOrderNodeAttachment* mNext = nullptr;
    DrawOrderNodeAttachment* mPrev = nullptr;
};
} // namespace Graphics
} // namespace Vyx
