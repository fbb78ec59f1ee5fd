#pragma once

#include "hiddenline/raster/HLRGeometry.h"
#include "pipeline/agents/AAgent.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class DepthMapHiddenLine;

// Scans the line items of every visited node against the engine's depth map
// and replaces the node's items by one render item holding the visible
// pieces: a "Stock_Solid" line list in normalized device coordinates whose
// world matrix leads back to view-locale space, its colour cycling green,
// red, cyan, magenta, yellow, blue over the items of the agent. A node whose
// lines are all hidden keeps no item. While the engine writes lines into the
// map (drawing active) nothing is emitted and no item is made.
class VYX_GRAPHICS_API HiddenLineAgent : public AAgent
{
public:
    HiddenLineAgent();

    VYX_CLASS_IDENTITY(HiddenLineAgent, u"HiddenLineAgent", AAgent)
    VYX_CLONE_NEW(HiddenLineAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    // The engine's emit callback: appends a visible piece to the line list.
    static void EmitLine(void* agent, const HLR::Point& start, const HLR::Point& end);
    int ColorIndex() const { return mColorIndex; }

protected:
    ~HiddenLineAgent() override = default;

private:
    int mColorIndex = 0;
    DepthMapHiddenLine* mEngine = nullptr;
    Devices::VertexBufferBuilder mBuilder;
};
} // namespace Graphics
} // namespace Vyx
