#pragma once

#include <cstdint>

#include "core/CoreTypes.h"
#include "core/worlds/AWorld.h"
#include "foundation/Export.h"
#include "platform/devices/states/StateSetter.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;
class DrawOrderConsolidationData;
class DrawZDepthSegment;
class ListOfAgents;
class NodeAttachment;

// Base of the worlds in which the host's order, not the geometry's depth,
// decides which node covers which. The world keeps an array of segments
// (segment 0 at the back); each segment is a group node whose own world holds
// its nodes, and each node carries a record (NodeAttachment) with its segment
// and its draw-order depth. The world's iterator hands the segments to the
// pipeline one at a time; after each one the segment's transparent items are
// drawn and the depth buffer is cleared, so that the next segment covers
// what was drawn before it.
//
// Draw-order depths are multiples of 2^-24: 1 is the back of a segment,
// smaller values lie further to the front.
class VYX_GRAPHICS_API BaseDrawOrderWorld : public AWorld
{
public:
    // The iterator over the segments, in index order. Every next segment is
    // deferred, so that the pipeline finishes one segment before the next.
    class VYX_GRAPHICS_API WorldIterator : public Objects::IWorldIterator
    {
    public:
        explicit WorldIterator(BaseDrawOrderWorld* world);
        ~WorldIterator() override = default;
        void MoveFirst(vec3<float>) override { mIndex = -1; }
        Objects::ISpatialNode* MoveNext() override;
        bool IsNextDeferred() override { return true; }
        // Run when the pipeline takes the iterator up after segment `mIndex`.
        void Synchronized(Devices::ADrawContext& context, APipeline& pipeline,
                          DrawContextPool& pool) override;
        int Index() const { return mIndex; }

    private:
        BaseDrawOrderWorld* mWorld;
        Devices::StateSetter mStateSetter;
        int mIndex = -1;
    };

    // The smallest and largest depth steps, 2^-24 and 2^-14.
    static constexpr float kMinStep = 5.9604644775390625e-8f;
    static constexpr float kMaxStep = 6.103515625e-5f;

    // The world owns `key` (deleted when replaced or when the world dies); a
    // consolidated world without one makes the default key, and composes
    // the agent lists of its segments once, here.
    BaseDrawOrderWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated,
                       bool relativeToParent, BaseBucketKey* key, float nodeMinDelta, float itemMinDelta);
    // A world owns its segments and its id: it is not copied.
    BaseDrawOrderWorld(const BaseDrawOrderWorld&) = delete;
    BaseDrawOrderWorld& operator=(const BaseDrawOrderWorld&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    int Count() override { return mNodeCount; }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override;
    void Clear() override;
    virtual void Clear(float nodeMinDelta, float itemMinDelta);
    bool IsConsolidated() override { return mConsolidated; }
    bool useLODConsolidation() const { return mConsolidated; }
    // An empty segment of the concrete world's kind.
    virtual DrawZDepthSegment* CreateSegment() = 0;

    // Segments. Segment answers null for an index out of range or a hole;
    // BackSegment and FrontSegment the first and last entries (null when
    // there are none).
    int SegmentCount() const { return mSegments.Count(); }
    DrawZDepthSegment* Segment(int index) const;
    DrawZDepthSegment* BackSegment() const { return Segment(0); }
    DrawZDepthSegment* FrontSegment() const { return Segment(SegmentCount() - 1); }
    // A new segment at `index`: it fills a hole, is inserted before the
    // segment there (renumbering the later ones), appended, or appended
    // after holes. Null for a negative index or when it cannot be stored.
    DrawZDepthSegment* AddSegment(int index);
    // The segment at `index`, made when missing.
    DrawZDepthSegment* MakeSegment(int index);

    // The node's record in this world, or null (none, or one of another
    // world that had the same id).
    NodeAttachment* Record(ARenderNode* node) const;
    Objects::UString* AttachName() const { return mAttachName; }
    Devices::AVirtualDevice* VirtualDevice() const { return mVirtualDevice; }
    float NodeMinDelta() const { return mNodeMinDelta; }
    float ItemMinDelta() const { return mItemMinDelta; }
    int UseAcceleration() const { return mAcceleration; }
    bool RelativeToParent() const { return mRelativeToParent; }
    bool HandleImpostorsSpecially() const { return mHandleImpostorsSpecially; }
    // Stored; in a consolidated world every segment's own world that is
    // still empty takes it too. New segments' own worlds start with it.
    void HandleImpostorsSpecially(bool on);

    // The key the segments' own worlds copy (null: none, or no
    // consolidation layer).
    BaseBucketKey* ConsolidationKey() const;
    // The agents the consolidated segments run when they consolidate and
    // when they realize their merged nodes (null without the consolidation
    // layer).
    ListOfAgents* Agents() const;
    ListOfAgents* RealizeAgents() const;
    // Take the list's agents over (the current ones are deleted) and hand
    // clones to the segments, the draw-order agents among them serving this
    // world. Nothing without the consolidation layer.
    void Agents(const ListOfAgents& list);
    void RealizeAgents(const ListOfAgents& list);
    // The bytes of the merged items of all segments (0 for a plain world).
    uint64_t SizeofConsolidatedItems(Devices::EMemoryScope scope);
    // What the consolidation layer keeps for the world (null without it).
    DrawOrderConsolidationData* ConsolidationData() const { return mConsolidation; }
    int WorldId() const { return mWorldId; }
    uint64_t Serial() const { return mSerial; }

    // Clears the depth buffer of the device's viewport (within the scissor
    // rectangle while scissoring is on), then submits.
    static void ClearDepth(Devices::AVirtualDevice& device);

protected:
    ~BaseDrawOrderWorld() override;
    bool RemoveNode(ARenderNode* node) override;
    void SetMinDelta(float nodeMin, float itemMin);
    // Destroys every segment and sets the count to 0.
    void clearWorld();
    void NodeAdded();
    // Hangs a notifier of this world on a node the world took (notifying
    // worlds only).
    void HangNotifier(ARenderNode* node);
    // Takes a record of a dead world off the node, so that a new one can be
    // attached.
    void DropForeignRecord(ARenderNode* node);
    int& NodeCountRef() { return mNodeCount; }

private:
    Objects::_ArrayList<DrawZDepthSegment*> mSegments{1};
    Objects::UString* mAttachName = nullptr;
    Devices::AVirtualDevice* mVirtualDevice;
    float mNodeMinDelta = kMinStep;
    float mItemMinDelta = kMinStep;
    int mNodeCount = 0;
    int mWorldId = -1;
    int mAcceleration;
    bool mConsolidated = false;
    bool mRelativeToParent;
    bool mHandleImpostorsSpecially = true;
    uint64_t mSerial;
    DrawOrderConsolidationData* mConsolidation = nullptr;
};
} // namespace Graphics
} // namespace Vyx
