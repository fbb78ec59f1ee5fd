/*
 * Manages an array of segments that a pipeline draws from back to front, and ties each node to its
 * segment through a record attached under a name unique among living worlds. Callers find a node
 * with Record, which leads to its segment; change notices and removals are passed on along that
 * path, and the cached state is invalidated whenever the node count or a world box changes. The
 * iterator hands out the segments and, after each, calls an installed pipeline hook. Consolidation
 * work goes to an optional data object that may be null. World ids and serials are shared across
 * worlds.
 */
#include "core/drawOrder/BaseDrawOrderWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "core/changes/DependencyNotifier.h"
#include "core/changes/NotifierList.h"
#include "core/drawOrder/DrawOrderConsolidationAccess.h"
#include "core/drawOrder/DrawOrderConsolidationData.h"
#include "core/drawOrder/DrawOrderPipelineAccess.h"
#include "core/drawOrder/DrawZDepthSegment.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/nodes/ARenderNode.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Entry i is true while some draw-order world holds id i. Worlds are made and
// destroyed on one thread at a time.
Objects::_ArrayList<bool>& FreeIDs()
{
    static Objects::_ArrayList<bool> ids;
    return ids;
}

// Ids are reused but serials are not, so a serial tells a living world from a dead one that had
// the same id and attachment name.
std::atomic<uint64_t> gNextSerial{1};
// Not owned and null until installed; the object behind it must live as long as worlds are being
// iterated.
const DrawOrderPipelineAccess* gAccess = nullptr;

int TakeWorldId()
{
    Objects::_ArrayList<bool>& ids = FreeIDs();
    // The lowest free id wins: with entries {true, false, true} the new world gets 1. The list
    // grows only when every entry is taken, and -1 means that growing failed.
    for (int i = 0; i < ids.Count(); ++i)
        if (!ids[i])
        {
            ids.SetAt(i, true);
            return i;
        }
    if (!ids.Add(true))
        return -1;
    return ids.Count() - 1;
}

ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}

float Quantize(float value, float step)
{
    return std::floor(value / step) * step;
}
} // namespace

const DrawOrderPipelineAccess* DrawOrderPipeline()
{
    return gAccess;
}

void DrawOrderPipeline(const DrawOrderPipelineAccess* access)
{
    gAccess = access;
}

// Makes no segment, because CreateSegment is pure virtual at this level; the array stays empty
// until Clear, AddSegment or MakeSegment runs. The consolidation data is made last, when the
// deltas, id and attachment name are set, but the concrete world's part is not yet constructed
// then.
BaseDrawOrderWorld::BaseDrawOrderWorld(Devices::AVirtualDevice* device, int acceleration, bool consolidated,
                                       bool relativeToParent, BaseBucketKey* key, float nodeMinDelta,
                                       float itemMinDelta)
    : mVirtualDevice(device), mAcceleration(acceleration), mRelativeToParent(relativeToParent),
      mSerial(gNextSerial.fetch_add(1))
{
    // Consolidated segments need the consolidation worlds, which the
    // consolidation layer installs: without them the world keeps plain
    // segments and says so.
    const DrawOrderConsolidationAccess* consolidation = DrawOrderConsolidation();
    mConsolidated = consolidated && consolidation && consolidation->newSegmentWorld;
    if (consolidated && !mConsolidated)
        Devices::Sys::Warning(
            "Consolidated draw-order worlds are not available; the world keeps plain segments.",
            "BaseDrawOrderWorld");
    SetMinDelta(nodeMinDelta, itemMinDelta);
    mWorldId = TakeWorldId();
    std::u16string name = u"DrawOrderWorldNodeAttachment";
    for (char c : std::to_string(mWorldId))
        name.push_back(static_cast<char16_t>(c));
    mAttachName = Objects::Intern(name.c_str());
    // A plain world hangs no notifiers on its nodes.
    AWorld::SupportsNotification(mConsolidated);
    // The key and the agent lists are the consolidation layer's types.
    if (consolidation && consolidation->newWorldData)
        mConsolidation = consolidation->newWorldData(*this, key, mConsolidated);
    else if (key)
        Devices::Sys::Warning("A draw-order world cannot hold a consolidation key without the "
                              "consolidation layer; the key is not used.",
                              "BaseDrawOrderWorld");
}

BaseDrawOrderWorld::~BaseDrawOrderWorld()
{
    // An id of -1 was never entered in the list. Once the entry is false, the next world may take
    // the same id, and with it the same attachment name.
    if (mWorldId >= 0 && mWorldId < FreeIDs().Count())
        FreeIDs().SetAt(mWorldId, false);
    clearWorld();
    // Deleted after the segments are detached, so that it still exists while they go.
    delete mConsolidation;
}

BaseBucketKey* BaseDrawOrderWorld::ConsolidationKey() const
{
    return mConsolidation ? mConsolidation->Key() : nullptr;
}

ListOfAgents* BaseDrawOrderWorld::Agents() const
{
    return mConsolidation ? &mConsolidation->Agents() : nullptr;
}

ListOfAgents* BaseDrawOrderWorld::RealizeAgents() const
{
    return mConsolidation ? &mConsolidation->RealizeAgents() : nullptr;
}

void BaseDrawOrderWorld::Agents(const ListOfAgents& list)
{
    if (mConsolidation)
        mConsolidation->Agents(*this, list);
}

void BaseDrawOrderWorld::RealizeAgents(const ListOfAgents& list)
{
    if (mConsolidation)
        mConsolidation->RealizeAgents(*this, list);
}

void BaseDrawOrderWorld::HandleImpostorsSpecially(bool on)
{
    if (on == mHandleImpostorsSpecially)
        return;
    mHandleImpostorsSpecially = on;
    if (mConsolidated && mConsolidation)
        mConsolidation->HandleImpostorsSpecially(*this, on);
}

uint64_t BaseDrawOrderWorld::SizeofConsolidatedItems(Devices::EMemoryScope scope)
{
    return mConsolidation ? mConsolidation->SizeofConsolidatedItems(*this, scope) : 0;
}

Objects::UString* BaseDrawOrderWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx::Graphics::BaseDrawOrderWorld");
    return id;
}

void* BaseDrawOrderWorld::GetInterface(Objects::UString* id)
{
    // Compares pointers, not text, so the caller must pass an interned string.
    if (id == InterfaceID())
        return this;
    return IWorld::GetInterface(id);
}

Objects::UString* BaseDrawOrderWorld::ClassName()
{
    return InterfaceID();
}

Objects::IWorldIterator* BaseDrawOrderWorld::GetIterator(Objects::ESceneFilter)
{
    return new (std::nothrow) WorldIterator(this);
}

DrawZDepthSegment* BaseDrawOrderWorld::Segment(int index) const
{
    // The lower bound matters too: FrontSegment asks for index -1 when the world is empty.
    return index >= 0 && index < mSegments.Count() ? mSegments[index] : nullptr;
}

DrawZDepthSegment* BaseDrawOrderWorld::AddSegment(int index)
{
    if (index < 0)
        return nullptr;
    DrawZDepthSegment* segment = CreateSegment();
    if (!segment)
        return nullptr;
    segment->AddRef(); // the world's reference
    segment->Index(index);
    bool stored = true;
    const int count = mSegments.Count();
    // A hole is filled in place, so no other segment changes its number.
    if (index < count && !mSegments[index])
        mSegments.SetAt(index, segment);
    else if (index < count)
    {
        // Inserting at 1 into segments A, B, C gives A, new, B, C; B and C must then be told their
        // new indices 2 and 3. Holes are shifted along and skipped.
        stored = mSegments.Insert(index, segment);
        if (stored)
            for (int i = index + 1; i < mSegments.Count(); ++i)
                if (DrawZDepthSegment* moved = mSegments[i])
                    moved->Index(i);
    }
    else
    {
        // Pads with holes up to the index: with 2 entries and index 4, entries 2 and 3 become null
        // and the segment lands at 4.
        while (stored && mSegments.Count() < index)
            stored = mSegments.Add(nullptr);
        stored = stored && mSegments.Add(segment);
    }
    if (!stored)
    {
        // A segment the world cannot hold would be nobody's: it goes.
        segment->Detach();
        segment->ReleaseRef();
        return nullptr;
    }
    return segment;
}

DrawZDepthSegment* BaseDrawOrderWorld::MakeSegment(int index)
{
    if (index < 0)
        return nullptr;
    // Since an existing segment is returned here, AddSegment is reached just for a hole or a place
    // past the end, and never renumbers anything.
    if (DrawZDepthSegment* existing = Segment(index))
        return existing;
    return AddSegment(index);
}

void BaseDrawOrderWorld::clearWorld()
{
    for (int i = mSegments.Count() - 1; i >= 0; --i)
        if (DrawZDepthSegment* segment = mSegments[i])
        {
            // Detach runs while the world's reference still keeps the segment alive.
            segment->Detach();
            segment->ReleaseRef();
        }
    mSegments.Clear();
    mNodeCount = 0;
    Invalidate();
}

void BaseDrawOrderWorld::Clear()
{
    Clear(mNodeMinDelta, mItemMinDelta);
}

void BaseDrawOrderWorld::Clear(float nodeMinDelta, float itemMinDelta)
{
    clearWorld();
    SetMinDelta(nodeMinDelta, itemMinDelta);
    // A cleared world starts again with a back segment, made after the new deltas are set.
    AddSegment(0);
}

// Limits both steps to the allowed range and rounds down. The item step goes first because the
// node step may not be smaller and is rounded to a multiple of it. For itemMin 1.5e-7 the result
// is 2 * 2^-24, about 1.19e-7; nodeMin 4e-7 then holds three of those, giving about 3.58e-7. An
// item step of 0 is kept as 0, and the node step then uses kMinStep as its unit.
void BaseDrawOrderWorld::SetMinDelta(float nodeMin, float itemMin)
{
    if (itemMin <= 0.0f)
        mItemMinDelta = 0.0f;
    else if (itemMin < kMinStep)
        mItemMinDelta = kMinStep;
    else if (itemMin > kMaxStep)
        mItemMinDelta = kMaxStep;
    else
        mItemMinDelta = Quantize(itemMin, kMinStep);
    const float m = std::max(mItemMinDelta, nodeMin);
    const float q = mItemMinDelta > 0.0f ? mItemMinDelta : kMinStep;
    if (m < kMinStep)
        mNodeMinDelta = kMinStep;
    else if (m > kMaxStep)
        mNodeMinDelta = kMaxStep;
    else
        mNodeMinDelta = Quantize(m, q);
}

NodeAttachment* BaseDrawOrderWorld::Record(ARenderNode* node) const
{
    if (!node)
        return nullptr;
    auto* record = dynamic_cast<NodeAttachment*>(node->GetAttachmentIDeleteData(mAttachName));
    // A record left by a dead world can sit under the same name; its serial differs, so it counts
    // as no record.
    return record && record->WorldSerial() == mSerial ? record : nullptr;
}

void BaseDrawOrderWorld::DropForeignRecord(ARenderNode* node)
{
    // Takes off whatever sits under this world's name but is not its own record; a valid record
    // stays.
    if (node->HasAttachment(mAttachName) && !Record(node))
        node->RemoveAttachment(mAttachName);
}

void BaseDrawOrderWorld::NodeAdded()
{
    ++mNodeCount;
    Invalidate();
}

void BaseDrawOrderWorld::HangNotifier(ARenderNode* node)
{
    if (!SupportsNotification())
        return;
    if (NotifierList* list = NotifierList::GetFromNode(node, true))
    {
        DependencyNotifier* notifier = DependencyNotifier::New(static_cast<Objects::IWorld*>(this));
        // The notifier still belongs to this method when the list does not accept it.
        if (notifier && !list->Add(notifier))
            delete notifier;
    }
}

bool BaseDrawOrderWorld::RemoveNode(ARenderNode* node)
{
    NodeAttachment* record = Record(node);
    if (!record || !record->Segment())
        return false;
    // The count drops only after the segment has really given the node up, which keeps it in step
    // with NodeAdded.
    if (!record->Segment()->Remove(record))
        return false;
    --mNodeCount;
    Invalidate();
    return true;
}

void BaseDrawOrderWorld::NodeAboutToChange(Objects::ISpatialNode* n, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(n);
    NodeAttachment* record = Record(node);
    // A node without a record here, or whose record is not placed yet, is ignored.
    if (record && record->IsPlaced() && record->Segment())
        record->Segment()->NodeAboutToChange(node, flags);
}

void BaseDrawOrderWorld::NodeChanged(Objects::ISpatialNode* n, unsigned int flags)
{
    // Done before the record is looked up, so a box change invalidates the world even for a node
    // that has no placed record.
    if (flags & ChangeFlag::WorldBoxMask)
        Invalidate();
    NodeAttachment* record = Record(AsRenderNode(n));
    // The segment never sees the insert and placement flags; they are masked out and the remaining
    // flags passed on.
    if (record && record->IsPlaced() && record->Segment())
        record->Segment()->NodeChanged(
            record, flags & ~(ChangeFlag::DrawOrderInsert | ChangeFlag::DrawOrderPlacement));
}

void BaseDrawOrderWorld::ClearDepth(Devices::AVirtualDevice& device)
{
    float viewport[4];
    device.GetViewport(viewport);
    int left = static_cast<int>(viewport[0]), top = static_cast<int>(viewport[1]);
    int right = static_cast<int>(viewport[2]), bottom = static_cast<int>(viewport[3]);
    if (device.ScissorEnabled())
    {
        float scissor[4];
        device.GetScissor(scissor);
        // Intersects the two rectangles: viewport 0, 0, 800, 600 with scissor 100, 50, 900, 500
        // leaves 100, 50, 800, 500.
        left = std::max(left, static_cast<int>(scissor[0]));
        top = std::max(top, static_cast<int>(scissor[1]));
        right = std::min(right, static_cast<int>(scissor[2]));
        bottom = std::min(bottom, static_cast<int>(scissor[3]));
    }
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Devices::ATarget* target = device.RenderTarget(0);
    // The whole-target clear is used only if the rectangle matches target 0 exactly. Otherwise
    // just the region is cleared, and an empty intersection clears nothing, though the submit
    // still follows.
    if (target && left == 0 && top == 0 && right == target->Width() && bottom == target->Height())
        device.Clear(Devices::eClearDepth, none, 1.0f, 0);
    else if (right > left && bottom > top)
        device.ClearRegion(left, top, right, bottom, Devices::eClearDepth, none, 1.0f, 0);
    device.Submit(Devices::eSubmitFlush);
}

// Keeps a plain pointer to the world, which must outlive the iterator.
BaseDrawOrderWorld::WorldIterator::WorldIterator(BaseDrawOrderWorld* world)
    : mWorld(world), mStateSetter(world->VirtualDevice())
{
}

Objects::ISpatialNode* BaseDrawOrderWorld::WorldIterator::MoveNext()
{
    const int count = mWorld->SegmentCount();
    while (++mIndex < count)
        if (DrawZDepthSegment* segment = mWorld->Segment(mIndex))
            return segment;
    // Parks the index at the end, so further calls keep returning null and Synchronized finds no
    // segment to finish.
    mIndex = count;
    return nullptr;
}

void BaseDrawOrderWorld::WorldIterator::Synchronized(Devices::ADrawContext& context, APipeline& pipeline,
                                                     DrawContextPool& pool)
{
    // Before the first MoveNext the index is -1, and after the last it equals the count; in
    // neither case has a segment just been walked.
    if (mIndex < 0 || mIndex >= mWorld->SegmentCount())
        return;
    if (const DrawOrderPipelineAccess* access = DrawOrderPipeline(); access && access->segmentWalked)
        access->segmentWalked(*mWorld, mIndex, mStateSetter, context, pipeline, pool);
}
} // namespace Graphics
} // namespace Vyx
