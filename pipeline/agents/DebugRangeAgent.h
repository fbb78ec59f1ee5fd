#pragma once

#include <atomic>

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Lets only the n-th to m-th counted nodes of a pass through, to isolate a
// drawing problem by bisection. Every counted node gets a number of its own,
// also when several threads visit at once.
class VYX_GRAPHICS_API DebugRangeAgent : public AAgent
{
public:
    DebugRangeAgent();

    VYX_CLONE_NEW(DebugRangeAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

    int Counter() const { return mCounter.load(); }

protected:
    ~DebugRangeAgent() override = default;

private:
    std::atomic<int> mCounter{0};
    int mFirst = 0;
    int mLast = 999999999;
    bool mCountCells = false;
};
} // namespace Graphics
} // namespace Vyx
