#pragma once

#include <typeinfo>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/ParameterSet.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
struct CellMember;
class DrawContextPool;
class TraversalState;
class TraversalStateArray;

// What an agent's Visit tells the traversal to do with the current node. Any
// other value (0 included) acts as ePrune.
enum EAgentControl : int
{
    eContinue = 1,
    ePrune = 2,
    eAbort = 3,
    eSkipAgents = 4,
    eRetainState = 5,
};

// A parameter set shared by reference between an agent and its copies.
class VYX_GRAPHICS_API SharedParameterSet : public Objects::ARefCounted
{
public:
    SharedParameterSet() = default;
    ~SharedParameterSet() override = default;
    Devices::AParameterSet& Set() { return mSet; }

private:
    Devices::AParameterSet mSet;
};

// One visitor of a pipeline pass. The pipeline calls BeginPass on every agent,
// Visit for each node (concurrently in parallel passes), GetDeferred from the
// last agent to the first after the traversal, then EndPass on every agent.
class VYX_GRAPHICS_API AAgent : public Objects::IBaseInterface,
                                public Objects::IClone,
                                public Objects::IDelete
{
public:
    AAgent();
    // Copies share the source's parameter sets.
    AAgent(const AAgent& other);
    AAgent& operator=(const AAgent& other);

    void* GetInterface(Objects::UString* id) override;
    virtual bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel);
    virtual EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                                Objects::IWorldIterator** subIterator) = 0;
    // Visits a run: the states of consecutive nodes of one iterator, in
    // their order, each as Visit would. results[i] takes the answer for
    // states[i] and subIterators[i] (preset to null) its sub-iterator. Stops
    // after the first state answered eAbort and answers how many states it
    // visited. The default calls Visit for each state; agents override it
    // where a run saves work.
    virtual int VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,
                         EAgentControl* results, Objects::IWorldIterator** subIterators);
    // Whether the traversal may hand this agent a whole run before the next
    // agent sees any of its nodes: true of agents whose visits never abort
    // the pass nor raise the context's abort flag, and whose work on one node
    // takes no notice of other agents' work on another. The traversal walks
    // runs only when every agent of the pass says so; otherwise each node
    // goes through all agents before the next one, as Visit calls.
    virtual bool TakesRuns() const { return false; }
    // Whether, after its BeginPass, the agent leaves every node of the pass
    // alone (its Visit would answer eContinue and change nothing): the
    // pipeline's traversal then passes it by. Agents that always visit keep
    // the default.
    virtual bool IsIdle() const { return false; }
    // Whether the agent, first of its pass, tells which nodes the pass would
    // prune before their states are prepared (PrunesUnprepared); asked after
    // its BeginPass. The default says no.
    virtual bool PrunesEarly() const { return false; }
    // For an agent that prunes early: true when the pass would prune `node`
    // (its render-node interface `renderNode`, null for a cell), reached
    // under `parent`, with no visit of any agent leaving a trace: the
    // traversal then prepares no state for it and no agent visits it.
    virtual bool PrunesUnprepared(Devices::ADrawContext& dc, TraversalState* parent,
                                  Objects::ISpatialNode* node, ARenderNode* renderNode);
    // As PrunesUnprepared, for `node`, a member of a BSP cell whose entry
    // `member` the traversal holds: the entry's box may answer without the
    // node being read. The default asks PrunesUnprepared.
    virtual bool PrunesMember(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* node,
                              const CellMember& member);
    // PrunesMember for `count` members of one cell, reached under `parent`:
    // pruned[i] takes the answer for nodes[i] with entry members[i]. The
    // default asks PrunesMember of each.
    virtual void PrunesMembers(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* const* nodes,
                               const CellMember* members, int count, bool* pruned);
    // Told by the traversal, before it asks PrunesEarly, the agents that
    // follow this one, the first of the pass, in the pass (the idle ones
    // left out). The default does nothing.
    virtual void FollowedBy(AAgent* const* following, int count);
    virtual void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world, DrawContextPool& pool);
    virtual void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world);
    // States to re-visit by the agents after this one; the caller deletes the
    // array. The default wraps the single-state form.
    virtual TraversalStateArray* GetDeferred(Devices::ADrawContext& dc, DrawContextPool& pool);
    virtual TraversalState* GetDeferred(Devices::ADrawContext& dc);

    Devices::AParameterSet& Inputs() { return mInputs->Set(); }
    Devices::AParameterSet& Outputs() { return mOutputs->Set(); }

protected:
    ~AAgent() override;

private:
    Objects::AutoPtr<SharedParameterSet> mInputs;
    Objects::AutoPtr<SharedParameterSet> mOutputs;
};

// A run visited by Body, the work of Agent's Visit, called without dispatch
// for each state; an agent of a class derived from Agent keeps its own
// Visit.
template <class Agent,
          EAgentControl (Agent::*Body)(Devices::ADrawContext&, TraversalState*, Objects::IWorldIterator**)>
int VisitRunAs(Agent& agent, Devices::ADrawContext& dc, TraversalState* const* states, int count,
               EAgentControl* results, Objects::IWorldIterator** subIterators)
{
    if (typeid(agent) != typeid(Agent)) [[unlikely]]
        return agent.AAgent::VisitRun(dc, states, count, results, subIterators);
    for (int i = 0; i < count; ++i)
        results[i] = (agent.*Body)(dc, states[i], &subIterators[i]);
    return count;
}
} // namespace Graphics
} // namespace Vyx

// Boilerplate of an agent that takes runs: in a public section of its class,
// VYX_AGENT_TAKES_RUNS declares Visit, VisitRun and TakesRuns, and the
// private VisitState that does Visit's work; in its source, beside
// VisitState, VYX_AGENT_RUN_VISITS(Agent) defines Visit and VisitRun over it,
// so that both inline the work.
#define VYX_AGENT_TAKES_RUNS                                                                                 \
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,                                    \
                        Objects::IWorldIterator** subIterator) override;                                     \
    int VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,                        \
                 EAgentControl* results, Objects::IWorldIterator** subIterators) override;                   \
    bool TakesRuns() const override                                                                          \
    {                                                                                                        \
        return true;                                                                                         \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    EAgentControl VisitState(Devices::ADrawContext& dc, TraversalState* state,                               \
                             Objects::IWorldIterator** subIterator);                                         \
                                                                                                             \
public:

#define VYX_AGENT_RUN_VISITS(Agent)                                                                          \
    EAgentControl Agent::Visit(Devices::ADrawContext& dc, TraversalState* state,                             \
                               Objects::IWorldIterator** subIterator)                                        \
    {                                                                                                        \
        return VisitState(dc, state, subIterator);                                                           \
    }                                                                                                        \
    int Agent::VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,                 \
                        EAgentControl* results, Objects::IWorldIterator** subIterators)                      \
    {                                                                                                        \
        return VisitRunAs<Agent, &Agent::VisitState>(*this, dc, states, count, results, subIterators);       \
    }
