#pragma once

#include <cstdint>

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Devices
{
class SimpleMesh;
}

namespace Vyx::Graphics
{
class LineConnectivity;

// Numbers the lines of every line-list mesh it visits: each polyline of the
// item's connectivity (or, without one, each segment) gets the next id,
// written as a float into the first two floats of the vertices' texture
// coordinate field (added when missing). "LineCount" reports the segments
// numbered in the pass. Ids restart at 1 with every pass.
//
// The counters are plain fields: a pipeline visits its nodes one at a time
// with this agent, or gives each thread an agent of its own.
class VYX_GRAPHICS_API LineIDAgent : public AAgent
{
public:
    LineIDAgent();

    VYX_CLONE_NEW(LineIDAgent)
    static Objects::UString* LineCountName();

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;

    // Numbers one line-list mesh (the connectivity may be null).
    void NumberLines(Devices::SimpleMesh& mesh, LineConnectivity* connectivity);
    int SegmentCount() const { return mSegmentCount; }

protected:
    ~LineIDAgent() override = default;

private:
    uint32_t mNextID = 0;
    int mSegmentCount = 0;
};
} // namespace Vyx::Graphics
