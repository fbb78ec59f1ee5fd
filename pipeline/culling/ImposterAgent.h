#pragma once

#include <tbb/concurrent_vector.h>

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class AVertexBuffer;
class AVertexFormat;
class InstancedMesh;
class VertexBufferBuilder;
} // namespace Devices

namespace Graphics
{
// Replaces the nodes of the imposter band by plain boxes: collects their
// boxes during the traversal (from any number of threads), prunes them, and
// after the traversal draws every collected box in one instanced draw.
class VYX_GRAPHICS_API ImposterAgent : public AAgent
{
public:
    ImposterAgent();
    // An agent owns the builder of its pass, so it is not copied.
    ImposterAgent(const ImposterAgent&) = delete;
    ImposterAgent& operator=(const ImposterAgent&) = delete;

    VYX_CLASS_IDENTITY(ImposterAgent, u"ImposterAgent", AAgent)
    VYX_CLONE_NEW(ImposterAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    VYX_AGENT_TAKES_RUNS
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;
    using AAgent::GetDeferred;
    // Draws the collected boxes; never hands out a state.
    TraversalState* GetDeferred(Devices::ADrawContext& dc) override;

    // The per-instance record of a box: size and 1, then minimum and 0.
    static void InstanceRecord(const Objects::SBox3& box, float record[8]);
    // The two four-float per-instance fields of a record.
    static Devices::AVertexFormat* InstanceFormat();

    int CollectedCount() const { return int(mBoxes.size()); }
    bool DrawImposterForCell() const { return mDrawImposterForCell; }
    Devices::EffectInstance* Effect() const { return mEffect.Get(); }
    // The instance buffer of the last deferred draw (kept for inspection
    // until the next one), and how many boxes were drawn in all.
    Devices::AVertexBuffer* LastInstanceBuffer() const { return mLastInstances.Get(); }
    int DrawnBoxCount() const { return mDrawnBoxes; }

    static Objects::UString* ImposterEffectName();
    static Objects::UString* ImposterMeshName();
    static Objects::UString* DrawImposterForCellName();

protected:
    ~ImposterAgent() override;

private:
    // Visit of a node in the imposter band (level 1), kept out of Visit so
    // that the visits of every other node save no registers.
    [[gnu::noinline]] EAgentControl VisitImposterBand(TraversalState* state);
    // Draws the instance buffer over the box mesh with the imposter effect.
    bool DrawInstances(Devices::ADrawContext& dc, Devices::AVertexBuffer* instances);

    tbb::concurrent_vector<Objects::SBox3> mBoxes;
    Objects::AutoPtr<Devices::EffectInstance> mEffect;
    Objects::AutoPtr<Devices::IRenderGeom> mBoxMesh;
    Objects::AutoPtr<Devices::InstancedMesh> mInstanced;
    Objects::AutoPtr<Devices::AVertexFormat> mFormat;
    Objects::AutoPtr<Devices::AVertexBuffer> mLastInstances;
    // Made for a pass, dropped at its end.
    Objects::AutoPtr<Devices::VertexBufferBuilder> mBuilder;
    bool mUsable = false;
    bool mDrawImposterForCell = true;
    int mDrawnBoxes = 0;
    Devices::AParameter* mEffectInput = nullptr;
    Devices::AParameter* mMeshInput = nullptr;
    Devices::AParameter* mCellInput = nullptr;
};
} // namespace Graphics
} // namespace Vyx
