#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/ParameterSet.h"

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
    // Whether, after its BeginPass, the agent leaves every node of the pass
    // alone (its Visit would answer eContinue and change nothing): the
    // pipeline's traversal then passes it by. Agents that always visit keep
    // the default.
    virtual bool IsIdle() const { return false; }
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
} // namespace Graphics
} // namespace Vyx
