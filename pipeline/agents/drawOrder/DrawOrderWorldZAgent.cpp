/*
 * Gives each visited node a depth in its draw-order world and asks for more room where a node's
 * items reach too far down. Nodes with the same parent record share its base, cursor and floor:
 * the tracked node sets them, and each relative node then advances the cursor. An outer record
 * must therefore be set before the records inside it, and a tracked node visited before the nodes
 * that draw on its cursor. Depths run downwards, from the base towards the floor.
 */
#include "pipeline/agents/drawOrder/DrawOrderWorldZAgent.h"

#include <algorithm>

#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderDepthChannel.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "core/drawOrder/DrawZDepthSegment.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
using Client = DrawOrderWorldTraversalState;
using Parent = DrawOrderWorldTraversalState::DrawOrderWorldParent;

// Raises the room of every ancestor record above `p` to reach down to `v`.
void RaiseRoom(Parent* p, float v)
{
    // Starts at the outer record, so p itself is left to the caller. Each ancestor measures room
    // from its own base: v = 3.5 under a base of 5 is passed on as -1.5.
    for (Parent* r = p->Outer(); r; r = r->Outer())
    {
        NodeAttachment* record = r->Attachment();
        if (record && record->RaiseRoom(v - r->Base()))
            if (DrawZDepthSegment* segment = record->Segment())
                segment->RequestRoom(record);
    }
}

// The steps of the world whose segment holds the record (the pass's world
// when the record is in none).
BaseDrawOrderWorld* HoldingWorld(NodeAttachment* record, BaseDrawOrderWorld* fallback)
{
    DrawZDepthSegment* segment = record ? record->Segment() : nullptr;
    BaseDrawOrderWorld* world = segment ? segment->OwnerWorld() : nullptr;
    return world ? world : fallback;
}
} // namespace

Objects::UString* DrawOrderWorldZAgent::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"DrawOrderWorldSetZAgent");
    return id;
}

bool DrawOrderWorldZAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool)
{
    mCurrentWorld = mWorld ? mWorld
                           : (world ? static_cast<BaseDrawOrderWorld*>(
                                          world->GetInterface(BaseDrawOrderWorld::InterfaceID()))
                                    : nullptr);
    dc.DrawOrderZ(0.0f);
    return false;
}

EAgentControl DrawOrderWorldZAgent::Visit(Devices::ADrawContext&, TraversalState* ts,
                                          Objects::IWorldIterator**)
{
    if (!mCurrentWorld || !ts)
        return eContinue;
    auto* client = static_cast<Client*>(ts->ClientState(Client::InterfaceID()));
    if (!client)
        return eContinue;
    const unsigned int flags = client->Flags();
    if (flags & DrawOrderTraversalFlag::NoOwnDepth)
    {
        Objects::ISpatialNode* spatial = ts->SpatialNode();
        if (!spatial || spatial->SpatialCell())
            return eContinue;
        // Merged nodes carry the depth their consolidation gave them.
        float z = 1.0f;
        if (ARenderNode* node = ts->RenderNode())
            if (!DrawOrderDepthChannel::AttachedDepth(*node, z))
                z = 1.0f;
        // When no attached depth is found, z is set to 1 again, so that nothing the lookup may
        // have left in it is used.
        client->Z(z);
        return eContinue;
    }
    NodeAttachment* record = client->Attachment();
    Parent* p = client->Parent();
    if (!p)
    {
        if (!record)
            return eContinue;
        p = new (std::nothrow) Parent(nullptr, record);
        if (!p)
            return eContinue;
        client->Parent(p);
    }
    // A node without a record of its own always follows its parent's running depth, even in a
    // world whose depths are not relative.
    const bool relative = record ? mCurrentWorld->RelativeToParent() : true;
    BaseDrawOrderWorld* steps = HoldingWorld(p->Attachment(), mCurrentWorld);
    const float q = steps->NodeMinDelta();
    const float e = steps->ItemMinDelta();
    if (!(flags & DrawOrderTraversalFlag::Untracked))
    {
        // The node's own record: its depth, below the parent's running
        // depth when depths are relative.
        float floor = 0.0f;
        float b = 0.0f;
        if (relative && p->Outer())
        {
            floor = p->Outer()->Floor();
            // The 1 taken off makes a record depth of 1 land on the outer cursor: a cursor of 4.5
            // gives a base of 4.5 for Z = 1 and 4.25 for Z = 0.75. A root record's base is its Z
            // alone.
            b = p->Outer()->Cursor() - 1.0f;
        }
        NodeAttachment* own = p->Attachment();
        b += own->Z();
        p->Base(b);
        p->Cursor(b);
        float span = 0.0f;
        if (own->DepthSpan(span) && span > 0.0f)
        {
            // With b = 4.5, a span of 1 and q = 0.1, low is 3.6. An inherited floor of 3 is lifted
            // to 3.6; a floor of 4 stays, and the ancestors are asked for room down to 3.6.
            const float low = b - span + q;
            if (floor <= low)
                floor = low;
            else
                RaiseRoom(p, low);
        }
        p->Floor(floor);
    }
    if (relative)
    {
        const int n = ts->RenderItems().Count();
        // The items lie e apart, so n of them cover (n - 1) * e: three items at e = 0.1 need 0.2,
        // a single one 0. For old = 4.5 and a base of 5 the last item sits at 4.3, and m is -0.7.
        const float d = static_cast<float>(n - 1) * e;
        const float old = p->Advance(q + d);
        const float m = (old - d) - p->Base();
        NodeAttachment* own = p->Attachment();
        if (own && own->RaiseRoom(m))
            if (DrawZDepthSegment* segment = own->Segment(); segment && segment->RequestRoom(own))
                RaiseRoom(p, old - d);
        client->Z(std::max(p->Floor(), old));
    }
    else
        client->Z(p->Base());
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
