#pragma once

#include <cstdint>

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
class EffectInstance;
} // namespace Devices

namespace Graphics
{
// Decides per viewport whether point symbols are hidden: every symbol node
// the traversal reaches is held back and its quad measured inside an
// occlusion query; after the traversal a symbol whose query counted more
// samples than "OcclusionThreshold" is marked visible for "ViewportIndex"
// and drawn late in the same pass, the others are marked hidden and dropped.
// Nodes that are no symbol nodes pass unchanged; without query support on
// the device the agent does nothing.
class VYX_GRAPHICS_API SymbolOcclusionAgent : public AAgent
{
public:
    SymbolOcclusionAgent();

    VYX_CLASS_IDENTITY(SymbolOcclusionAgent, u"SymbolOcclusionAgent", AAgent)
    VYX_CLONE_NEW(SymbolOcclusionAgent)

    // Always false (the agent has nothing to begin for the pass itself).
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    using AAgent::EndPass;
    using AAgent::GetDeferred;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    TraversalState* GetDeferred(Devices::ADrawContext& dc) override;

    bool Enabled() const { return mEnabled; }
    // The threshold taken at BeginPass; a negative input counts as 0, so that
    // it is not read as a huge unsigned count that hides every symbol.
    uint64_t Threshold() const { return mThreshold; }
    int ViewportIndex() const { return mViewport; }
    // Whether a query that counted `samples` shows its symbol.
    bool IsVisibleCount(uint64_t samples) const { return samples > mThreshold; }
    // The bit of the per-viewport visibility mask for the viewport index, or
    // 0 for an index outside 0 to 31 (the masks are then left alone).
    static uint32_t ViewportBit(int viewport);
    static Objects::UString* SymbolNodeID();

protected:
    ~SymbolOcclusionAgent() override = default;

private:
    Objects::AutoPtr<Devices::EffectInstance> mItemEffect;
    Devices::AParameter* mEffectInput = nullptr;
    Devices::AParameter* mThresholdInput = nullptr;
    Devices::AParameter* mViewportInput = nullptr;
    bool mEnabled = false;
    uint64_t mThreshold = 0;
    int mViewport = 0;
};
} // namespace Graphics
} // namespace Vyx
