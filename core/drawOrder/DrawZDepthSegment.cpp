/*
 * Holds the nodes of one layer in a world of its own and keeps their records in step with it.
 * Insertion names the segment on the record, counts it and then places the node; removal cuts the
 * notifiers, takes the node out and only then clears the record. Depth changes reach the own world
 * directly or go through the node's notifiers. Reset and Detach walk the own world to strip the
 * records, so they need both that world and the draw-order world still in place.
 */
#include "core/drawOrder/DrawZDepthSegment.h"

#include "core/changes/DependencyNotifier.h"
#include "core/changes/NotifierList.h"
#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderConsolidationAccess.h"
#include "core/drawOrder/DrawOrderPipelineAccess.h"
#include "core/drawOrder/NodeAttachment.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The draw-order depth bit of change flags.
constexpr unsigned int kDepthChange = ChangeFlag::DrawOrderDepth;

bool NamesWorld(DependencyNotifier* notifier, Objects::IWorld* world)
{
    if (notifier->World() == world)
        return true;
    BaseGroupNode* group = notifier->Group();
    return group && group->World() == world;
}
} // namespace

DrawZDepthSegment::DrawZDepthSegment(BaseDrawOrderWorld* world) : mDrawOrderWorld(world)
{
    ResetOwnWorld();
}

DrawZDepthSegment::~DrawZDepthSegment()
{
    Detach();
}

void DrawZDepthSegment::Detach()
{
    if (mDrawOrderWorld && mAttachmentCount > 0)
        if (Objects::IWorld* own = World())
            DetachRecords(own->GetIterator(Objects::eSceneFilterOriginal));
    // The queue holds plain pointers to records that the walk may just have destroyed, so it is
    // emptied with them.
    mRoomRequests.clear();
    mDrawOrderWorld = nullptr;
}

void DrawZDepthSegment::ResetOwnWorld()
{
    Objects::IWorld* own = nullptr;
    // A consolidated world's segments consolidate their nodes, where the
    // consolidation layer is there to make such worlds.
    const DrawOrderConsolidationAccess* consolidation = DrawOrderConsolidation();
    if (mDrawOrderWorld && mDrawOrderWorld->IsConsolidated() && consolidation &&
        consolidation->newSegmentWorld)
        own = consolidation->newSegmentWorld(*mDrawOrderWorld);
    const DrawOrderPipelineAccess* access = DrawOrderPipeline();
    // The plain factory is also the fallback when the consolidating one returns null. With
    // neither, the own world stays null and Insert refuses nodes.
    if (!own && mDrawOrderWorld && access && access->newSegmentWorld)
        own = access->newSegmentWorld(mDrawOrderWorld->VirtualDevice(), mDrawOrderWorld->UseAcceleration());
    World(own); // the group's holder takes the first reference
    // The draw-order world hangs the notifiers when it notifies at all.
    if (own)
        own->SupportsNotification(false);
}

bool DrawZDepthSegment::PlaceInOwnWorld(NodeAttachment* record)
{
    Objects::IWorld* own = World();
    ARenderNode* node = record->Node();
    if (!own || !node)
        return false;
    // A caller such as DrawZDepthWorld::Add may have raised the flag already, so the earlier value
    // is put back instead of false.
    const bool wasInTransition = node->Test(ItemFlag::InTransition);
    node->SetFlags(ItemFlag::InTransition, true);
    const bool added = own->Add(node);
    SetFlags(ItemFlag::WorldBoxValid, false);
    node->SetFlags(ItemFlag::InTransition, wasInTransition);
    if (added)
        record->SetPlaced(true);
    return added;
}

bool DrawZDepthSegment::Insert(NodeAttachment* record)
{
    if (!record || record->IsPlaced())
        return false;
    record->Segment(this);
    ++mAttachmentCount;
    if (PlaceInOwnWorld(record))
        return true;
    // A refused node leaves the record as it was: in no segment.
    record->Segment(nullptr);
    --mAttachmentCount;
    return false;
}

bool DrawZDepthSegment::Remove(NodeAttachment* record)
{
    if (!record || !record->IsPlaced() || record->Segment() != this)
        return false;
    ARenderNode* node = record->Node();
    Objects::IWorld* own = World();
    // Notifiers that tie the node to the own world, directly or through their group, let go of it
    // before the node leaves.
    if (NotifierList* list = NotifierList::GetFromNode(node, false))
    {
        NotifierList::Iterator it(list); // the walk's end drops completed notifiers
        while (it.MoveNext())
            if (NamesWorld(it.Current(), own))
                it.Current()->RemoveNode(node);
    }
    if (!own || !own->Remove(node))
        return false;
    SetFlags(ItemFlag::WorldBoxValid, false);
    record->SetPlaced(false);
    record->Segment(nullptr);
    --mAttachmentCount;
    return true;
}

void DrawZDepthSegment::DepthChanged(NodeAttachment* record)
{
    Objects::IWorld* own = World();
    ARenderNode* node = record ? record->Node() : nullptr;
    if (!own || !node || !mDrawOrderWorld)
        return;
    NotifierList* list = NotifierList::GetFromNode(node, false);
    if (!mDrawOrderWorld->SupportsNotification())
    {
        bool throughGroup = false;
        for (int i = 0; list && i < list->Count() && !throughGroup; ++i)
        {
            DependencyNotifier* n = list->At(i);
            BaseGroupNode* group = n ? n->Group() : nullptr;
            throughGroup = group && group->World() == static_cast<Objects::IWorld*>(mDrawOrderWorld);
        }
        // With notification off and no notifier leading through a group to the draw-order world,
        // the own world is told directly and the notifiers are left out.
        if (!throughGroup)
        {
            own->NodeAboutToChange(node, kDepthChange);
            own->NodeChanged(node, kDepthChange);
            return;
        }
    }
    if (!list)
        return;
    {
        // The notifiers hear of the coming change before the first one hears that it happened. The
        // block ends this walk, and with it the dropping of completed notifiers, before the second
        // walk starts.
        NotifierList::Iterator it(list);
        while (it.MoveNext())
        {
            DependencyNotifier* n = it.Current();
            n->NodeAboutToChange(node, kDepthChange);
            if (BaseGroupNode* group = n->Group())
                DependencyNotifier::GroupAboutToChange(group, kDepthChange);
        }
    }
    NotifierList::Iterator it(list);
    while (it.MoveNext())
    {
        DependencyNotifier* n = it.Current();
        n->NodeChanged(node, kDepthChange);
        if (BaseGroupNode* group = n->Group())
        {
            // Keeps the group alive through the call, even if a receiver drops the last other
            // reference.
            Objects::AutoPtr<BaseGroupNode> held(group);
            DependencyNotifier::GroupChanged(group, kDepthChange, false);
        }
    }
}

bool DrawZDepthSegment::NodeChanged(NodeAttachment* record, unsigned int flags)
{
    if (flags == 0 || !record)
        return false;
    if (flags & ChangeFlag::WorldBoxMask)
        SetFlags(ItemFlag::WorldBoxValid, false);
    if (Objects::IWorld* own = World())
        own->NodeChanged(record->Node(), flags);
    return true;
}

void DrawZDepthSegment::NodeAboutToChange(ARenderNode* node, unsigned int flags)
{
    // A notice with this bit is dropped whole, whatever other bits it carries; the own world meets
    // an inserted node through Add.
    if (flags & ChangeFlag::DrawOrderInsert)
        return;
    if (Objects::IWorld* own = World())
        own->NodeAboutToChange(node, flags);
}

void DrawZDepthSegment::DetachRecords(Objects::IWorldIterator* it)
{
    if (!it)
        return;
    it->MoveFirst(vec3<float>{0.0f, 0.0f, 0.0f});
    while (Objects::ISpatialNode* member = it->MoveNext())
    {
        if (!member->IsOriginal())
        {
            DetachRecords(member->GetIterator(Objects::eSceneFilterOriginal));
            continue;
        }
        auto* node = static_cast<ARenderNode*>(member->GetInterface(ARenderNode::InterfaceID()));
        NodeAttachment* record = mDrawOrderWorld->Record(node);
        if (record && record->Segment() == this)
        {
            // The segment is cleared first, because removing the attachment can destroy the
            // record.
            record->Segment(nullptr);
            node->RemoveAttachment(mDrawOrderWorld->AttachName());
        }
    }
    // The walk uses up its iterator: callers must not touch it afterwards, and nested ones are
    // deleted by their own call.
    it->Delete();
}

void DrawZDepthSegment::Reset()
{
    if (mDrawOrderWorld && mAttachmentCount > 0)
        if (Objects::IWorld* own = World())
            DetachRecords(own->GetIterator(Objects::eSceneFilterOriginal));
    ResetOwnWorld();
    // Clearing a concurrent vector must not overlap with pushes, so no traversal may be asking for
    // room now.
    mRoomRequests.clear();
}

bool DrawZDepthSegment::RequestRoom(NodeAttachment* record)
{
    if (!record || !mDrawOrderWorld)
        return false;
    float span = 0.0f;
    record->DepthSpan(span);
    // With a span of 0.05 and a minimum delta of 0.01, a room of 0.045 queues the record (0.04 is
    // less) and a room of 0.03 does not. A span of 0 or below never queues.
    if (span > 0.0f && span - mDrawOrderWorld->NodeMinDelta() < record->Room())
    {
        mRoomRequests.push_back(record);
        return true;
    }
    return false;
}
} // namespace Graphics
} // namespace Vyx
