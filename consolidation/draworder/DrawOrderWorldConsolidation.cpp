/*
 * Keeps the key and the two agent lists of one draw-order world and passes them on to the worlds
 * of its segments. For a consolidated world the constructor builds the lists from a short-lived
 * prototype; new segment worlds then get clones, and replacing a list later sends fresh clones to
 * the existing segments. Agents are owned by hand: the lists are emptied through DeleteAll, and an
 * agent that cannot be added to a list is deleted on the spot. Cloned draw-order agents are
 * pointed at the world they serve before they are handed out.
 */
#include "consolidation/draworder/DrawOrderWorldConsolidation.h"

#include <new>

#include "consolidation/draworder/DrawOrderLODConsolidation.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/world/ConsolidatedWorld.h"
#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawZDepthSegment.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/agents/drawOrder/DrawOrderWorldParentAgent.h"
#include "pipeline/agents/drawOrder/DrawOrderWorldZAgent.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Gives a draw-order agent the world it serves.
void FixWorld(AAgent* agent, BaseDrawOrderWorld& world)
{
    // The agent is asked by interface id because the lists mix draw-order agents with ordinary
    // ones; an agent that is neither kind is left as it is.
    if (auto* parent = static_cast<DrawOrderWorldParentAgent*>(
            agent->GetInterface(DrawOrderWorldParentAgent::InterfaceID())))
        parent->FixedWorld(&world);
    else if (auto* z = static_cast<DrawOrderWorldZAgent*>(agent->GetInterface(DrawOrderWorldZAgent::InterfaceID())))
        z->FixedWorld(&world);
}

// A draw-order agent made by the class factory with the world as its fixed
// world; null when the factory cannot make it.
AAgent* DrawOrderAgent(Objects::UString* name, BaseDrawOrderWorld& world)
{
    // The local list is used just to create the agent by name. The agent outlives it and belongs
    // to the caller, who must add it to a list or delete it.
    ListOfAgents made;
    AAgent* agent = nullptr;
    if (!made.AddAgent(name, &agent) || !agent)
        return nullptr;
    FixWorld(agent, world);
    return agent;
}

void DeleteAll(ListOfAgents& list)
{
    for (int i = list.Count() - 1; i >= 0; --i)
        if (AAgent* agent = list.GetAt(i))
            agent->Delete();
    list.Clear();
}

// Clones of the list's agents, the draw-order ones serving the world.
void CloneInto(ListOfAgents& out, const ListOfAgents& list, BaseDrawOrderWorld& world)
{
    // An agent that cannot be cloned or added is skipped, so the result can be shorter than the
    // source while the order of the rest stays the same.
    for (int i = 0; i < list.Count(); ++i)
        if (AAgent* agent = list.GetAt(i))
            if (auto* clone = static_cast<AAgent*>(agent->Clone()))
            {
                FixWorld(clone, world);
                if (!out.Add(clone))
                    clone->Delete();
            }
}

// The consolidating own world of a segment (null for a plain segment).
LODConsolidatedWorld* LODWorldOf(DrawZDepthSegment* segment)
{
    Objects::IWorld* own = segment ? segment->World() : nullptr;
    return own ? static_cast<LODConsolidatedWorld*>(own->GetInterface(LODConsolidatedWorld::InterfaceID()))
               : nullptr;
}

// Hands clones of the agents to a segment world.
void GiveAgents(Objects::IWorld* own, const ListOfAgents& list, BaseDrawOrderWorld& world)
{
    if (!own)
        return;
    ListOfAgents clones;
    CloneInto(clones, list, world);
    // Exactly one branch disposes of the clones: a world of either consolidating kind takes them
    // over, and for any other world they are deleted here.
    if (auto* cells = static_cast<ConsolidatedWorld*>(own->GetInterface(ConsolidatedWorld::InterfaceID())))
        cells->Agents(clones); // takes the clones over
    else if (auto* lod = static_cast<LODConsolidatedWorld*>(own->GetInterface(LODConsolidatedWorld::InterfaceID())))
        lod->Agents(clones); // takes the clones over and empties the list
    else
        DeleteAll(clones);
}

// Hands clones of the realize agents to a consolidating segment world.
void GiveRealizeAgents(LODConsolidatedWorld* lod, const ListOfAgents& list, BaseDrawOrderWorld& world)
{
    if (!lod)
        return;
    ListOfAgents clones;
    CloneInto(clones, list, world);
    // Unlike the Agents call in GiveAgents, this leaves the clones with the caller, so they must
    // be deleted afterwards or they leak.
    lod->RealizeAgents(clones); // keeps clones of its own
    DeleteAll(clones);
}

// Deletes the list's agents and takes those of `from` over.
void TakeOver(ListOfAgents& list, const ListOfAgents& from)
{
    // The getters return the lists by reference, so a caller can pass a list back to its own
    // setter. Without this check, DeleteAll would destroy the very agents about to be taken over.
    if (&list == &from)
        return;
    DeleteAll(list);
    // The agents move by pointer and `from` still lists them afterwards, so its holder must not
    // delete them.
    for (int i = 0; i < from.Count(); ++i)
        if (AAgent* agent = from.GetAt(i))
            if (!list.Add(agent))
                agent->Delete();
}
} // namespace

DrawOrderWorldConsolidation::DrawOrderWorldConsolidation(BaseDrawOrderWorld& world, BaseBucketKey* key,
                                                         bool consolidated)
    : mKey(key)
{
    // A plain world keeps the key as given, possibly null, and starts with empty lists.
    if (!consolidated)
        return;
    if (!mKey)
        mKey = new (std::nothrow) BaseBucketKey();
    // A failure here is not fatal: the lists are left empty, and NewSegmentWorld then leaves a
    // segment world's built-in agents alone.
    if (!ComposeAgents(world))
        Devices::Sys::Warning(u"A consolidated draw-order segment keeps the agents of a plain "
                              u"LOD-consolidated world: a draw-order agent cannot be made.",
                              nullptr);
}

DrawOrderWorldConsolidation::~DrawOrderWorldConsolidation()
{
    DeleteAll(mAgents);
    DeleteAll(mRealizeAgents);
    if (mKey)
        mKey->Delete();
}

bool DrawOrderWorldConsolidation::ComposeAgents(BaseDrawOrderWorld& world)
{
    static Objects::UString* const parentName = Objects::Intern(u"DrawOrderWorldParentAgent");
    static Objects::UString* const zName = Objects::Intern(u"DrawOrderWorldSetZAgent");
    // The prototype lives until this method returns, so its agents are cloned rather than taken.
    Objects::AutoPtr<DrawOrderLODConsolidation> prototype = new (std::nothrow) DrawOrderLODConsolidation(mKey);
    if (!prototype)
        return false;
    bool ok = true;
    // Takes the agent over in every case: it ends up in the list or is deleted. A null agent, from
    // a failed creation or clone, also clears `ok`, which stops the loops below.
    auto add = [&](ListOfAgents& list, AAgent* agent)
    {
        if (!agent || !list.Add(agent))
        {
            if (agent)
                agent->Delete();
            ok = false;
        }
    };
    add(mAgents, DrawOrderAgent(parentName, world));
    for (int i = 0; ok && i < prototype->Agents().Count(); ++i)
        if (AAgent* agent = prototype->Agents().GetAt(i))
            add(mAgents, static_cast<AAgent*>(agent->Clone()));
    add(mRealizeAgents, DrawOrderAgent(parentName, world));
    for (int i = 0; ok && i < prototype->RealizeAgents().Count(); ++i)
        if (AAgent* agent = prototype->RealizeAgents().GetAt(i))
        {
            // The Z agent follows its swap agent directly. A prototype list of A, swap, B becomes
            // parent, A, swap, Z, B.
            add(mRealizeAgents, static_cast<AAgent*>(agent->Clone()));
            if (agent->GetInterface(SwapAgent::InterfaceID()))
                add(mRealizeAgents, DrawOrderAgent(zName, world));
        }
    if (!ok)
    {
        // A partly built list would replace a segment's complete built-in one, so both lists are
        // dropped together.
        DeleteAll(mAgents);
        DeleteAll(mRealizeAgents);
    }
    return ok;
}

DrawOrderLODConsolidation* DrawOrderWorldConsolidation::NewSegmentWorld(BaseDrawOrderWorld& world) const
{
    auto* own = new (std::nothrow) DrawOrderLODConsolidation(mKey); // a copy of the key
    if (!own)
        return nullptr;
    // The flag is set while the new world is still empty, because it is not taken once the world
    // has content.
    own->HandleImpostorsSpecially(world.HandleImpostorsSpecially());
    own->DrawOrderWorld(&world);
    // An empty list is not handed over, since that would replace the agents the segment world was
    // built with.
    if (mRealizeAgents.Count() > 0)
        GiveRealizeAgents(own, mRealizeAgents, world);
    if (mAgents.Count() > 0)
        GiveAgents(own, mAgents, world);
    return own;
}

void DrawOrderWorldConsolidation::Agents(BaseDrawOrderWorld& world, const ListOfAgents& list)
{
    // The stored list is replaced first, so that existing segments and those made later get clones
    // of the same agents.
    TakeOver(mAgents, list);
    for (int i = world.SegmentCount() - 1; i >= 0; --i)
        if (DrawZDepthSegment* segment = world.Segment(i))
            GiveAgents(segment->World(), mAgents, world);
}

void DrawOrderWorldConsolidation::RealizeAgents(BaseDrawOrderWorld& world, const ListOfAgents& list)
{
    TakeOver(mRealizeAgents, list);
    // In a plain world the list is just stored; there is no consolidating segment world to receive
    // it.
    if (!world.IsConsolidated())
        return;
    for (int i = world.SegmentCount() - 1; i >= 0; --i)
        GiveRealizeAgents(LODWorldOf(world.Segment(i)), mRealizeAgents, world);
}

void DrawOrderWorldConsolidation::HandleImpostorsSpecially(BaseDrawOrderWorld& world, bool on)
{
    for (int i = world.SegmentCount() - 1; i >= 0; --i)
        if (LODConsolidatedWorld* lod = LODWorldOf(world.Segment(i)))
            if (lod->HandleImpostorsSpecially() != on)
                lod->HandleImpostorsSpecially(on); // taken only while the world is empty
}

uint64_t DrawOrderWorldConsolidation::SizeofConsolidatedItems(BaseDrawOrderWorld& world,
                                                              Devices::EMemoryScope scope)
{
    uint64_t total = 0;
    // Segments without a consolidating own world, or whose world has no root cell, add nothing to
    // the total.
    for (int i = world.SegmentCount() - 1; i >= 0; --i)
        if (LODConsolidatedWorld* lod = LODWorldOf(world.Segment(i)))
            if (LODConsolidationCell* root = lod->RootCell())
                total += root->SizeofConsolidatedItems(scope);
    return total;
}
} // namespace Graphics
} // namespace Vyx
