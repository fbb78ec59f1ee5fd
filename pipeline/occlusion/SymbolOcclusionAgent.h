#pragma once

#include <cstdint>
#include <mutex>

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
struct OcclusionQueryRecord;

// Decides per viewport whether point symbols are hidden: every symbol node
// the traversal reaches is held back and its quad measured inside an
// occlusion query; after the traversal a symbol whose query counted more
// samples than "OcclusionThreshold" is marked visible for "ViewportIndex"
// and drawn late in the same pass, the others are marked hidden and dropped.
// The measuring item draws the symbol's realized geometry with the
// "OcclusionItemEffect" input, or with the symbol's own effect without one.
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
    ~SymbolOcclusionAgent() override;

private:
    // Gives every pending query back and deletes its state.
    void DropPending();

    Objects::AutoPtr<Devices::EffectInstance> mItemEffect;
    Devices::AParameter* mEffectInput = nullptr;
    Devices::AParameter* mThresholdInput = nullptr;
    Devices::AParameter* mViewportInput = nullptr;
    Devices::AVirtualDevice* mDevice = nullptr;
    // Queries in flight, in the order of their visits; appends come from
    // traversal threads.
    OcclusionQueryRecord* mPendingHead = nullptr;
    OcclusionQueryRecord* mPendingTail = nullptr;
    std::mutex mLock;
    bool mEnabled = false;
    uint64_t mThreshold = 0;
    int mViewport = 0;
};
} // namespace Graphics
} // namespace Vyx
