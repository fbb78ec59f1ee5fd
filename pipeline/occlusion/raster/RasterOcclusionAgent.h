#pragma once

#include <atomic>
#include <cstdint>

#include "pipeline/agents/AAgent.h"
#include "pipeline/occlusion/raster/DeferredStateStore.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ARasterOcclusion;
class OcclusionStatus;

// Asks the raster occlusion (input "RasterOcclusion") for a test of every
// node it sees and records each answer in the history of its input
// "OcclusionTestStatus". A node occluded at its last test is held back; with
// "DrawNewVisibles" it is handed back to the pipeline and drawn late in the
// same pass once its test finds it visible, else it is drawn from the next
// pass on. A failure of the raster occlusion switches it off after the pass.
class VYX_GRAPHICS_API RasterOcclusionAgent : public AAgent
{
public:
    RasterOcclusionAgent();

    VYX_CLASS_IDENTITY(RasterOcclusionAgent, u"RasterOcclusionAgent", AAgent)
    VYX_CLONE_NEW(RasterOcclusionAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world, DrawContextPool& pool) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    TraversalStateArray* GetDeferred(Devices::ADrawContext& dc, DrawContextPool& pool) override;
    TraversalState* GetDeferred(Devices::ADrawContext& dc) override;

    bool Enabled() const { return mEnabled; }
    bool Failed() const { return mFailed; }
    uint64_t InvisibleCount() const { return mInvisible.load(); }

protected:
    ~RasterOcclusionAgent() override;

private:
    struct Record;
    static void OnVisibleCallback(void* agent, void* key);
    static void OnOccludedCallback(void* agent, void* key);
    void Detach();

    bool mEnabled = true;
    bool mFailed = false;
    Objects::AutoPtr<ARasterOcclusion> mOcclusion;
    Objects::AutoPtr<OcclusionStatus> mStatus;
    bool mDrawNewVisibles = true;
    bool mDeferredPending = false;
    DeferredStateStore mStore{1000};
    std::atomic<uint64_t> mInvisible{0};
    Devices::AParameter* mEnableInput = nullptr;
    Devices::AParameter* mDrawNewInput = nullptr;
    Devices::AParameter* mOcclusionInput = nullptr;
    Devices::AParameter* mStatusInput = nullptr;
};
} // namespace Graphics
} // namespace Vyx
