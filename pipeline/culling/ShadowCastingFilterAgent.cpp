/*
 * Prunes render nodes whose NoCastShadow flag is set; a state without a render node, such as a
 * plain cell, continues so that its children can still be visited.
 */
#include "pipeline/culling/ShadowCastingFilterAgent.h"

#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
EAgentControl ShadowCastingFilterAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                              Objects::IWorldIterator**)
{
    ARenderNode* node = state->RenderNode();
    if (!node)
        return eContinue;
    return node->Test(ItemFlag::NoCastShadow) ? ePrune : eContinue;
}
} // namespace Graphics
} // namespace Vyx
