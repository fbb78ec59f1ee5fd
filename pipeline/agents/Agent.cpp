/*
 * Default behaviour for pipeline agents, plus the list operations that create agents by class
 * name. An agent that overrides only Visit accepts each pass, defers no state and ends without
 * work. The forms taking a DrawContextPool forward to the simpler ones, so a subclass need
 * override just one of each pair.
 */
#include "pipeline/agents/Agent.h"

#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateArray.h"
#include "platform/objects/model/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx
{
namespace Graphics
{
AAgent::AAgent() : mInputs(new SharedParameterSet()), mOutputs(new SharedParameterSet()) {}

AAgent::AAgent(const AAgent& other)
    : IBaseInterface(), IClone(), IDelete(), mInputs(other.mInputs), mOutputs(other.mOutputs)
{
}

AAgent& AAgent::operator=(const AAgent& other)
{
    mInputs = other.mInputs;
    mOutputs = other.mOutputs;
    return *this;
}

AAgent::~AAgent()
{
    mOutputs = nullptr;
    mInputs = nullptr;
}

void* AAgent::GetInterface(Objects::UString*)
{
    return nullptr;
}

bool AAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    return true;
}

void AAgent::EndPass(Devices::ADrawContext& dc, Objects::IWorld* world, DrawContextPool&)
{
    EndPass(dc, world);
}

void AAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*) {}

TraversalStateArray* AAgent::GetDeferred(Devices::ADrawContext& dc, DrawContextPool&)
{
    TraversalState* state = GetDeferred(dc);
    if (!state)
        return nullptr;
    TraversalStateArray* array = new TraversalStateArray(1);
    if (!array)
    {
        state->Delete();
        return nullptr;
    }
    // A refused state is deleted here; the caller then still gets an array, but an empty one.
    if (!array->Add(state))
        state->Delete();
    return array;
}

TraversalState* AAgent::GetDeferred(Devices::ADrawContext&)
{
    return nullptr;
}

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
    // The factory may create an object that is not an agent. It is deleted here, as the caller
    // sees only null and could not release it.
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
    // `out` is already set at this point, so a failed Add must reset it before the agent is
    // deleted. When creation itself fails, `out` keeps its old value.
    if (!Add(agent))
    {
        if (out)
            *out = nullptr;
        agent->Delete();
        return false;
    }
    return true;
}

bool ListOfAgents::InsertAgent(Objects::UString* className, AAgent** out, int index)
{
    // The end is no valid position: with 3 agents, 0 to 2 are accepted, and an empty list refuses
    // every index.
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
