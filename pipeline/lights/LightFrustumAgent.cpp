/*
 * Turns the culling state stored in a light node into a traversal answer, passing cells through so
 * that their lights are reached.
 */
#include "pipeline/lights/LightFrustumAgent.h"

#include "core/nodes/SimpleLightNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
EAgentControl LightFrustumAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                       Objects::IWorldIterator**)
{
    Objects::ISpatialNode* node = state ? state->SpatialNode() : nullptr;
    if (!node)
        return ePrune;
    if (node->IsCell())
        return eContinue; // the cell's children are traversed
    auto* light = static_cast<SimpleLightNode*>(node->GetInterface(SimpleLightNode::InterfaceID()));
    if (!light)
        return ePrune;
    const ECullState code = light->GetCullingState();
    // Stored before the tests below, because the light occlusion agent later reads the plane 0 bit
    // from the traversal state to choose its depth state.
    state->CullingState(code);
    if (code == CullState::ViewPlanes || code == CullState::Outside)
        return ePrune;
    if (code < CullState::ViewPlanes && (code & CullState::ViewPlane(0)))
        return ePrune;
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
