/*
 * Runs the inherited ComputeNodeLOD where a level is needed and answers eContinue on each path, so
 * its result never prunes.
 */
#include "picking/software/SelectionLODAgent.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
EAgentControl SelectionLODAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                       Objects::IWorldIterator**)
{
    if (!PassStrategy())
        return eContinue;
    Objects::ISpatialNode* spatial = state->SpatialNode();
    // A cell skips these render-node tests and goes straight to the level computation below.
    if (spatial && !spatial->SpatialCell())
    {
        ARenderNode* node = state->RenderNode();
        if (!node || !node->HasLODs() || node->Test(ItemFlag::NoCulling))
            return eContinue;
    }
    if (spatial)
        ComputeNodeLOD(dc, state, spatial);
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
