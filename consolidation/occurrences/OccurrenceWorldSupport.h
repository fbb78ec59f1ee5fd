#pragma once

#include <new>

#include "foundation/Export.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
} // namespace Devices

namespace Graphics
{
namespace Occurrences
{
// What the LOD occurrence worlds set up alike: the agents and the draw
// context that realize their cells' members, their occurrence agents, and
// the lines of their cells' dumps.
class VYX_GRAPHICS_API OccurrenceWorldSupport
{
public:
    // Appends the draw filter, box, LOD and swap agents that realize members
    // for drawing; the swap agent leaves style graphs out.
    static void AddRealizeAgents(ListOfAgents& agents);
    // A draw context without a device whose view and projection are the
    // identity; null when memory is short.
    static Devices::ADrawContext* NewIdentityDrawContext();
    // Writes one line of a cell dump to the debug output, indented by level.
    static void DumpLine(int indent, const wchar* text);

    // The agent registered under Agent's id, made for the world; null when
    // none is registered.
    template <class Agent, class World> static AAgent* AcquireRegisteredAgent(World* world)
    {
        ListOfAgents list;
        AAgent* agent = nullptr;
        if (!list.AddAgent(Agent::InterfaceID(), &agent) || !agent)
            return nullptr;
        list.Clear();
        if (auto* own = static_cast<Agent*>(agent->GetInterface(Agent::InterfaceID())))
            own->World(world);
        return agent;
    }
    // A new agent of the class made for the world; null when memory is short.
    template <class Agent, class World> static AAgent* NewAgent(World* world)
    {
        auto* agent = new (std::nothrow) Agent();
        if (agent)
            agent->World(world);
        return agent;
    }
};
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
