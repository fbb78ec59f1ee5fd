#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/Parameter.h"

namespace Vyx
{
namespace Graphics
{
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

// The ordered agents of a pipeline; the list never deletes its agents.
class VYX_GRAPHICS_API ListOfAgents : public Objects::_ArrayList<AAgent*>
{
public:
    ListOfAgents() = default;
    ListOfAgents(const ListOfAgents& other) : Objects::_ArrayList<AAgent*>(other) {}
    ~ListOfAgents() override = default;

    // Creates the agent registered under `className` and appends it; false
    // when the factory cannot create it.
    bool AddAgent(Objects::UString* className, AAgent** agent = nullptr);
    // As AddAgent, inserting at 0 <= index < Count(); any other index is
    // refused before anything is created.
    bool InsertAgent(Objects::UString* className, AAgent** agent, int index);

    // The agent that a factory clone stands for, or null.
    static AAgent* FromClone(Objects::IClone* clone);
};
} // namespace Graphics
} // namespace Vyx
