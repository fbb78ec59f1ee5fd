#pragma once

#include "core/drawOrder/BaseDrawOrderWorld.h"

namespace Vyx
{
namespace Graphics
{
class DrawOrderNodeAttachment;
class DrawOrderedSegment;

// The draw-order world in which the host arranges nodes relative to each
// other: at the front or back of a segment, just ahead of or behind another
// node, and moves them the same way. Its segments are ordered segments,
// which turn their list order into depths lazily, when a traversal next asks
// for them.
class VYX_GRAPHICS_API DrawOrderWorld : public BaseDrawOrderWorld
{
public:
    // maxCount below 1 counts as 1; the node and item steps both come from
    // minDelta (at least 2^-24).
    DrawOrderWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated, int maxCount,
                   float minDelta);
    // With the consolidation key the segments' own worlds copy (owned).
    DrawOrderWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated, int maxCount,
                   BaseBucketKey* key, float minDelta);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    DrawZDepthSegment* CreateSegment() override;
    void Clear() override;
    // Clearing with new steps lays the next nodes with a step recomputed
    // from them.
    void Clear(float nodeMinDelta, float itemMinDelta) override;
    virtual void Clear(int maxCount, float minDelta);

    // Public placement; a null node or one that is not a render node gives
    // false. A reference node outside the world puts the node at the front
    // (AddAhead) or the back (AddBehind).
    virtual bool AddAtFront(ARenderNode* node);
    virtual bool AddAhead(ARenderNode* node, ARenderNode* ref);
    virtual bool AddBehind(ARenderNode* node, ARenderNode* ref);
    virtual bool AddAtBack(ARenderNode* node);
    // Moves; false for a node outside the world.
    virtual bool MoveToFront(ARenderNode* node);
    // One step toward the front (into the next segment from a segment's front).
    virtual bool MoveAhead(ARenderNode* node);
    virtual bool MoveAhead(ARenderNode* node, ARenderNode* ref);
    // One step toward the back.
    virtual bool MoveBehind(ARenderNode* node);
    virtual bool MoveBehind(ARenderNode* node, ARenderNode* ref);
    virtual bool MoveToBack(ARenderNode* node);

    // The same through spatial nodes; a null reference gives false.
    bool AddAtFront(Objects::ISpatialNode* node);
    bool AddAhead(Objects::ISpatialNode* node, Objects::ISpatialNode* ref);
    bool AddBehind(Objects::ISpatialNode* node, Objects::ISpatialNode* ref);
    bool AddAtBack(Objects::ISpatialNode* node);
    bool MoveToFront(Objects::ISpatialNode* node);
    bool MoveAhead(Objects::ISpatialNode* node);
    bool MoveAhead(Objects::ISpatialNode* node, Objects::ISpatialNode* ref);
    bool MoveBehind(Objects::ISpatialNode* node);
    bool MoveBehind(Objects::ISpatialNode* node, Objects::ISpatialNode* ref);
    bool MoveToBack(Objects::ISpatialNode* node);

    // Library start-up and shut-down of the draw-order machinery: registers
    // (and removes) the prototypes "DrawOrderWorldParentAgent",
    // "DrawOrderWorldSetZAgent", "DrawOrderWorldTraversalState" and
    // "DrawOrderWorldTransparencyAgent", each only when the class factory
    // does not hold the name yet. The agents come from the pipeline layer;
    // the consolidation layer's start-up and shut-down (the draw-order
    // instance builder) run here when it is installed.
    static void Startup();
    static void Shutdown();

    float MaxDelta() const { return mMaxDelta; }
    int MaxCount() const { return mMaxCount; }
    // The node's record in this world, or null.
    DrawOrderNodeAttachment* OrderedRecord(ARenderNode* node) const;

protected:
    ~DrawOrderWorld() override = default;
    bool AddNode(ARenderNode* node) override;
    virtual bool AddNodeAtFront(ARenderNode* node);
    virtual bool AddNodeAhead(ARenderNode* node, ARenderNode* ref);
    virtual bool AddNodeBehind(ARenderNode* node, ARenderNode* ref);
    virtual bool AddNodeAtBack(ARenderNode* node);
    void SetMaxCount(int n);

private:
    enum EPlacement
    {
        eFront,
        eAhead,
        eBehind,
        eBack
    };
    bool PublicAdd(ARenderNode* node, ARenderNode* ref, EPlacement placement);
    DrawOrderNodeAttachment* TakeRecord(ARenderNode* node);
    DrawOrderedSegment* OrderedSegment(int index) const;
    DrawOrderedSegment* Front() const;
    DrawOrderedSegment* Back() const;
    // Finishes an insertion: counts the node, or drops a record made for it.
    bool Inserted(bool inserted, DrawOrderNodeAttachment* record, bool fresh);

    float mMaxDelta = 0.0f;
    int mMaxCount = 1;
};
} // namespace Graphics
} // namespace Vyx
