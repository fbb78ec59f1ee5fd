/*
 * Places and moves render nodes in the segments of a draw-order world by their order relative to
 * each other. A record attached to the node holds its place: an add takes or makes the record,
 * hands it to a segment and counts the node, while a move needs a record already in a segment and
 * re-links it there or carries it to another. Segment 0 is the back and the highest index the
 * front. SetMaxCount derives the largest depth step from the node step, so each Clear runs it
 * again. Startup can register the agent prototypes only once the pipeline access is installed.
 */
#include "core/drawOrder/DrawOrderWorld.h"

#include <algorithm>
#include <cmath>

#include "core/drawOrder/DrawOrderConsolidationAccess.h"
#include "core/drawOrder/DrawOrderPipelineAccess.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "core/drawOrder/DrawOrderedSegment.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/nodes/ARenderNode.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}
Objects::IClone* NewTraversalState()
{
    return new (std::nothrow) DrawOrderWorldTraversalState();
}

// The four prototype names, interned when the library is loaded, in the
// order of registration.
Objects::UString* const kPrototypeNames[] = {
    Objects::Intern(u"DrawOrderWorldParentAgent"),
    Objects::Intern(u"DrawOrderWorldSetZAgent"),
    Objects::Intern(u"DrawOrderWorldTraversalState"),
    Objects::Intern(u"DrawOrderWorldTransparencyAgent"),
};
} // namespace

void DrawOrderWorld::Startup()
{
    const DrawOrderPipelineAccess* access = DrawOrderPipeline();
    using Maker = Objects::IClone* (*)();
    // Entries pair by index with kPrototypeNames, so both lists must keep the same order. Without
    // the pipeline access only the traversal state has a maker.
    const Maker makers[] = {access ? access->newParentAgent : nullptr, access ? access->newZAgent : nullptr,
                            &NewTraversalState, access ? access->newTransparencyAgent : nullptr};
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (size_t i = 0; i < std::size(kPrototypeNames); ++i)
    {
        // The check per name makes a repeated Startup harmless, and lets a later one add the
        // agents that had no maker before.
        if (!makers[i] || factory->Contains(kPrototypeNames[i]))
            continue;
        Objects::IClone* prototype = makers[i]();
        if (prototype && !factory->AddObject(kPrototypeNames[i], prototype))
            delete prototype; // refused: still ours
    }
    if (const DrawOrderConsolidationAccess* consolidation = DrawOrderConsolidation();
        consolidation && consolidation->startup)
        consolidation->startup();
}

void DrawOrderWorld::Shutdown()
{
    // Runs in the reverse order of Startup: the consolidation layer goes down while the prototypes
    // are still registered.
    if (const DrawOrderConsolidationAccess* consolidation = DrawOrderConsolidation();
        consolidation && consolidation->shutdown)
        consolidation->shutdown();
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (Objects::UString* name : kPrototypeNames)
        if (factory->Contains(name))
            factory->RemoveObject(name);
}

DrawOrderWorld::DrawOrderWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated,
                               int maxCount, float minDelta)
    : DrawOrderWorld(device, acceleration, consolidated, maxCount, nullptr, minDelta)
{
}

DrawOrderWorld::DrawOrderWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated,
                               int maxCount, BaseBucketKey* key, float minDelta)
    : BaseDrawOrderWorld(device, acceleration, consolidated, true, key, minDelta, std::max(kMinStep, minDelta))
{
    // The count and step are set before the first segment is added. A CreateSegment reached from
    // this constructor is this class's version even in a derived world, whose own part is not
    // built yet.
    SetMaxCount(maxCount);
    AddSegment(0);
}

Objects::UString* DrawOrderWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx::Graphics::DrawOrderWorld");
    return id;
}

void* DrawOrderWorld::GetInterface(Objects::UString* id)
{
    // Ids are interned, so comparing pointers is enough. The result is a DrawOrderWorld pointer as
    // void, and callers must cast it back to that type.
    if (id == InterfaceID())
        return this;
    return BaseDrawOrderWorld::GetInterface(id);
}

Objects::UString* DrawOrderWorld::ClassName()
{
    return InterfaceID();
}

// Clamps the nodes per segment to the node steps that fit in a depth range of 1, less two, and
// spreads the spare steps among them. With a node step of 1/1024 the limit is 1022: n = 100 gives
// whole-number 1022 / 100 = 10 steps, a largest step of 10/1024; n = 2000 is cut to 1022 with one
// step each; n = 0 counts as 1.
void DrawOrderWorld::SetMaxCount(int n)
{
    const int limit = static_cast<int>(std::floor(1.0f / NodeMinDelta())) - 2;
    // At least one node per segment: the step is divided by the count.
    mMaxCount = std::max(1, std::min(n, limit));
    mMaxDelta = static_cast<float>(std::max(1, limit / mMaxCount)) * NodeMinDelta();
}

DrawZDepthSegment* DrawOrderWorld::CreateSegment()
{
    return new (std::nothrow) DrawOrderedSegment(this);
}

void DrawOrderWorld::Clear()
{
    // The int first argument picks the overload taking a count, not the one with two steps.
    Clear(mMaxCount, NodeMinDelta());
}

void DrawOrderWorld::Clear(float nodeMinDelta, float itemMinDelta)
{
    BaseDrawOrderWorld::Clear(nodeMinDelta, itemMinDelta);
    // Must follow the base Clear, because the step is worked out from NodeMinDelta. The count
    // passed in is the one already in force.
    SetMaxCount(mMaxCount);
}

void DrawOrderWorld::Clear(int maxCount, float minDelta)
{
    BaseDrawOrderWorld::Clear(minDelta, minDelta);
    SetMaxCount(maxCount);
}

DrawOrderNodeAttachment* DrawOrderWorld::OrderedRecord(ARenderNode* node) const
{
    NodeAttachment* record = Record(node);
    return record ? record->Ordered() : nullptr;
}

DrawOrderedSegment* DrawOrderWorld::OrderedSegment(int index) const
{
    // The cast relies on CreateSegment making DrawOrderedSegment objects; an override must return
    // that type or one derived from it. The result can be null, as CreateSegment gives null when
    // memory is short.
    return static_cast<DrawOrderedSegment*>(Segment(index));
}

DrawOrderedSegment* DrawOrderWorld::Front() const
{
    return OrderedSegment(SegmentCount() - 1);
}

DrawOrderedSegment* DrawOrderWorld::Back() const
{
    return OrderedSegment(0);
}

// Returns the node's record in this world, making one if needed, or null when it cannot be made or
// attached. A record of another world is dropped first. Once attached, the record belongs to the
// node; until then it must be deleted here.
DrawOrderNodeAttachment* DrawOrderWorld::TakeRecord(ARenderNode* node)
{
    DropForeignRecord(node);
    if (DrawOrderNodeAttachment* record = OrderedRecord(node))
        return record;
    auto* record = new (std::nothrow) DrawOrderNodeAttachment(node, Serial());
    if (record && !node->AddIDeleteAttachment(AttachName(), record))
    {
        delete record;
        return nullptr;
    }
    return record;
}

// The adds end here, so a node is counted once and only after its segment accepted it. The moves
// do not come here, as their node is already counted.
bool DrawOrderWorld::Inserted(bool inserted, DrawOrderNodeAttachment* record, bool fresh)
{
    if (inserted)
    {
        NodeAdded();
        return true;
    }
    // A record made for a refused node goes again: the node is as it was.
    if (fresh && !record->Segment())
        record->Node()->RemoveAttachment(AttachName());
    return false;
}

// A plain add, with no place named, goes to the front.
bool DrawOrderWorld::AddNode(ARenderNode* node)
{
    return AddNodeAtFront(node);
}

bool DrawOrderWorld::AddNodeAtFront(ARenderNode* node)
{
    DrawOrderedSegment* front = Front();
    if (!node || !front)
        return false;
    // Must be asked before TakeRecord, which makes the missing record; afterwards every node would
    // look as if it had one already.
    const bool fresh = !OrderedRecord(node);
    DrawOrderNodeAttachment* record = TakeRecord(node);
    // A record already in a segment means the node is in the world: a second add is refused and
    // leaves its place alone.
    if (!record || record->Segment())
        return false;
    // With a null reference, InsertBehind means the front end of the segment, and InsertAhead the
    // back end.
    return Inserted(front->InsertBehind(record, nullptr), record, fresh);
}

bool DrawOrderWorld::AddNodeAtBack(ARenderNode* node)
{
    DrawOrderedSegment* back = Back();
    if (!node || !back)
        return false;
    const bool fresh = !OrderedRecord(node);
    DrawOrderNodeAttachment* record = TakeRecord(node);
    if (!record || record->Segment())
        return false;
    return Inserted(back->InsertAhead(record, nullptr), record, fresh);
}

bool DrawOrderWorld::AddNodeAhead(ARenderNode* node, ARenderNode* ref)
{
    if (!ref)
        return AddNodeAtFront(node);
    if (!node)
        return false;
    DrawOrderNodeAttachment* refRecord = OrderedRecord(ref);
    // A reference that has a record but no segment has no place to stand next to, so it is treated
    // like one outside the world.
    if (!refRecord || !refRecord->Segment())
        return AddNodeAtFront(node);
    const bool fresh = !OrderedRecord(node);
    DrawOrderNodeAttachment* record = TakeRecord(node);
    if (!record || record->Segment())
        return false;
    // The node joins the reference's segment, whichever that is, not the front one.
    auto* segment = static_cast<DrawOrderedSegment*>(refRecord->Segment());
    return Inserted(segment->InsertAhead(record, refRecord), record, fresh);
}

bool DrawOrderWorld::AddNodeBehind(ARenderNode* node, ARenderNode* ref)
{
    if (!ref)
        return AddNodeAtBack(node);
    if (!node)
        return false;
    DrawOrderNodeAttachment* refRecord = OrderedRecord(ref);
    if (!refRecord || !refRecord->Segment())
        return AddNodeAtBack(node);
    const bool fresh = !OrderedRecord(node);
    DrawOrderNodeAttachment* record = TakeRecord(node);
    if (!record || record->Segment())
        return false;
    auto* segment = static_cast<DrawOrderedSegment*>(refRecord->Segment());
    return Inserted(segment->InsertBehind(record, refRecord), record, fresh);
}

// Wraps the four placements in the same steps: invalidate the world, mark the node as in
// transition while it is inserted, then hang the notifier. The world is invalidated even when the
// add is then refused.
bool DrawOrderWorld::PublicAdd(ARenderNode* node, ARenderNode* ref, EPlacement placement)
{
    if (!node)
        return false;
    // The public adds count as a change of the world like Add does.
    Invalidate();
    const bool notifying = SupportsNotification();
    if (notifying)
        node->SetFlags(ItemFlag::InTransition, true);
    bool added = false;
    switch (placement)
    {
    case eFront:
        added = AddNodeAtFront(node);
        break;
    case eAhead:
        added = AddNodeAhead(node, ref);
        break;
    case eBehind:
        added = AddNodeBehind(node, ref);
        break;
    case eBack:
        added = AddNodeAtBack(node);
        break;
    }
    if (notifying)
    {
        // The transition flag is cleared on success and failure alike, before the notifier is
        // hung.
        node->SetFlags(ItemFlag::InTransition, false);
        // Only a node the world took carries its notifier.
        if (added)
            HangNotifier(node);
    }
    return added;
}

bool DrawOrderWorld::AddAtFront(ARenderNode* node)
{
    return PublicAdd(node, nullptr, eFront);
}

bool DrawOrderWorld::AddAhead(ARenderNode* node, ARenderNode* ref)
{
    return PublicAdd(node, ref, eAhead);
}

bool DrawOrderWorld::AddBehind(ARenderNode* node, ARenderNode* ref)
{
    return PublicAdd(node, ref, eBehind);
}

bool DrawOrderWorld::AddAtBack(ARenderNode* node)
{
    return PublicAdd(node, nullptr, eBack);
}

bool DrawOrderWorld::MoveToFront(ARenderNode* node)
{
    DrawOrderNodeAttachment* r = OrderedRecord(node);
    DrawOrderedSegment* front = Front();
    if (!r || !r->Segment() || !front)
        return false;
    // Within one segment the record is only re-linked. Between segments it must be removed first,
    // and a failed removal ends the move with the node where it was.
    if (r->Segment() == front)
        return front->MoveBehind(r, nullptr);
    if (!r->Segment()->Remove(r))
        return false;
    return front->InsertBehind(r, nullptr);
}

bool DrawOrderWorld::MoveToBack(ARenderNode* node)
{
    DrawOrderNodeAttachment* r = OrderedRecord(node);
    DrawOrderedSegment* back = Back();
    if (!r || !r->Segment() || !back)
        return false;
    if (r->Segment() == back)
        return back->MoveAhead(r, nullptr);
    if (!r->Segment()->Remove(r))
        return false;
    return back->InsertAhead(r, nullptr);
}

bool DrawOrderWorld::MoveAhead(ARenderNode* node, ARenderNode* ref)
{
    DrawOrderNodeAttachment* r = OrderedRecord(node);
    if (!r || !r->Segment())
        return false;
    DrawOrderNodeAttachment* refRecord = OrderedRecord(ref);
    // Without a placed reference the move falls back to the front, as AddNodeAhead does;
    // MoveBehind falls back to the back.
    if (!refRecord || !refRecord->Segment())
        return MoveToFront(node);
    auto* target = static_cast<DrawOrderedSegment*>(refRecord->Segment());
    if (r->Segment() == target)
        return target->MoveAhead(r, refRecord);
    if (!r->Segment()->Remove(r))
        return false;
    return target->InsertAhead(r, refRecord);
}

bool DrawOrderWorld::MoveBehind(ARenderNode* node, ARenderNode* ref)
{
    DrawOrderNodeAttachment* r = OrderedRecord(node);
    if (!r || !r->Segment())
        return false;
    DrawOrderNodeAttachment* refRecord = OrderedRecord(ref);
    if (!refRecord || !refRecord->Segment())
        return MoveToBack(node);
    auto* target = static_cast<DrawOrderedSegment*>(refRecord->Segment());
    if (r->Segment() == target)
        return target->MoveBehind(r, refRecord);
    if (!r->Segment()->Remove(r))
        return false;
    return target->InsertBehind(r, refRecord);
}

bool DrawOrderWorld::MoveAhead(ARenderNode* node)
{
    DrawOrderNodeAttachment* r = OrderedRecord(node);
    if (!r || !r->Segment())
        return false;
    auto* segment = static_cast<DrawOrderedSegment*>(r->Segment());
    // Next is the neighbour toward the front, and a step within the segment passes just that node.
    if (DrawOrderNodeAttachment* next = r->Next())
        return next->Segment() == segment && segment->MoveAhead(r, next);
    // With no neighbour left, the search takes the nearest higher segment that exists, skipping
    // null ones. The node is removed only after a target is found, so in the last segment the call
    // gives false and changes nothing.
    for (int i = segment->Index() + 1; i < SegmentCount(); ++i)
        if (DrawOrderedSegment* target = OrderedSegment(i))
        {
            if (!segment->Remove(r))
                return false;
            return target->InsertAhead(r, target->Head());
        }
    return false;
}

bool DrawOrderWorld::MoveBehind(ARenderNode* node)
{
    DrawOrderNodeAttachment* r = OrderedRecord(node);
    if (!r || !r->Segment())
        return false;
    auto* segment = static_cast<DrawOrderedSegment*>(r->Segment());
    if (DrawOrderNodeAttachment* prev = r->Prev())
        return prev->Segment() == segment && segment->MoveBehind(r, prev);
    // The mirror of the forward search: it runs down to segment 0, and from the back of that
    // segment the call gives false with the node still in place.
    for (int i = segment->Index() - 1; i >= 0; --i)
        if (DrawOrderedSegment* target = OrderedSegment(i))
        {
            if (!segment->Remove(r))
                return false;
            return target->InsertAhead(r, target->Tail());
        }
    return false;
}

bool DrawOrderWorld::AddAtFront(Objects::ISpatialNode* node)
{
    ARenderNode* n = AsRenderNode(node);
    // The argument is now an ARenderNode pointer, so this calls the virtual render-node overload
    // and not itself.
    return n && AddAtFront(n);
}

bool DrawOrderWorld::AddAhead(Objects::ISpatialNode* node, Objects::ISpatialNode* ref)
{
    ARenderNode* n = AsRenderNode(node);
    ARenderNode* r = AsRenderNode(ref);
    // Both must be render nodes here. A null reference is refused, where the render-node overload
    // would put the node at the front.
    return n && r && AddAhead(n, r);
}

bool DrawOrderWorld::AddBehind(Objects::ISpatialNode* node, Objects::ISpatialNode* ref)
{
    ARenderNode* n = AsRenderNode(node);
    ARenderNode* r = AsRenderNode(ref);
    return n && r && AddBehind(n, r);
}

bool DrawOrderWorld::AddAtBack(Objects::ISpatialNode* node)
{
    ARenderNode* n = AsRenderNode(node);
    return n && AddAtBack(n);
}

bool DrawOrderWorld::MoveToFront(Objects::ISpatialNode* node)
{
    ARenderNode* n = AsRenderNode(node);
    return n && MoveToFront(n);
}

bool DrawOrderWorld::MoveAhead(Objects::ISpatialNode* node)
{
    ARenderNode* n = AsRenderNode(node);
    return n && MoveAhead(n);
}

bool DrawOrderWorld::MoveAhead(Objects::ISpatialNode* node, Objects::ISpatialNode* ref)
{
    ARenderNode* n = AsRenderNode(node);
    ARenderNode* r = AsRenderNode(ref);
    return n && r && MoveAhead(n, r);
}

bool DrawOrderWorld::MoveBehind(Objects::ISpatialNode* node)
{
    ARenderNode* n = AsRenderNode(node);
    return n && MoveBehind(n);
}

bool DrawOrderWorld::MoveBehind(Objects::ISpatialNode* node, Objects::ISpatialNode* ref)
{
    ARenderNode* n = AsRenderNode(node);
    ARenderNode* r = AsRenderNode(ref);
    // A null reference is refused rather than sending the node to the back.
    return n && r && MoveBehind(n, r);
}

bool DrawOrderWorld::MoveToBack(Objects::ISpatialNode* node)
{
    ARenderNode* n = AsRenderNode(node);
    return n && MoveToBack(n);
}
} // namespace Graphics
} // namespace Vyx
