#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Keeps only the render items of one kind of primitive in a visited node's
// state: the items of other kinds become null entries (the list keeps its
// length). A node with no item of the kind skips the agents after this one
// but its children are still visited. Occluded states, spatial cells and
// states without a node pass unchanged.
class VYX_GRAPHICS_API PrimitiveTypeAgent : public AAgent
{
public:
    void* GetInterface(Objects::UString*) override { return nullptr; }
    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;
    TraversalState* GetDeferred(Devices::ADrawContext&) override { return nullptr; }
    using AAgent::GetDeferred;

protected:
    // The two primitive types kept (a list and a strip).
    PrimitiveTypeAgent(int list, int strip) : mList(list), mStrip(strip) {}
    ~PrimitiveTypeAgent() override = default;

private:
    bool Kept(int type) const { return type == mList || type == mStrip; }

    int mList;
    int mStrip;
};
} // namespace Graphics
} // namespace Vyx
