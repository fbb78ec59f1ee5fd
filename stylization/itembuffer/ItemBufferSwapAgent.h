#pragma once

#include "pipeline/agents/SwapAgent.h"

namespace Vyx::Graphics
{

// The item buffer's output step: a swap agent that, for every visited node
// carrying both an "ItemBufferAgentContainer" and a
// "LineConnectivityContainer", turns the parts the item-buffer agent
// emitted into one line-list render item in normalized device coordinates
// (its world matrix the inverse view-projection, so it lands where it was
// measured), kept in the node's realized data under data type "ItemBuffer",
// with its connectivity added to the node's container. Each node's item
// gets the next debug colour (green, red, cyan, magenta, yellow, blue).
class VYX_GRAPHICS_API ItemBufferSwapAgent : public SwapAgent
{
public:
    ItemBufferSwapAgent() = default;
    ItemBufferSwapAgent& operator=(const ItemBufferSwapAgent& other);
    Objects::IClone* Clone() override;

    static Objects::UString* ItemBufferID();

    void RealizeNode(ARenderNode* node, Devices::ADrawContext& dc, TraversalState& state,
                     Objects::IWorldIterator** iterator) override;

protected:
    ~ItemBufferSwapAgent() override = default;

private:
    int mColorIndex = 0;
};

} // namespace Vyx::Graphics
