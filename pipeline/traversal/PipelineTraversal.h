#pragma once

#include <atomic>
#include <vector>

#include <tbb/parallel_for_each.h>

#include "pipeline/traversal/APipeline.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;

// Iterators handed to the task scheduler together: one task walks a batch
// depth first and passes part of what it finds on as a new batch only when
// its own stack grows long, so that most new iterators never become tasks.
struct IteratorBatch
{
    std::vector<IteratorItem> items;
};
using IteratorFeeder = tbb::feeder<IteratorBatch>;
// The new iterators one walk found, in the order they were pushed.
using IteratorBuffer = std::vector<IteratorItem>;

// The most nodes the traversal takes from an iterator as one run.
constexpr int kRunLength = 32;

// States a thread keeps between the items it walks, so that the next item
// starts from one instead of asking the pool.
struct StateSpares
{
    static constexpr int kCapacity = 2;
    TraversalState* states[kCapacity] = {};
    int count = 0;
    // The states of a run's nodes, kept from run to run; null where an agent
    // or the children of a node took the state.
    TraversalState* run[kRunLength] = {};
    TraversalState* Take();
    // Keeps `state` (scrubbed) when there is room, else gives it back.
    void Keep(TraversalState* state);
    // The memory of BSP cell iterators the thread ended, made into the next
    // cells' iterators instead of going through the pool each time.
    static constexpr int kIteratorCapacity = 16;
    void* iterators[kIteratorCapacity] = {};
    int iteratorCount = 0;
    // The node's iterator, as its GetIterator hands it out; a plain BSP
    // cell's is made in kept memory when there is some.
    Objects::IWorldIterator* IteratorOf(Objects::ISpatialNode* node, Objects::ESceneFilter filter);
    // Ends an iterator the thread walked: a plain BSP cell iterator's memory
    // is kept when there is room, any other iterator is deleted.
    void End(Objects::IWorldIterator* it);
    // Gives every kept state back.
    ~StateSpares();
};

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
    // The pipeline's EnableOccurrencePath, for this pass.
    bool occurrencePaths = false;
    // The agents that visit nodes in this pass: the list's, less those idle
    // after their BeginPass.
    AAgent* const* agents = nullptr;
    int agentCount = 0;
    std::vector<AAgent*> activeAgents;
    // Whether every agent of the pass takes whole runs.
    bool runs = false;
    // The first agent, when it tells which nodes the pass prunes before
    // their states are prepared.
    AAgent* earlyPruner = nullptr;

    void Setup(APipeline* p, Devices::ADrawContext* context, IteratorStream* s,
               const vec3<float>& eyePosition, int cells, bool prepare);

    // Walks one item to its end (or until it is parked). New iterators go to
    // `children` when given, else to the stream's main list.
    // `next`, when known, is the item expected to be walked after this one:
    // its iterator is asked to request its memory early.
    void Walk(const IteratorItem& item, IteratorBuffer* children, StateSpares* spares = nullptr,
              const IteratorItem* next = nullptr);
    // Walks the stream on the calling thread until nothing can be taken.
    void RunSerial();
    // Walks the stream on the task scheduler (in the current arena).
    void RunParallel();
    // Walks a batch and everything found from it on one task; a long stack
    // gives its oldest half to the scheduler.
    void WalkBatch(const IteratorBatch& batch, IteratorFeeder& feeder);
    // The draw agent's end-of-traversal flush.
    void Flush();

private:
    // Runs `count` agents on S; answers the last result and whether the
    // node's children are to be walked.
    // When `handOver` is given, S itself may become the parent state of the
    // node's children; *handOver then tells that it did. Inlined into the
    // walk's loop, which runs it once per node.
    [[gnu::always_inline]] inline int VisitAgents(Devices::ADrawContext& tdc, TraversalState* S, int count,
                                                  const IteratorItem& item, IteratorBuffer* buffer,
                                                  bool& children, bool* handOver = nullptr,
                                                  StateSpares* spares = nullptr);
    // Walks a run of nodes the item's iterator handed out together: each
    // agent visits the run's remaining states before the next agent does;
    // sub-iterators and children are pushed afterwards, node by node, in
    // the order a walk node by node pushes them.
    // `members`: the nodes are a BSP cell's members, render nodes that are no
    // cells, whose render-node interface needs no lookup; `entries`, when not
    // null, their entries in the cell (CellMember), which the early pruner
    // is asked first (PrunesMember).
    void WalkRun(Devices::ADrawContext& tdc, Objects::ISpatialNode* const* nodes, const CellMember* entries,
                 int n, bool members,
                 const IteratorItem& item, IteratorBuffer* buffer, StateSpares& spares,
                 std::vector<TraversalState*>& busy, int cellCount, bool exempt);
    // Pushes an iterator with a copy of S as its parent state.
    void Push(Objects::IWorldIterator* it, TraversalState* S, const IteratorItem& item,
              IteratorBuffer* buffer);
    // Pushes an iterator with `parent` as its parent state, which it owns.
    void PushOwned(Objects::IWorldIterator* it, TraversalState* parent, const IteratorItem& item,
                   IteratorBuffer* buffer);
    // The occurrence of the parent state's node becomes the path of the
    // nodes below it.
    [[gnu::noinline]] static void ExtendPath(TraversalState& parent, ARenderNode& node);
    void EndOfItem(Devices::ADrawContext& tdc);
    // The rare paths of a walk, kept out of its loop: a node another thread
    // is visiting is kept for later, and kept nodes are retried at the end.
    [[gnu::noinline]] void KeepBusy(TraversalState* S, std::vector<TraversalState*>& busy);
    [[gnu::noinline]] void RetryBusy(Devices::ADrawContext& tdc, const IteratorItem& item,
                                     IteratorBuffer* children, std::vector<TraversalState*>& busy);
    [[gnu::noinline]] void KeepRetrying(TraversalState* B, std::vector<TraversalState*>& busy);
};

// Whether a node's claim is taken: ordinary nodes are claimed by their
// traversal mark; cells never.
ARenderNode* ClaimableNode(Objects::ISpatialNode* node);
} // namespace Graphics
} // namespace Vyx
