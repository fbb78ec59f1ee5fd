#pragma once

#include <tbb/concurrent_vector.h>

#include "core/nodes/GroupNode.h"

namespace Vyx
{
namespace Graphics
{
class BaseDrawOrderWorld;
class NodeAttachment;

// One layer of a draw-order world: a group node whose own world (a render
// skip list) holds the nodes of the layer. It puts a node's record's node
// into that world, takes it out, and passes changes of the node, its
// draw-order depth among them, on to it.
class VYX_GRAPHICS_API DrawZDepthSegment : public GroupNode
{
public:
    explicit DrawZDepthSegment(BaseDrawOrderWorld* world);
    DrawZDepthSegment(const DrawZDepthSegment&) = delete;
    DrawZDepthSegment& operator=(const DrawZDepthSegment&) = delete;

    // Segments stand for the nodes they hold: the walk of a traversal and
    // the draw-order agents tell them apart by this.
    bool IsOriginal() override { return false; }
    using GroupNode::GetIterator;

    // Puts the record's node into the own world; false (and nothing kept)
    // when the record is already placed or the own world refuses the node.
    virtual bool Insert(NodeAttachment* record);
    // Takes a placed record's node out of the own world and detaches the
    // record from the segment; false when it is not placed here.
    virtual bool Remove(NodeAttachment* record);
    // Tells the own world that the node's draw-order depth changed.
    virtual void DepthChanged(NodeAttachment* record);
    virtual bool NodeChanged(NodeAttachment* record, unsigned int flags);
    virtual void NodeAboutToChange(ARenderNode* node, unsigned int flags);
    // Detaches the records that name this segment and starts a new, empty
    // own world.
    virtual void Reset();
    // Queues the record for more depth room when its span is short of it
    // (traversal threads); true when queued.
    bool RequestRoom(NodeAttachment* record);

    BaseDrawOrderWorld* OwnerWorld() const { return mDrawOrderWorld; }
    int Index() const { return mIndex; }
    void Index(int index) { mIndex = index; }
    int AttachmentCount() const { return mAttachmentCount; }
    tbb::concurrent_vector<NodeAttachment*>& RoomRequests() { return mRoomRequests; }
    // Run by the world before it lets the segment go: the records lose the
    // segment and the segment its world, so that a segment still held
    // elsewhere never reaches a dead world.
    virtual void Detach();

protected:
    ~DrawZDepthSegment() override;
    void ResetOwnWorld();
    // Puts the node into the own world as Insert does, without touching the
    // record's segment or the count; true when the world took it.
    bool PlaceInOwnWorld(NodeAttachment* record);
    // Detaches the records still naming this segment that the own world's
    // members carry, walking nested iterators.
    void DetachRecords(Objects::IWorldIterator* it);
    void CountAttachment(int delta) { mAttachmentCount += delta; }

private:
    BaseDrawOrderWorld* mDrawOrderWorld;
    tbb::concurrent_vector<NodeAttachment*> mRoomRequests;
    int mAttachmentCount = 0;
    int mIndex = 0;
};
} // namespace Graphics
} // namespace Vyx
