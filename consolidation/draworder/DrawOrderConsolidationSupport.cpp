#include "consolidation/draworder/DrawOrderConsolidationSupport.h"

#include <new>

#include "consolidation/draworder/DrawOrderInstanceBufferBuilder.h"
#include "consolidation/draworder/DrawOrderLODConsolidation.h"
#include "core/drawOrder/BaseDrawOrderWorld.h"
#include "core/drawOrder/DrawOrderConsolidationAccess.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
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
    ListOfAgents made;
    AAgent* agent = nullptr;
    if (!made.AddAgent(name, &agent) || !agent)
        return nullptr;
    FixWorld(agent, world);
    return agent;
}

void DeleteAll(ListOfAgents& list)
{
    for (int i = 0; i < list.Count(); ++i)
        if (AAgent* agent = list.GetAt(i))
            agent->Delete();
    list.Clear();
}

// The agent lists of a consolidated segment's own world: the draw-order
// parent agent first (so that the world's nodes know their draw-order
// parents), then the world's own agents; in the realize list the Z agent
// right after each swap agent, so that a node realized for merging takes
// its draw-order depth as in the plain traversal. False, the world's lists
// as they were, when an agent cannot be made.
bool ComposeAgents(DrawOrderLODConsolidation& own, BaseDrawOrderWorld& world)
{
    static Objects::UString* const parentName = Objects::Intern(u"DrawOrderWorldParentAgent");
    static Objects::UString* const zName = Objects::Intern(u"DrawOrderWorldSetZAgent");
    ListOfAgents agents;
    ListOfAgents realize;
    bool ok = true;
    auto add = [&](ListOfAgents& list, AAgent* agent)
    {
        if (!agent || !list.Add(agent))
        {
            if (agent)
                agent->Delete();
            ok = false;
        }
    };
    add(agents, DrawOrderAgent(parentName, world));
    for (int i = 0; ok && i < own.Agents().Count(); ++i)
        if (AAgent* agent = own.Agents().GetAt(i))
            add(agents, static_cast<AAgent*>(agent->Clone()));
    add(realize, DrawOrderAgent(parentName, world));
    for (int i = 0; ok && i < own.RealizeAgents().Count(); ++i)
        if (AAgent* agent = own.RealizeAgents().GetAt(i))
        {
            add(realize, static_cast<AAgent*>(agent->Clone()));
            if (agent->GetInterface(SwapAgent::InterfaceID()))
                add(realize, DrawOrderAgent(zName, world));
        }
    if (!ok)
    {
        DeleteAll(agents);
        DeleteAll(realize);
        return false;
    }
    own.Agents(agents); // takes the agents over
    own.RealizeAgents(realize); // takes clones
    DeleteAll(realize);
    return true;
}

Objects::IWorld* NewSegmentWorld(BaseDrawOrderWorld& world)
{
    auto* own = new (std::nothrow) DrawOrderLODConsolidation(nullptr);
    if (!own)
        return nullptr;
    own->HandleImpostorsSpecially(true);
    own->DrawOrderWorld(&world);
    if (!ComposeAgents(*own, world))
        Devices::Sys::Warning(u"A consolidated draw-order segment keeps the agents of a plain "
                              u"LOD-consolidated world: a draw-order agent cannot be made.",
                              nullptr);
    return own;
}

void Startup()
{
    DrawOrderInstanceBufferBuilder::Install();
}

void Shutdown()
{
    DrawOrderInstanceBufferBuilder::Uninstall();
}

const DrawOrderConsolidationAccess kAccess{&NewSegmentWorld, &Startup, &Shutdown};
} // namespace

namespace DrawOrderConsolidationSupport
{
void Install()
{
    DrawOrderConsolidation(&kAccess);
    // The draw-order worlds started before this layer: what their start-up
    // takes from it runs now.
    kAccess.startup();
}

void Uninstall()
{
    if (DrawOrderConsolidation() != &kAccess)
        return;
    kAccess.shutdown();
    DrawOrderConsolidation(nullptr);
}
} // namespace DrawOrderConsolidationSupport
} // namespace Graphics
} // namespace Vyx
