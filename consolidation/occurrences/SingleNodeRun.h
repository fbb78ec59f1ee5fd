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
// state reset from one process-wide template state.
class VYX_GRAPHICS_API SingleNodeRun
{
public:
    // Nothing without a node, a draw context, a single-node world or agents.
    static void Run(APipeline& pipeline, Devices::ADrawContext* dc, SingleNodeWorld* single,
                    ARenderNode* node);
};
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
