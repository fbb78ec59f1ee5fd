#pragma once

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Vyx::Graphics::Testing
{
// An orthographic camera `extent` units wide and high, seen from z = -10
// towards the origin, y up.
inline Objects::AutoPtr<Devices::ARenderCamera> OrthoCamera(float extent)
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeOrthoProjection(extent, extent, 1.0f, 50.0f, true));
    return Objects::MakeShared<Devices::ARenderCamera>(view, projection);
}

// Draws the nodes through the realize-box, swap and draw agents, seen by
// `camera`, into whatever the device's target is.
inline void DrawNodesSeenBy(Devices::AVirtualDevice& device, ARenderNode* const* nodes, int count,
                            Devices::ARenderCamera& camera)
{
    Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(&device).Detach();
    camera.Activate(*dc);
    APipeline pipeline;
    auto* agents = new ListOfAgents();
    agents->Add(new RealizeBoxAgent());
    agents->Add(new SwapAgent());
    agents->Add(new DrawAgent());
    pipeline.Agents(agents);
    ListWorld world(nodes, 0, count);
    pipeline.Run(
        *dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
        &world);
    dc->ReleaseRef();
}

// One node drawn through the orthographic camera `extent` units wide.
inline void DrawNodeOrtho(Devices::AVirtualDevice& device, ARenderNode& node, float extent)
{
    ARenderNode* nodes[1] = {&node};
    DrawNodesSeenBy(device, nodes, 1, *OrthoCamera(extent));
}
} // namespace Vyx::Graphics::Testing
