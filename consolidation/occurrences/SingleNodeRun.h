#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
} // namespace Devices

namespace Graphics
{
class APipeline;
class ARenderNode;
class SingleNodeWorld;

namespace Occurrences
{
// How the occurrence worlds run their creation and removal pipelines over
// one node: the node alone in the single-node world, walked from a traversal
// state reset from one process-wide template state; or over a batch of nodes
// in one pass.
class VYX_GRAPHICS_API SingleNodeRun
{
public:
    // Nothing without a node, a draw context, a single-node world or agents.
    static void Run(APipeline& pipeline, Devices::ADrawContext* dc, SingleNodeWorld* single,
                    ARenderNode* node);
    // One pass over a batch of nodes, in order, from the same kind of state:
    // what one run per node does, with the pass's own work done once.
    static void RunBatch(APipeline& pipeline, Devices::ADrawContext* dc, ARenderNode* const* nodes, int count);
};
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
