#include "pipeline/DrawFilterAgent.h"

#include <new>

#include "core/ARenderNode.h"
#include "pipeline/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
Objects::IClone* DrawFilterAgent::Clone()
{
    return new (std::nothrow) DrawFilterAgent();
}

bool DrawFilterAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    // The pass would walk the drawing scene (filter 1); the device layer's
    // context carries no scene filter yet, so the pipeline walks the scene as
    // the host built it.
    return false;
}

EAgentControl DrawFilterAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                     Objects::IWorldIterator**)
{
    ARenderNode* node = state->RenderNode();
    if (!node)
        return eContinue;
    node->RealizeAttributes(dc, *state);
    return node->Test(ItemFlag::NotDrawn | ItemFlag::DrawnByMergedBuffer | ItemFlag::Hidden) ? ePrune
                                                                                             : eContinue;
}

Objects::IClone* ShadowCastingFilterAgent::Clone()
{
    return new (std::nothrow) ShadowCastingFilterAgent();
}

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
