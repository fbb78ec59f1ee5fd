/*
 * Works out, for each visited node, its record in the draw-order world around it, its depth flags
 * and its link in the chain of ancestors, all held in a client state on the traversal state.
 * BeginPass picks the world that Visit falls back on while no client state names one. Visit first
 * settles the world and the record, then the flags, and extends the chain only for a tracked node.
 * It answers eContinue in every case, so it never holds back the agents that follow.
 */
#include "pipeline/agents/drawOrder/DrawOrderWorldParentAgent.h"

#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/nodes/GroupNode.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
using Client = DrawOrderWorldTraversalState;
using Parent = DrawOrderWorldTraversalState::DrawOrderWorldParent;

BaseDrawOrderWorld* AsDrawOrderWorld(Objects::IWorld* world)
{
    return world ? static_cast<BaseDrawOrderWorld*>(world->GetInterface(BaseDrawOrderWorld::InterfaceID()))
                 : nullptr;
}
} // namespace

Objects::UString* DrawOrderWorldParentAgent::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"DrawOrderWorldParentAgent");
    return id;
}

bool DrawOrderWorldParentAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld* world, bool)
{
    // A fixed world takes precedence over the world of the pass. If this ends up null, Visit
    // leaves every state untouched.
    mCurrentWorld = mWorld ? mWorld : AsDrawOrderWorld(world);
    return true;
}

EAgentControl DrawOrderWorldParentAgent::Visit(Devices::ADrawContext&, TraversalState* ts,
                                               Objects::IWorldIterator**)
{
    if (!mCurrentWorld || !ts)
        return eContinue;
    ARenderNode* node = ts->RenderNode();
    // A draw-order world inside a group node: its children's records are
    // looked up there.
    BaseDrawOrderWorld* nested = nullptr;
    if (node)
        if (auto* group = static_cast<GroupNode*>(node->GetInterface(GroupNode::InterfaceID())))
            nested = AsDrawOrderWorld(group->World());

    auto* client = static_cast<Client*>(ts->ClientState(Client::InterfaceID()));
    BaseDrawOrderWorld* lookup;
    if (client && client->World())
    {
        // The old world is read before the nested one replaces it, since the group itself is
        // recorded in the world around it. For a group in world A that holds world B, the record
        // comes from A, while the client state names B from then on.
        lookup = client->World();
        if (nested)
            client->World(nested);
    }
    else
    {
        client = static_cast<Client*>(ts->Attach(Client::InterfaceID()));
        if (!client)
            return eContinue;
        lookup = mCurrentWorld;
        client->World(nested ? nested : mCurrentWorld);
    }
    if (node)
        client->Attachment(lookup->Record(node));

    unsigned int flags = client->Flags();
    Objects::ISpatialNode* spatial = ts->SpatialNode();
    if (!spatial || spatial->SpatialCell() || !spatial->IsOriginal())
    {
        // Only this flag is added; the chain of ancestors stays as it was.
        client->Flags(flags | DrawOrderTraversalFlag::NoOwnDepth);
        return eContinue;
    }
    NodeAttachment* record = client->Attachment();
    if (!record)
    {
        // The first node without a record becomes Untracked only. Another one without a record,
        // visited with that flag already set, gets NoOwnDepth as well.
        if (flags & DrawOrderTraversalFlag::Untracked)
            flags |= DrawOrderTraversalFlag::NoOwnDepth;
        client->Flags(flags | DrawOrderTraversalFlag::Untracked);
        return eContinue;
    }
    // A record below an untracked node has no depth of its own.
    flags &= ~DrawOrderTraversalFlag::NoOwnDepth;
    // NoOwnDepth is worked out afresh here, as the flags may still carry it from an earlier visit,
    // while Untracked is never cleared.
    if (flags & DrawOrderTraversalFlag::Untracked)
        flags |= DrawOrderTraversalFlag::NoOwnDepth;
    client->Flags(flags);
    if (flags & DrawOrderTraversalFlag::Untracked)
        return eContinue;
    Parent* parent = client->Parent();
    // The record already heads the chain, so it isn't linked a second time.
    if (parent && parent->Attachment() == record)
        return eContinue;
    // The new link points back to the former parent, which stays in place if the allocation fails.
    if (Parent* fresh = new (std::nothrow) Parent(parent, record))
        client->Parent(fresh);
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
