/*
 * Gives agents their default behaviour, so that a concrete agent has to supply little more than
 * Visit and Clone. The wider forms fall back on the narrower ones: a run calls Visit for each
 * state, a group of members is asked one by one, and the forms that take a pool call those without
 * it. An agent can thus override at whichever level suits it.
 */
#include "pipeline/agents/AAgent.h"

#include "core/bsp/CellMember.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateArray.h"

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

int AAgent::VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,
                     EAgentControl* results, Objects::IWorldIterator** subIterators)
{
    for (int i = 0; i < count; ++i)
    {
        results[i] = Visit(dc, states[i], &subIterators[i]);
        // The count includes the aborting state: an abort at index 2 of 5 answers 3, and
        // results[3] and results[4] stay unwritten.
        if (results[i] == eAbort)
            return i + 1;
    }
    return count;
}

bool AAgent::PrunesUnprepared(Devices::ADrawContext&, TraversalState*, Objects::ISpatialNode*, ARenderNode*)
{
    return false;
}

bool AAgent::PrunesMember(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* node,
                          const CellMember&)
{
    // The node is passed twice, once as spatial node and once as render node; the member's entry
    // is ignored.
    return PrunesUnprepared(dc, parent, node, node);
}

void AAgent::PrunesMembers(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* const* nodes,
                           const CellMember* members, int count, bool* pruned)
{
    for (int i = 0; i < count; ++i)
        pruned[i] = PrunesMember(dc, parent, nodes[i], members[i]);
}

void AAgent::FollowedBy(AAgent* const*, int) {}

void AAgent::EndPass(Devices::ADrawContext& dc, Objects::IWorld* world, DrawContextPool&)
{
    // An agent that overrides the form with the pool must call this one itself if it still needs
    // it.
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
    // A state the array does not take is deleted here, and the array goes back empty, so callers
    // must accept a count of zero.
    if (!array->Add(state))
        state->Delete();
    return array;
}

TraversalState* AAgent::GetDeferred(Devices::ADrawContext&)
{
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
