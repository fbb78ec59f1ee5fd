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
// Draws one node through the realize-box, swap and draw agents, seen from
// z = -10 towards the origin (y up) through an orthographic camera `extent`
// units wide and high, into whatever the device's target is.
inline void DrawNodeOrtho(Devices::AVirtualDevice& device, ARenderNode& node, float extent)
{
    Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(&device).Detach();
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection =
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(extent, extent, 1.0f, 50.0f, true));
    Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
    camera->Activate(*dc);
    APipeline pipeline;
    auto* agents = new ListOfAgents();
    agents->Add(new RealizeBoxAgent());
    agents->Add(new SwapAgent());
    agents->Add(new DrawAgent());
    pipeline.Agents(agents);
    ARenderNode* nodes[1] = {&node};
    ListWorld world(nodes, 0, 1);
    pipeline.Run(*dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                 &world);
    dc->ReleaseRef();
}
} // namespace Vyx::Graphics::Testing
