#include "consolidation/lod/nodes/ConsolidationTask.h"

#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"

namespace Vyx
{
namespace Graphics
{
ConsolidationTask::ConsolidationTask(Devices::ADrawContext* dc, LODConsolidationNode* node,
                                     TraversalState* state, const UnorderedListOfNodes& nodes, int first,
                                     int count, bool withLODBins)
    : mDevice(dc ? dc->VirtualDevice() : nullptr), mDrawContext(dc), mNode(node), mState(state), mNodes(nodes), mFirst(first), mCount(count),
      mWithLODBins(withLODBins)
{
    if (node)
        node->TaskStarted();
}

ConsolidationTask::~ConsolidationTask()
{
    if (mState)
        mState->Delete();
    mNodes.Clear();
    mDrawContext = nullptr;
    if (LODConsolidationNode* node = mNode.Get())
        node->TaskEnded();
    mNode = nullptr;
    mDevice = nullptr;
}

void ConsolidationTask::execute()
{
    // Merging fills CPU buffers only; the device uploads them when they are
    // first drawn on its own thread, so the task needs no device context.
    if (mNode.Get() && mDrawContext.Get())
        mNode->RealizeNodesForConsolidation(*mDrawContext, mState, &mNodes, mFirst, mCount, mWithLODBins);
}
} // namespace Graphics
} // namespace Vyx
