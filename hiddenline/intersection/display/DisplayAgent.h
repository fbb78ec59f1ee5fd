#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Export.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class EffectInstance;
} // namespace Vyx::Devices

namespace Vyx::Graphics::IntersectionEdges
{
// The agent that draws stored intersection edges: for each visited
// occurrence with a stored entry it hands the traversal the entry's result
// nodes as a sub-iteration (each pair once per frame, and only when both of
// its occurrences are visited), drawn with "intersectionEdgesEffectInstance"
// and "intersectionEdgesStyleGraph" when given, else with each node's own
// effect or a red "Stock_Solid". Its output "intersectionEdgesValidity" is
// false after a pass that visited an occurrence without stored results.
class VYX_GRAPHICS_API DisplayAgent : public AAgent
{
public:
    class EdgeIterator;

    DisplayAgent();
    // A copy has parameters of its own holding the source's values, and
    // takes the effect, style, count and show flag.
    DisplayAgent(const DisplayAgent& other);
    DisplayAgent& operator=(const DisplayAgent&) = delete;

    VYX_CLASS_IDENTITY(DisplayAgent, u"IntersectionEdgesDisplayAgent", AAgent)
    VYX_CLONE_COPY(DisplayAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;

    Devices::EffectInstance* Effect() const { return mEffect.Get(); }
    uint32_t Missing() const { return mMissing.load(); }

    // The process-wide red "Stock_Solid" instance used when no effect is
    // given, made again for another device (only BeginPass does); null
    // before the first pass.
    static Devices::EffectInstance* DefaultEffect();
    // Takes the default effect out of its slot and releases it.
    static void ReleaseDefaultEffect();

protected:
    ~DisplayAgent() override;

private:
    void AddParameters();
    static Devices::EffectInstance* AcquireDefaultEffect(Devices::AVirtualDevice* device);

    Objects::AutoPtr<Devices::EffectInstance> mEffect;
    Objects::AutoPtr<Objects::ARefCounted> mStyle;
    std::atomic<uint32_t> mMissing{0};
    bool mShow = true;
    // A given effect overrides the nodes' own; the shared default does not.
    bool mForceEffect = false;
};

// The result nodes of one occurrence's entry that are drawn in this frame.
class VYX_GRAPHICS_API DisplayAgent::EdgeIterator : public Objects::IWorldIterator
{
public:
    EdgeIterator(IERenderNode::OccurrenceMapEntry* entry, Devices::EffectInstance* effect,
                 Objects::ARefCounted* style, bool forceEffect, uint32_t stamp)
        : mEntry(entry), mEffect(effect), mStyle(style), mForceEffect(forceEffect), mStamp(stamp)
    {
    }

    void MoveFirst(vec3<float>) override { mPosition = -1; }
    // The next result node not yet drawn in this frame whose other
    // occurrence was already visited in it, or null.
    Objects::ISpatialNode* MoveNext() override;

private:
    IERenderNode::OccurrenceMapEntry* mEntry;
    Devices::EffectInstance* mEffect; // the agent's, not counted
    Objects::ARefCounted* mStyle;     // the agent's, not counted
    bool mForceEffect;
    uint32_t mStamp;
    int mPosition = -1;
};
} // namespace Vyx::Graphics::IntersectionEdges
