/*
 * Creates agents by class name through the class factory and puts them in the list. Both ways of
 * adding share CreateAgent and undo their work when the list refuses the agent.
 */
#include "pipeline/agents/ListOfAgents.h"

#include "pipeline/agents/AAgent.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx
{
namespace Graphics
{
AAgent* ListOfAgents::FromClone(Objects::IClone* clone)
{
    return clone ? dynamic_cast<AAgent*>(clone) : nullptr;
}

static AAgent* CreateAgent(Objects::UString* className)
{
    if (!className)
        return nullptr;
    Objects::IClone* clone = Objects::ObjModel::Factory()->Create(className);
    AAgent* agent = ListOfAgents::FromClone(clone);
    // A clone that is no agent has no other holder here, so it is deleted.
    if (!agent && clone)
        delete clone;
    return agent;
}

bool ListOfAgents::AddAgent(Objects::UString* className, AAgent** out)
{
    AAgent* agent = CreateAgent(className);
    if (!agent)
        return false;
    if (out)
        *out = agent;
    if (!Add(agent))
    {
        // Reset before the delete, so the caller keeps no pointer to a dead agent.
        if (out)
            *out = nullptr;
        agent->Delete();
        return false;
    }
    return true;
}

bool ListOfAgents::InsertAgent(Objects::UString* className, AAgent** out, int index)
{
    // With 3 agents, 0 to 2 pass and 3 is refused.
    if (index < 0 || index >= Count())
        return false;
    AAgent* agent = CreateAgent(className);
    if (!agent)
        return false;
    if (out)
        *out = agent;
    if (!Insert(index, agent))
    {
        if (out)
            *out = nullptr;
        agent->Delete();
        return false;
    }
    return true;
}
} // namespace Graphics
} // namespace Vyx
