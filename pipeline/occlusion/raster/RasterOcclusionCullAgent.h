#pragma once

#include "pipeline/agents/AAgent.h"
#include "pipeline/occlusion/raster/DeferredStateStore.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class OcclusionStatus;

// Culls, early in an agent list, every node that the history of its input
// "OcclusionCullStatus" found occluded at its last test, or, with
// "DeferInvisibles", holds it back and hands it to the pipeline after the
// rest has been drawn (so that a raster occlusion agent behind it tests it
// against what was drawn). Given the same history as a raster occlusion
// agent's "OcclusionTestStatus", it culls by that agent's answers.
class VYX_GRAPHICS_API RasterOcclusionCullAgent : public AAgent
{
public:
    RasterOcclusionCullAgent();

    VYX_CLASS_IDENTITY(RasterOcclusionCullAgent, u"RasterOcclusionCullAgent", AAgent)
    VYX_CLONE_NEW(RasterOcclusionCullAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    using AAgent::EndPass;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    TraversalStateArray* GetDeferred(Devices::ADrawContext& dc, DrawContextPool& pool) override;
    TraversalState* GetDeferred(Devices::ADrawContext& dc) override;

    bool Enabled() const { return mEnabled; }

protected:
    ~RasterOcclusionCullAgent() override = default;

private:
    // Lets the device finish what was drawn before the held-back nodes come.
    void BeforeHandingOut(Devices::ADrawContext& dc);

    bool mEnabled = true;
    bool mDeferInvisibles = false;
    bool mDrewVisible = false;
    Objects::AutoPtr<OcclusionStatus> mStatus;
    DeferredStateStore mStore{200};
    Devices::AParameter* mEnableInput = nullptr;
    Devices::AParameter* mDeferInput = nullptr;
    Devices::AParameter* mStatusInput = nullptr;
};
} // namespace Graphics
} // namespace Vyx
