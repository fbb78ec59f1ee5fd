#pragma once

#include "core/bsp/BSPCell.h"
#include "foundation/Export.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidationNode;
class TraversalState;

// One merge of a LOD consolidation node run on the task scheduler, on a
// draw context and a member list of its own. The task holds a reference on
// the node, so that the node outlives it, and one on its context's device,
// which a context does not hold, so that a host may let the device go while
// merges run; the node's and the world's edits wait for it to end.
class VYX_GRAPHICS_API ConsolidationTask : public Objects::HeapOperators
{
public:
    // Takes over the state; copies the list's references.
    ConsolidationTask(Devices::ADrawContext* dc, LODConsolidationNode* node, TraversalState* state,
                      const UnorderedListOfNodes& nodes, int first, int count, bool withLODBins);
    ConsolidationTask(const ConsolidationTask&) = delete;
    ConsolidationTask& operator=(const ConsolidationTask&) = delete;
    ~ConsolidationTask();

    void execute();
    LODConsolidationNode* Node() const { return mNode.Get(); }

private:
    // Released last, after the context that points at it.
    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<LODConsolidationNode> mNode;
    TraversalState* mState;
    UnorderedListOfNodes mNodes;
    int mFirst;
    int mCount;
    bool mWithLODBins;
};
} // namespace Graphics
} // namespace Vyx
