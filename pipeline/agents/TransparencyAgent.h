#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class TraversalStateList;

// Separates transparent render items from opaque ones in an opaque pass: the
// transparent ones leave the state and are collected, as new states, into
// the output "TransparencyList" for a later transparent pass; the opaque rest
// is drawn now. Under voxel cone tracing that voxelizes the opaque pass's
// collection, the items taking part in it are collected too.
class VYX_GRAPHICS_API TransparencyAgent : public AAgent
{
public:
    TransparencyAgent();

    VYX_CLONE_NEW(TransparencyAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    TraversalStateList* List() const { return mList.Get(); }
    // The voxel cone tracing mode in which the items that take part in it
    // are collected as well (and still drawn by the pass).
    static constexpr int kVoxelCollectionMode = 3;
    static Objects::UString* TransparencyListName();

protected:
    ~TransparencyAgent() override;

private:
    void Defer(TraversalState* state);

    Objects::AutoPtr<TraversalStateList> mList;
    bool mTestTransparencyOfOriginalObject = false;
    bool mDiscardTransparentObjects = false;
    bool mKeepTextObjects = false;
};
} // namespace Graphics
} // namespace Vyx
