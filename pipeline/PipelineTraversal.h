#pragma once

#include <atomic>
#include <vector>

#include <tbb/parallel_for_each.h>

#include "pipeline/Pipeline.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
using IteratorFeeder = tbb::feeder<IteratorItem>;

// The traversal body of one pass: what every thread that walks iterators of
// the pass shares. It holds no per-node data.
struct APipeline::Traversal
{
    APipeline* pipeline = nullptr;
    Devices::ADrawContext* dc = nullptr;
    IteratorStream* stream = nullptr;
    vec3<float> eye{0.0f, 0.0f, 0.0f};
    int cellAgentCount = -1;
    DrawAgent* drawAgent = nullptr;
    bool devicePreparation = false;
    AAgent* const* agents = nullptr;
    int agentCount = 0;

    void Setup(APipeline* p, Devices::ADrawContext* context, IteratorStream* s,
               const vec3<float>& eyePosition, int cells, bool prepare);

    // Walks one item to its end (or until it is parked).
    void Walk(const IteratorItem& item, IteratorFeeder* feeder);
    // Walks the stream on the calling thread until nothing can be taken.
    void RunSerial();
    // Walks the stream on the task scheduler (in the current arena).
    void RunParallel();
    // The draw agent's end-of-traversal flush.
    void Flush();

private:
    // Runs `count` agents on S; answers the last result and whether the
    // node's children are to be walked.
    int VisitAgents(Devices::ADrawContext& tdc, TraversalState* S, int count, const IteratorItem& item,
                    IteratorFeeder* feeder, bool& children);
    void Push(Objects::IWorldIterator* it, TraversalState* S, const IteratorItem& item,
              IteratorFeeder* feeder);
    void EndOfItem(Devices::ADrawContext& tdc);
};

// Whether a node's claim is taken: ordinary nodes are claimed by their
// traversal mark; cells never.
ARenderNode* ClaimableNode(Objects::ISpatialNode* node);
} // namespace Graphics
} // namespace Vyx
