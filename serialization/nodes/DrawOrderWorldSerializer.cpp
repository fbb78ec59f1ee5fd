/*
 * Saves and loads draw-order worlds so that segments, node order and depth step survive the round
 * trip. On save, WriteLayout flattens the segments into one node list plus a count per segment,
 * and PublishedWorld hands out that list as the world to walk. On load, ReadLayout checks the
 * counts and clears the new world, NextNode must run before each node is added so that the right
 * segment is in front, and FinishLayout compares the totals. Both directions keep per-world state
 * in a vector, since a node may hold another draw-order world.
 */
#include "serialization/nodes/DrawOrderWorldSerializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/drawOrder/DrawOrderWorld.h"
#include "core/drawOrder/DrawOrderedSegment.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/worlds/ListWorld.h"
#include "platform/data/DataTypes.h"
#include "platform/devices/drawing/DrawContext.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/persistence/OrvoDataPublishAgent.h"
#include "serialization/persistence/PersistentDrawOrderObjectManager.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::ARenderNode;
using Graphics::DrawOrderWorld;

namespace
{
constexpr int kIntCode = Data::data::metadata::eValueInt32;

DrawOrderWorld* AsDrawOrder(Objects::IWorld* world)
{
    return world ? static_cast<DrawOrderWorld*>(world->GetInterface(DrawOrderWorld::InterfaceID())) : nullptr;
}
} // namespace

struct DrawOrderWorldSerializer::Published
{
    // Declared before world, which is given a pointer into this vector: destruction runs in
    // reverse, so the list goes before the memory it points to.
    std::vector<ARenderNode*> order;
    Graphics::ListWorld world{nullptr, 0, 0};
};

DrawOrderWorldSerializer::DrawOrderWorldSerializer() = default;
DrawOrderWorldSerializer::~DrawOrderWorldSerializer() = default;

void DrawOrderWorldSerializer::BeginPass(SerializationContext& ctx)
{
    WorldSerializer::BeginPass(ctx);
    // Drops what an earlier pass left: no other method removes published lists, and a load that
    // stopped midway can leave its layout on the stack.
    mPublished.clear();
    mLayouts.clear();
}

Objects::IBaseInterface* DrawOrderWorldSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                       SerializationContext& ctx)
{
    // Always a new world, filled as saved; at the top of a load it takes the
    // manager's place once the whole load has succeeded. It takes the kind
    // (acceleration, consolidation) of the manager's draw-order world.
    int acceleration = Graphics::PersistentDrawOrderObjectManager::kOwnAcceleration;
    bool consolidated = true;
    if (DrawOrderWorld* current = AsDrawOrder(ManagersWorld(ctx)))
    {
        acceleration = current->UseAcceleration();
        consolidated = current->IsConsolidated();
    }
    Devices::ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
    return static_cast<Objects::IWorld*>(new DrawOrderWorld(
        dc ? dc->VirtualDevice() : nullptr, acceleration, consolidated,
        Graphics::PersistentDrawOrderObjectManager::kOwnMaxCount, Graphics::PersistentDrawOrderObjectManager::kOwnStep));
}

ESerializerState DrawOrderWorldSerializer::WriteLayout(Objects::IWorld& world, IContainer* container, int mode,
                                                       SerializationContext& ctx)
{
    DrawOrderWorld* drawOrder = AsDrawOrder(&world);
    if (!drawOrder)
        return eSerializerFailure;
    if (mode != eSerializeNodes)
    {
        ctx.mDriver->SaveError("A draw-order world is saved by its nodes; its render items cannot be published.",
                               u"world");
        return eSerializerFailure;
    }
    auto published = std::make_unique<Published>();
    std::vector<int> members;
    for (int i = 0; i < drawOrder->SegmentCount(); ++i)
    {
        auto* segment = static_cast<Graphics::DrawOrderedSegment*>(drawOrder->Segment(i));
        if (!segment)
        {
            // A hole keeps its place as -1, so that later segments keep their index on load.
            members.push_back(-1);
            continue;
        }
        int count = 0;
        // Only nodes that will be published are counted, because the loader uses up one record per
        // count: a segment of three nodes with one unpublished is stored as 2.
        for (Graphics::DrawOrderNodeAttachment* r = segment->Head(); r; r = r->Next())
            if (Graphics::OrvoDataPublishAgent::Publishes(r->Node()))
            {
                published->order.push_back(r->Node());
                ++count;
            }
        members.push_back(count);
    }
    // Built only after the walk is over, because push_back may move the vector's storage and leave
    // an earlier data() pointer dangling.
    published->world = Graphics::ListWorld(published->order.data(), 0, static_cast<int>(published->order.size()));
    // The unique_ptr keeps the address handed out by PublishedWorld valid when a nested world
    // makes mPublished grow.
    mPublished.push_back(std::move(published));
    GeneralSerializer::SetProperty(container, u"MaxCount", drawOrder->MaxCount(), ctx);
    GeneralSerializer::SetProperty(container, u"MinDelta", drawOrder->NodeMinDelta(), ctx);
    return GeneralSerializer::SetArray(container, u"Segments", members.data(), kIntCode,
                                       static_cast<uint32_t>(members.size()), ctx);
}

Objects::IWorld* DrawOrderWorldSerializer::PublishedWorld(Objects::IWorld& world)
{
    // WriteLayout of this world has just pushed its walk.
    return mPublished.empty() ? &world : &mPublished.back()->world;
}

ESerializerState DrawOrderWorldSerializer::ReadLayout(Objects::IWorld& world, IContainer* container, int mode,
                                                      SerializationContext& ctx)
{
    DrawOrderWorld* drawOrder = AsDrawOrder(&world);
    if (!drawOrder)
        return eSerializerFailure;
    if (mode != eSerializeNodes)
        return GeneralSerializer::BadInput(ctx, "A draw-order world holds node records only.", u"PublishMode");
    int maxCount = 0;
    float minDelta = 0.0f;
    if (GeneralSerializer::GetProperty(container, u"MaxCount", maxCount, ctx) != eSerializerSuccess ||
        maxCount < 1)
        return GeneralSerializer::BadInput(ctx, "A draw-order world has no node count per segment.", u"MaxCount");
    // The isfinite test is needed beside the sign test, since NaN <= 0 is false and would get
    // through.
    if (GeneralSerializer::GetProperty(container, u"MinDelta", minDelta, ctx) != eSerializerSuccess ||
        !std::isfinite(minDelta) || minDelta <= 0.0f)
        return GeneralSerializer::BadInput(ctx, "A draw-order world has no depth step.", u"MinDelta");
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
    if (GeneralSerializer::GetArray(container, u"Segments", bytes, kIntCode, count, ctx) != eSerializerSuccess)
        return GeneralSerializer::BadInput(ctx, "A draw-order world has no segments.", u"Segments");
    // Checked before the resize, so that a stored count cannot ask for more than kMaxSegments
    // entries; a nonzero count also makes members[0] below valid.
    if (count == 0 || count > kMaxSegments)
        return GeneralSerializer::BadInput(ctx, "A draw-order world names no segment or too many.", u"Segments");
    Layout layout;
    layout.members.resize(count);
    std::memcpy(layout.members.data(), bytes.data(), sizeof(int) * count);
    // The counts are bounded by the records the world holds before they are
    // summed, so that the sums of the load never overflow.
    const uint64_t held = std::min<uint64_t>(RecordsHeld(container, ctx), std::numeric_limits<int>::max());
    uint64_t total = 0;
    for (int n : layout.members)
    {
        if (n < -1)
            return GeneralSerializer::BadInput(ctx, "A draw-order segment counts fewer than no members.",
                                               u"Segments");
        total += static_cast<uint64_t>(std::max(n, 0));
        // With 5 records held, counts of 2, -1 and 3 give running totals of 2, 2 and 5 and pass;
        // 4, -1 and 3 reach 7 and are refused.
        if (total > held)
            return GeneralSerializer::BadInput(ctx, "A draw-order world counts more nodes than it holds records.",
                                               u"Segments");
    }
    if (layout.members[0] < 0)
        return GeneralSerializer::BadInput(ctx, "A draw-order world has no back segment.", u"Segments");
    // The world is cleared only after the checks have passed. Segment 0 is taken as present after
    // Clear, which is why a hole there is refused above and made starts at 1.
    drawOrder->Clear(maxCount, minDelta);
    layout.made = 1; // segment 0
    mLayouts.push_back(std::move(layout));
    return eSerializerSuccess;
}

void DrawOrderWorldSerializer::MakeSegments(DrawOrderWorld& world, Layout& layout, size_t end)
{
    // Continues from layout.made, so a segment is made once, in rising index order; holes are
    // stepped over but still advance made.
    for (; layout.made < end; ++layout.made)
        if (layout.members[layout.made] >= 0)
            world.MakeSegment(static_cast<int>(layout.made));
}

ESerializerState DrawOrderWorldSerializer::NextNode(Objects::IWorld& world, SerializationContext& ctx)
{
    DrawOrderWorld* drawOrder = AsDrawOrder(&world);
    if (!drawOrder || mLayouts.empty())
        return eSerializerFailure;
    Layout& layout = mLayouts.back();
    // Steps over full segments, empty ones and holes alike, as 0 >= 0 and 0 >= -1 both hold. With
    // counts 2, -1 and 3, the third call leaves segment 0 with placed at 2, passes the hole, makes
    // segment 2 and sets placed to 1.
    while (layout.segment < layout.members.size() && layout.placed >= layout.members[layout.segment])
    {
        ++layout.segment;
        layout.placed = 0;
    }
    if (layout.segment >= layout.members.size())
        return GeneralSerializer::BadInput(ctx, "A draw-order world holds more nodes than its segments count.",
                                           u"Segments");
    // The node's segment becomes the front one: the node is added at its front.
    MakeSegments(*drawOrder, layout, layout.segment + 1);
    ++layout.placed;
    return eSerializerSuccess;
}

ESerializerState DrawOrderWorldSerializer::FinishLayout(Objects::IWorld& world, SerializationContext& ctx)
{
    DrawOrderWorld* drawOrder = AsDrawOrder(&world);
    if (!drawOrder || mLayouts.empty())
        return eSerializerFailure;
    // Popped before the checks, so that an enclosing world's layout is on top again even when this
    // one fails.
    Layout layout = std::move(mLayouts.back());
    mLayouts.pop_back();
    int expected = 0;
    // This covers only the current segment; those before it were filled to their count, so their
    // counts are added. For 2, -1 and 3 with four nodes read, that is 2 + 2 = 4 against 5
    // expected, which fails.
    int placed = layout.placed;
    for (size_t i = 0; i < layout.members.size(); ++i)
    {
        expected += std::max(layout.members[i], 0);
        if (i < layout.segment)
            placed += std::max(layout.members[i], 0);
    }
    if (placed != expected || drawOrder->Count() != expected)
        return GeneralSerializer::BadInput(ctx, "A draw-order world holds fewer nodes than its segments count.",
                                           u"Segments");
    // Segments after the last node, such as the second of counts 2 and 0, were not reached by
    // NextNode and are made here.
    MakeSegments(*drawOrder, layout, layout.members.size());
    return eSerializerSuccess;
}
} // namespace Serialization
} // namespace Vyx
