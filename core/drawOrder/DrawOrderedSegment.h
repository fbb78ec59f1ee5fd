#pragma once

#include "core/bsp/CellSettling.h"
#include "core/drawOrder/DrawZDepthSegment.h"

namespace Vyx
{
namespace Graphics
{
class DrawOrderNodeAttachment;
class DrawOrderWorld;

// The segment of a DrawOrderWorld: its records form a list from the back
// (head) to the front (tail). Edits only relink records and note them; the
// next request for the segment's iterator or box gives the noted records
// depths, keeping earlier depths where there is room and laying the whole
// segment out again where there is not.
class VYX_GRAPHICS_API DrawOrderedSegment : public DrawZDepthSegment
{
public:
    explicit DrawOrderedSegment(DrawOrderWorld* world);

    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using DrawZDepthSegment::GetIterator;
    Objects::SBox3 WorldBox() override;
    Objects::SBox3 WorldBox(Devices::ADrawContext& dc, TraversalState& state) override;
    using DrawZDepthSegment::WorldBox;

    // Inserts at the back of the list (the node is placed at the update).
    bool Insert(NodeAttachment* record) override;
    bool Remove(NodeAttachment* record) override;
    void Reset() override;
    void Detach() override;

    // Links r directly in front of ref (as the new head without ref).
    virtual bool InsertAhead(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* ref);
    // Links r directly behind ref (as the new tail without ref).
    virtual bool InsertBehind(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* ref);
    virtual bool MoveAhead(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* ref);
    virtual bool MoveBehind(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* ref);

    DrawOrderNodeAttachment* Head() const { return mHead; }
    DrawOrderNodeAttachment* Tail() const { return mTail; }
    bool IsDirty() const { return mDirty; }
    // Gives the noted records their depths now, when there are any.
    void Update();

protected:
    ~DrawOrderedSegment() override;

private:
    void Link(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* after, DrawOrderNodeAttachment* before);
    void Unlink(DrawOrderNodeAttachment* r);
    void Mark(DrawOrderNodeAttachment* r);
    void Layout();
    // Re-lays from r up to stop (exclusive) from depth d with step s.
    void Relay(DrawOrderNodeAttachment* r, DrawOrderNodeAttachment* stop, float d, float s);
    // The step for a whole layout of n records: maxDelta while it fits
    // between 1 and 0, else smaller, down to nodeMinDelta.
    float WholeStep(int n) const;
    int ListCount() const;
    // Drops the nodes' references of the removed records, destroying the
    // records that are in no segment when asked.
    void DropRemoved(bool destroyRecords);

    DrawOrderWorld* mOrderedWorld;
    DrawOrderNodeAttachment* mHead = nullptr;
    DrawOrderNodeAttachment* mTail = nullptr;
    Objects::_ArrayList<DrawOrderNodeAttachment*> mMovedList;
    Objects::_ArrayList<DrawOrderNodeAttachment*> mRemovedList;
    bool mDirty = false;
    // Changed with mDirty by edits: the next pass lays the depths out.
    CellSettling mSettling;
};
} // namespace Graphics
} // namespace Vyx
