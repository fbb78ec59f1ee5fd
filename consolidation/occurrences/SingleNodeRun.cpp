/*
 * Runs a pipeline over one node or an array of nodes, each pass on a new traversal state reset
 * from a shared template. Run borrows the caller's world for its pass; RunBatch builds a local
 * one.
 */
#include "consolidation/occurrences/SingleNodeRun.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "core/worlds/SingleNodeWorld.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
namespace
{
// The state every single-node run starts from, made on first use.
TraversalState* TemplateState()
{
    // Made once even when first calls race. A null result is kept too, so both callers test it and
    // otherwise run on the state as created.
    static TraversalState* const state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    return state;
}
} // namespace

void SingleNodeRun::Run(APipeline& pipeline, Devices::ADrawContext* dc, SingleNodeWorld* single,
                        ARenderNode* node)
{
    if (!node || !single || !dc || !pipeline.Agents())
        return;
    single->Add(node);
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    if (state)
    {
        if (TraversalState* model = TemplateState())
            state->Reset(model);
        pipeline.Run(*dc, state, single);
    }
    // Reached even when no state could be made, so the node does not stay behind for the next run.
    single->Remove(node);
}

void SingleNodeRun::RunBatch(APipeline& pipeline, Devices::ADrawContext* dc, ARenderNode* const* nodes, int count)
{
    if (!nodes || count < 1 || !dc || !pipeline.Agents())
        return;
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    // No world holds the nodes yet, so there is nothing to undo.
    if (!state)
        return;
    if (TraversalState* model = TemplateState())
        state->Reset(model);
    ListWorld list(nodes, 0, count);
    pipeline.Run(*dc, state, &list);
}
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
