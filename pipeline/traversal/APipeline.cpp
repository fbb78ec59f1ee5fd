#include "pipeline/traversal/APipeline.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <tbb/task_group.h>

#include "core/ExactClass.h"
#include "core/bsp/BSPCell.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "core/states/TraversalStatePool.h"
#include "pipeline/agents/CellAccess.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/lists/TraversalStateArray.h"
#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/traversal/DrawContextPool.h"
#include "pipeline/traversal/PipelineTraversal.h"
#include "pipeline/traversal/RunParallelTraversal.h"
#include "platform/devices/VirtualDevice.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* GLCoreName()
{
    static Objects::UString* name = Objects::Intern(u"VirtualDeviceGLCore");
    return name;
}

TraversalState* CloneState(TraversalState* state)
{
    return state ? static_cast<TraversalState*>(state->Clone()) : nullptr;
}

void GiveBack(TraversalState* state)
{
    if (state)
        state->Delete();
}
} // namespace

// --- The traversal body -----------------------------------------------------

TraversalState* StateSpares::Take()
{
    return count > 0 ? states[--count] : TraversalStatePool::Acquire();
}

void StateSpares::Keep(TraversalState* state)
{
    if (!state)
        return;
    if (count < kCapacity)
    {
        state->Scrub();
        states[count++] = state;
    }
    else
        state->Delete();
}

Objects::IWorldIterator* StateSpares::IteratorOf(Objects::ISpatialNode* node, Objects::ESceneFilter filter)
{
    if (iteratorCount > 0 && IsExactly<BSPCell>(*node))
        return static_cast<BSPCell*>(node)->IteratorIn(iterators[--iteratorCount]);
    return node->GetIterator(filter);
}

void StateSpares::End(Objects::IWorldIterator* it)
{
    if (iteratorCount < kIteratorCapacity && IsExactly<BSPCellIterator>(*it))
    {
        BSPCellIterator* cellIterator = static_cast<BSPCellIterator*>(it);
        cellIterator->~BSPCellIterator();
        iterators[iteratorCount++] = cellIterator;
    }
    else
        it->Delete();
}

StateSpares::~StateSpares()
{
    while (count > 0)
        states[--count]->Delete();
    // The kept memory came from the iterators' pool and goes back to it.
    while (iteratorCount > 0)
        BSPCellIterator::operator delete(iterators[--iteratorCount], sizeof(BSPCellIterator));
    for (TraversalState* state : run)
        GiveBack(state);
}

ARenderNode* ClaimableNode(Objects::ISpatialNode* node)
{
    if (node->SpatialCell())
        return nullptr;
    return static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID()));
}

// What a walk visits of a node: false for an empty leaf cell, which no agent
// visits; otherwise how many agents visit it (cells are seen by the agents
// that visit cells) and its render-node interface (null for a cell), looked
// up once for the agents.
static inline bool VisitedAs(Objects::ISpatialNode* node, int agentCount, int cellCount, int& count,
                             ARenderNode*& renderNode)
{
    renderNode = nullptr;
    count = agentCount;
    if (Graphics::ISpatialCell* cell = node->SpatialCell())
    {
        if (IsEmptyLeafCell(cell))
            return false;
        count = cellCount;
    }
    else
        renderNode = static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID()));
    return true;
}

void APipeline::Traversal::Setup(APipeline* p, Devices::ADrawContext* context, IteratorStream* s,
                                 const vec3<float>& eyePosition, int cells, bool prepare)
{
    // Only the pipeline's own passes set a traversal up.
    assert(p && context && s);
    pipeline = p;
    dc = context;
    stream = s;
    eye = eyePosition;
    cellAgentCount = cells;
    devicePreparation = prepare;
    occurrencePaths = p->EnableOccurrencePath();
    ListOfAgents* list = p->Agents();
    AAgent* const* all = list ? list->Data() : nullptr;
    const int count = list ? list->Count() : 0;
    drawAgent = nullptr;
    for (int i = 0; i < count; ++i)
        if (all[i] && all[i]->GetInterface(DrawAgent::InterfaceID()))
        {
            drawAgent = static_cast<DrawAgent*>(all[i]->GetInterface(DrawAgent::InterfaceID()));
            break;
        }
    // Idle agents are passed by; cells keep the agents before the cell
    // agent count that are not.
    activeAgents.clear();
    int activeCellAgents = 0;
    try
    {
        activeAgents.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            if (!all[i] || !all[i]->IsIdle())
            {
                activeAgents.push_back(all[i]);
                if (i < cells)
                    ++activeCellAgents;
            }
        agents = activeAgents.data();
        agentCount = int(activeAgents.size());
        if (cells >= 1)
            cellAgentCount = activeCellAgents;
        runs = true;
        for (AAgent* agent : activeAgents)
            if (!agent || !agent->TakesRuns())
                runs = false;
        if (agentCount > 0 && agents[0])
            agents[0]->FollowedBy(agents + 1, agentCount - 1);
        earlyPruner = agentCount > 0 && agents[0] && agents[0]->PrunesEarly() ? agents[0] : nullptr;
    }
    catch (const std::bad_alloc&)
    {
        // Without room for the shorter list the whole list is walked.
        agents = all;
        agentCount = count;
        earlyPruner = nullptr;
    }
}

void APipeline::Traversal::Push(Objects::IWorldIterator* it, TraversalState* S, const IteratorItem& item,
                                IteratorBuffer* buffer)
{
    TraversalState* parent = CloneState(S);
    if (!parent)
    {
        it->Delete();
        return;
    }
    PushOwned(it, parent, item, buffer);
}

void APipeline::Traversal::ExtendPath(TraversalState& parent, ARenderNode& node)
{
    if (!node.IsOriginal())
        return;
    // Without memory for the link the nodes below keep the path above.
    if (Occurrence* path = new Occurrence(parent.Path(), &node))
        parent.Path(path);
}

void APipeline::Traversal::PushOwned(Objects::IWorldIterator* it, TraversalState* parent,
                                     const IteratorItem& item, IteratorBuffer* buffer)
{
    // Cells and nodes of other kinds start no occurrence.
    if (occurrencePaths)
        if (ARenderNode* node = parent->RenderNode())
            ExtendPath(*parent, *node);
    // Nodes of a nested iterator keep the iterator's sync object alive,
    // linked below the one they inherit.
    if (Objects::ITraversalSyncObject* sync = item.iterator->SyncObject())
    {
        Objects::ITraversalSyncObject* previous = parent->SyncObject();
        if (sync != previous)
        {
            if (sync->ParentSync() != previous)
                sync->ParentSync(previous);
            parent->SyncObject(sync);
        }
    }
    IteratorItem next{it, parent, true, item.pool};
    if (it->IsNextDeferred())
        stream->PushDeferred(next);
    else if (buffer)
    {
        try
        {
            buffer->push_back(next);
        }
        catch (const std::bad_alloc&)
        {
            // Without room the iterator cannot be kept: its part of the scene
            // is left out of this pass, which is said.
            it->Delete();
            parent->Delete();
            Devices::Sys::Error("Out of memory: a part of the scene is left out of this pass.", "APipeline");
        }
    }
    else if (!stream->Add(next))
    {
        it->Delete();
        parent->Delete();
    }
}

int APipeline::Traversal::VisitAgents(Devices::ADrawContext& tdc, TraversalState* S, int count,
                                      const IteratorItem& item, IteratorBuffer* buffer, bool& children,
                                      bool* handOver, StateSpares* spares)
{
    // The list is read once: a visit may write through any pointer, so the
    // member would otherwise be read again after every call.
    AAgent* const* const list = agents;
    int result = eContinue;
    children = true;
    for (int i = 0; i < count; ++i)
    {
        Objects::IWorldIterator* sub = nullptr;
        result = list[i]->Visit(tdc, S, &sub);
        if (sub) [[unlikely]]
            Push(sub, S, item, buffer);
        if (result != eContinue) [[unlikely]]
        {
            if (result == eSkipAgents)
                break;
            if (result == eAbort)
                stream->Abort();
            children = false;
            break;
        }
    }
    if (children && !stream->Aborted())
    {
        Objects::ISpatialNode* const node = S->SpatialNode();
        const Objects::ESceneFilter filter = SceneFilterOf(tdc);
        // Only a node without a render-node interface may be a cell.
        Objects::IWorldIterator* ch = spares && !S->RenderNode() ? spares->IteratorOf(node, filter)
                                                                 : node->GetIterator(filter);
        if (ch)
        {
            // Nothing uses the node's state after its children are pushed,
            // unless an agent kept it: it becomes their parent state as it
            // is, instead of a copy.
            if (result != eRetainState && handOver)
            {
                PushOwned(ch, S, item, buffer);
                *handOver = true;
            }
            else
                Push(ch, S, item, buffer);
        }
    }
    return result;
}

void APipeline::Traversal::EndOfItem(Devices::ADrawContext& tdc)
{
    if (!tdc.IsDrawing() || !tdc.HasVirtualDevice())
        return;
    if (drawAgent && !drawAgent->EndOfItem(tdc))
        return;
    tdc.VirtualDevice()->CommandMode(Devices::eCommandModeDrawn);
}

void APipeline::Traversal::Walk(const IteratorItem& item, IteratorBuffer* children, StateSpares* spares,
                                const IteratorItem* next)
{
    if (devicePreparation && dc->HasVirtualDevice())
        dc->VirtualDevice()->PrepareThreadForDrawing();
    Devices::ADrawContext* tdcp = item.pool->Acquire();
    if (!tdcp)
        return;
    Devices::ADrawContext& tdc = *tdcp;
    Objects::IWorldIterator* it = item.iterator;
    if (item.fresh)
        it->MoveFirst(eye);
    else
        it->Synchronized(tdc, *pipeline, stream->Pool());
    // While this item is walked, the memory of the next one arrives.
    if (next && next->iterator && next->fresh)
        next->iterator->Prefetch();

    TraversalState* S = nullptr;
    // States of nodes another thread was visiting, retried at the end.
    std::vector<TraversalState*> busy;
    bool parked = false;
    TraversalState* const parent = item.parent;
    const int cellCount =
        cellAgentCount < 1 ? 0 : (cellAgentCount < agentCount ? cellAgentCount : agentCount);
    const bool exempt = tdc.ClaimExemption() && !tdc.IsMultiThreaded();
    // Runs are asked for until the iterator offers none.
    bool askRuns = runs && spares;
    // A BSP cell's runs are its members: render nodes, none of them a cell.
    const bool members = askRuns && typeid(*it) == typeid(BSPCellIterator);
    int runStates = 0;

    for (;;)
    {
        // A stage aborts the pass on the caller's context; in multi-threaded
        // passes the threads draw on copies of it, so both are read.
        if (tdc.GetIsAborted() || dc->GetIsAborted()) [[unlikely]]
            stream->Abort();
        if (askRuns)
        {
            Objects::ISpatialNode* run[kRunLength];
            // A BSP cell's runs come with their members' entries.
            CellMember unpacked[kRunLength];
            const CellMember* entries = nullptr;
            const int n = members
                              ? static_cast<BSPCellIterator*>(it)->MoveNextRun(run, kRunLength, unpacked, entries)
                              : it->MoveNextRun(run, kRunLength);
            if (n > 0)
            {
                if (stream->Aborted())
                    break;
                WalkRun(tdc, run, entries, n, members, item, children, *spares, busy, cellCount, exempt);
                runStates = n > runStates ? n : runStates;
                continue;
            }
            askRuns = false;
        }
        Objects::ISpatialNode* node = it->MoveNext();
        if (!node || stream->Aborted())
            break;
        int count;
        ARenderNode* renderNode;
        if (!VisitedAs(node, agentCount, cellCount, count, renderNode))
            continue;
        if (earlyPruner && earlyPruner->PrunesUnprepared(tdc, parent, node, renderNode))
            continue;
        // Ordinary nodes are claimed, unless the context is exempt outside
        // multi-threaded passes. The claim is taken before the state is
        // written, so that the interlocked exchange finds few stores to wait
        // for. The node's render-node interface is kept in the state for the
        // agents.
        ARenderNode* claimed = exempt ? nullptr : renderNode;
        const bool busyNode = claimed && !claimed->BeginTraversal();

        if (!S)
        {
            // Every node resets the state from the item's parent, so a fresh
            // state from the pool serves as well as a copy of the parent.
            S = spares ? spares->Take() : TraversalStatePool::Acquire();
            if (!S) [[unlikely]]
            {
                if (claimed && !busyNode)
                    claimed->EndTraversal();
                stream->Abort();
                break;
            }
        }
        S->ResetState(parent);
        S->ResetClient(parent);
        S->SpatialNode(node, renderNode);

        if (busyNode) [[unlikely]]
            KeepBusy(S, busy);
        else
        {
            bool visitChildren;
            bool handedOver = false;
            const int result = VisitAgents(tdc, S, count, item, children, visitChildren, &handedOver, spares);
            if (result == eRetainState || handedOver)
                S = nullptr;
            if (claimed)
                claimed->EndTraversal();
        }

        if (it->IsNextDeferred()) [[unlikely]]
        {
            stream->PushDeferred(IteratorItem{it, parent, false, item.pool});
            GiveBack(S);
            S = nullptr;
            parked = true;
            break;
        }
    }

    if (!busy.empty()) [[unlikely]]
        RetryBusy(tdc, item, children, busy);
    // The run states stay with the thread for its next runs; only the
    // acquisition of the item's sync object, which they took from the
    // item's parent state, is not kept past the item.
    if (parent && parent->SyncObject()) [[unlikely]]
        for (int i = 0; i < runStates; ++i)
            if (TraversalState* R = spares->run[i]; R && R->SyncObject())
                R->SyncObject(nullptr);

    if (!parked)
    {
        if (spares)
        {
            spares->End(it);
            spares->Keep(S);
            spares->Keep(parent);
        }
        else
        {
            it->Delete();
            GiveBack(S);
            GiveBack(parent);
        }
        EndOfItem(tdc);
    }
}

namespace
{
// Whether an agent's answers for a run's first `v` states hold anything but
// eContinue, or it handed out a sub-iterator: most runs come back with
// neither, which four states at a time tell without branches. `answers`
// has room for three more past `v`, which are set to eContinue first; the
// sub-iterators past `v` are null.
using Lanes = unsigned __attribute__((vector_size(16)));
using PointerLanes = uintptr_t __attribute__((vector_size(16)));
constexpr int kAnswerRoom = kRunLength + 3;
inline bool AnyBesideContinue(EAgentControl* answers, Objects::IWorldIterator* const* found, int v)
{
    static_assert(kRunLength % 4 == 0 && sizeof(EAgentControl) == sizeof(unsigned));
    answers[v] = answers[v + 1] = answers[v + 2] = eContinue;
    const Lanes go = {eContinue, eContinue, eContinue, eContinue};
    PointerLanes any = {0, 0};
    for (int j = 0; j < v; j += 4)
    {
        Lanes a;
        PointerLanes f0, f1;
        std::memcpy(&a, answers + j, sizeof a);
        std::memcpy(&f0, found + j, sizeof f0);
        std::memcpy(&f1, found + j + 2, sizeof f1);
        any |= reinterpret_cast<PointerLanes>(a ^ go) | f0 | f1;
    }
    return (any[0] | any[1]) != 0;
}
} // namespace

void APipeline::Traversal::WalkRun(Devices::ADrawContext& tdc, Objects::ISpatialNode* const* nodes,
                                   const CellMember* entries, int n, bool members, const IteratorItem& item,
                                   IteratorBuffer* buffer, StateSpares& spares,
                                   std::vector<TraversalState*>& busy, int cellCount, bool exempt)
{
    TraversalState* const parent = item.parent;
    // Per node of the run: its state (null for a node that is not visited:
    // an empty leaf cell, a node pruned before its state was prepared or a
    // busy node), and for a visited one its claim, how many agents visit it
    // and the answer that ended its visits.
    TraversalState* states[kRunLength];
    ARenderNode* claims[kRunLength];
    int counts[kRunLength];
    int results[kRunLength];
    // The states still visited, with their nodes' places in the run.
    TraversalState* live[kRunLength];
    int index[kRunLength];
    int m = 0;
    // The fewest agents a visited node of the run is visited by: a BSP
    // cell's members are all visited by every agent.
    int fewest = agentCount;
    // Nodes from this index on are left out: the pass was aborted before.
    int limit = n;
    // Whether this run aborted the pass (the nodes before its cut then
    // still push their children, as they were visited first).
    bool cut = false;
    // With the members' entries, the early pruner answers from them first,
    // and the memory of the nodes it lets pass is requested meanwhile.
    bool early[kRunLength];
    if (entries)
    {
        // Members are render nodes.
        ARenderNode* const* rendered = reinterpret_cast<ARenderNode* const*>(nodes);
        if (earlyPruner)
            earlyPruner->PrunesMembers(tdc, parent, rendered, entries, n, early);
        for (int i = 0; i < n; ++i)
            if (!earlyPruner || !early[i])
            {
                early[i] = false;
                CellMember::Prefetch(rendered[i]);
            }
    }
    int prepared = 0;
    for (int i = 0; i < n; ++i, ++prepared)
    {
        Objects::ISpatialNode* node = nodes[i];
        states[i] = nullptr;
        int count = agentCount;
        ARenderNode* renderNode;
        if (members)
            renderNode = static_cast<ARenderNode*>(node);
        else if (!VisitedAs(node, agentCount, cellCount, count, renderNode))
            continue;
        if (entries ? early[i] : earlyPruner && earlyPruner->PrunesUnprepared(tdc, parent, node, renderNode))
            continue;
        ARenderNode* claimed = exempt ? nullptr : renderNode;
        const bool busyNode = claimed && !claimed->BeginTraversal();
        TraversalState*& S = spares.run[i];
        if (!S)
            S = TraversalStatePool::Acquire();
        if (!S) [[unlikely]]
        {
            if (claimed && !busyNode)
                claimed->EndTraversal();
            stream->Abort();
            limit = i;
            cut = true;
            break;
        }
        // The state the node's agents left is the parent's again: its
        // plain values are copied and the holders emptied that they filled.
        S->ResetState(parent);
        S->ResetClient(parent);
        S->SpatialNode(node, renderNode);
        if (busyNode) [[unlikely]]
        {
            KeepBusy(S, busy);
            continue;
        }
        states[i] = S;
        claims[i] = claimed;
        results[i] = eContinue;
        live[m] = S;
        index[m++] = i;
        if (!members)
        {
            counts[i] = count;
            fewest = count < fewest ? count : fewest;
        }
    }

    // Sub-iterators, each with a copy of its node's state as the agent left
    // it, pushed after the run in node order.
    struct Sub
    {
        int node;
        Objects::IWorldIterator* iterator;
        TraversalState* parent;
    };
    std::vector<Sub> subs;
    EAgentControl answers[kAnswerRoom];
    // Kept null but where an agent just handed out a sub-iterator.
    Objects::IWorldIterator* found[kRunLength] = {};
    AAgent* const* const list = agents;
    for (int a = 0; a < agentCount && m > 0; ++a)
    {
        // Nodes whose agents are done (cells, which fewer agents visit)
        // leave the run.
        if (a >= fewest) [[unlikely]]
        {
            int k = 0;
            fewest = agentCount;
            for (int j = 0; j < m; ++j)
                if (a < counts[index[j]])
                {
                    live[k] = live[j];
                    index[k++] = index[j];
                    fewest = counts[index[j]] < fewest ? counts[index[j]] : fewest;
                }
            m = k;
            if (m == 0)
                break;
        }
        const int v = list[a]->VisitRun(tdc, live, m, answers, found);
        bool drop = v < m;
        if (AnyBesideContinue(answers, found, v)) [[unlikely]]
        {
            for (int j = 0; j < v; ++j)
            {
                const int i = index[j];
                if (found[j]) [[unlikely]]
                {
                    if (TraversalState* copy = CloneState(live[j]))
                        subs.push_back(Sub{i, found[j], copy});
                    else
                        found[j]->Delete();
                    found[j] = nullptr;
                }
                if (answers[j] == eContinue) [[likely]]
                    continue;
                drop = true;
                results[i] = answers[j];
                if (answers[j] == eAbort) [[unlikely]]
                {
                    stream->Abort();
                    limit = i + 1 < limit ? i + 1 : limit;
                    cut = true;
                }
            }
        }
        // An agent that stopped early saw the pass aborted.
        if (v < m && v > 0 && index[v - 1] + 1 < limit)
        {
            limit = index[v - 1] + 1;
            cut = true;
        }
        if (drop)
        {
            int k = 0;
            for (int j = 0; j < m; ++j)
                if (index[j] < limit && results[index[j]] == eContinue)
                {
                    live[k] = live[j];
                    index[k++] = index[j];
                }
            m = k;
        }
    }

    // Node by node: its sub-iterators, then its children; then its claim is
    // released.
    if (!subs.empty()) [[unlikely]]
        std::stable_sort(subs.begin(), subs.end(), [](const Sub& x, const Sub& y) { return x.node < y.node; });
    const Objects::ESceneFilter filter = SceneFilterOf(tdc);
    // Children are walked unless the pass was aborted from elsewhere.
    const bool walkChildren = cut || !stream->Aborted();
    size_t s = 0;
    for (int i = 0; i < prepared; ++i)
    {
        for (; s < subs.size() && subs[s].node == i; ++s)
        {
            if (i < limit)
                PushOwned(subs[s].iterator, subs[s].parent, item, buffer);
            else
            {
                subs[s].iterator->Delete();
                subs[s].parent->Delete();
            }
        }
        TraversalState* const S = states[i];
        if (!S)
            continue;
        const int result = results[i];
        if (i < limit && (result == eContinue || result == eSkipAgents) && walkChildren)
            if (Objects::IWorldIterator* ch = members || S->RenderNode() ? nodes[i]->GetIterator(filter)
                                                                         : spares.IteratorOf(nodes[i], filter))
            {
                // The node's state becomes its children's parent state.
                PushOwned(ch, S, item, buffer);
                spares.run[i] = nullptr;
            }
        if (result == eRetainState)
            spares.run[i] = nullptr;
        if (claims[i])
            claims[i]->EndTraversal();
    }
}

void APipeline::Traversal::KeepBusy(TraversalState* S, std::vector<TraversalState*>& busy)
{
    if (TraversalState* copy = CloneState(S))
        KeepRetrying(copy, busy);
}

void APipeline::Traversal::RetryBusy(Devices::ADrawContext& tdc, const IteratorItem& item,
                                     IteratorBuffer* children, std::vector<TraversalState*>& busy)
{
    // Retried in turn, yielding after each full turn without progress.
    size_t head = 0;
    TraversalState* mark = busy.back();
    size_t markLength = busy.size();
    while (head < busy.size())
    {
        if (stream->Aborted() || tdc.GetIsAborted() || dc->GetIsAborted())
        {
            for (size_t i = head; i < busy.size(); ++i)
                GiveBack(busy[i]);
            break;
        }
        TraversalState* B = busy[head++];
        const bool atMark = B == mark;
        ARenderNode* claimed =
            tdc.ClaimExemption() && !tdc.IsMultiThreaded() ? nullptr : ClaimableNode(B->SpatialNode());
        if (claimed && !claimed->BeginTraversal())
            KeepRetrying(B, busy);
        else
        {
            bool visitChildren;
            const int result = VisitAgents(tdc, B, agentCount, item, children, visitChildren);
            if (claimed)
                claimed->EndTraversal();
            if (result != eRetainState)
                GiveBack(B);
        }
        if (atMark)
        {
            const size_t length = busy.size() - head;
            if (length == markLength)
                std::this_thread::yield();
            else if (length > 0)
            {
                mark = busy.back();
                markLength = length;
            }
        }
    }
}

void APipeline::Traversal::KeepRetrying(TraversalState* B, std::vector<TraversalState*>& busy)
{
    try
    {
        busy.push_back(B);
    }
    catch (const std::bad_alloc&)
    {
        // Without room the node cannot be retried: its state is given back
        // and the node is left out of this pass, which is said.
        GiveBack(B);
        Devices::Sys::Error("Out of memory: a part of the scene is left out of this pass.", "APipeline");
    }
}

void APipeline::Traversal::RunSerial()
{
    IteratorItem item;
    StateSpares spares;
    for (;;)
    {
        if (stream->PopMain(item) || stream->PopDeferred(item, false))
            Walk(item, nullptr, &spares, stream->Count() > 0 ? &stream->GetAt(stream->Count() - 1) : nullptr);
        else
            break;
    }
}

namespace
{
// A task's stack at this length gives its oldest half away as a new task; so
// does a shorter stack (of two or more) after this many walks without a split,
// so that worlds whose stacks stay short still spread over the threads.
constexpr size_t kSplitLength = 4;
} // namespace

void APipeline::Traversal::WalkBatch(const IteratorBatch& batch, IteratorFeeder& feeder)
{
    IteratorBuffer stack(batch.items);
    IteratorBuffer found;
    stack.reserve(2 * kSplitLength);
    size_t walks = 0;
    StateSpares spares;
    while (!stack.empty())
    {
        const IteratorItem item = stack.back();
        stack.pop_back();
        Walk(item, &found, &spares, stack.empty() ? nullptr : &stack.back());
        ++walks;
        // The newest iterator is walked next, as in a serial pass.
        for (const IteratorItem& child : found)
            stack.push_back(child);
        found.clear();
        if (stack.size() >= kSplitLength || (stack.size() >= 2 && walks >= kSplitLength))
        {
            // The oldest iterators are nearest the root and carry the most
            // work: they are the ones worth another thread.
            const size_t half = stack.size() / 2;
            IteratorBatch away;
            away.items.assign(stack.begin(), stack.begin() + half);
            stack.erase(stack.begin(), stack.begin() + half);
            feeder.add(std::move(away));
            walks = 0;
        }
    }
}

void APipeline::Traversal::RunParallel()
{
    std::vector<IteratorBatch> batches;
    IteratorItem item;
    while (stream->PopMain(item))
        batches.push_back(IteratorBatch{{item}});
    while (stream->PopDeferred(item, false))
        batches.push_back(IteratorBatch{{item}});
    if (batches.empty())
        return;
    tbb::parallel_for_each(batches.begin(), batches.end(),
                           [this](const IteratorBatch& batch, IteratorFeeder& feeder)
                           { WalkBatch(batch, feeder); });
}

void APipeline::Traversal::Flush()
{
    if (drawAgent)
        drawAgent->EndOfTraversal(stream->Pool());
}

// --- APipeline --------------------------------------------------------------

APipeline::APipeline() = default;

APipeline::~APipeline()
{
    // The agents go before the stream.
    Agents(nullptr);
}

void* APipeline::GetInterface(Objects::UString*)
{
    return nullptr;
}

void APipeline::Agents(ListOfAgents* agents)
{
    if (agents == mAgents)
        return;
    if (mAgents)
    {
        for (int i = 0; i < mAgents->Count(); ++i)
            if (AAgent* a = mAgents->GetAt(i))
                a->Delete();
    }
    // The holder destroys the previous list.
    mAgents = agents;
}

namespace
{
// The deferred traversal of one array handed out by agent k.
struct DeferredTraversal
{
    IteratorStream* stream;
    ListOfAgents* agents;
    std::atomic<bool>* done;
    int agent;
    Objects::ESceneFilter filter;

    void Run(TraversalStateArray& array) const
    {
        Devices::ADrawContext* dc = stream->Pool().Acquire();
        if (!dc)
            return;
        const int n = agents->Count();
        for (int s = 0; s < array.Count(); ++s)
        {
            if (stream->Aborted())
                break;
            TraversalState* D = array[s];
            if (!D)
                continue;
            int result = eContinue;
            bool children = true;
            for (int i = agent + 1; i < n && !stream->Aborted(); ++i)
            {
                Objects::IWorldIterator* sub = nullptr;
                result = agents->GetAt(i)->Visit(*dc, D, &sub);
                if (sub)
                    Defer(sub, D);
                if (result == eContinue)
                    continue;
                if (result == eSkipAgents)
                    break;
                if (result == eAbort)
                    stream->Abort();
                children = false;
                break;
            }
            if (children && !stream->Aborted() && D->SpatialNode())
                if (Objects::IWorldIterator* ch = D->SpatialNode()->GetIterator(filter))
                    Defer(ch, D);
            array[s] = nullptr;
            if (result != eRetainState)
                D->Delete();
        }
    }

    void Defer(Objects::IWorldIterator* it, TraversalState* D) const
    {
        TraversalState* parent = CloneState(D);
        if (!parent)
        {
            it->Delete();
            return;
        }
        stream->PushDeferred(IteratorItem{it, parent, true, &stream->Pool()});
        done->store(true);
    }
};
} // namespace

void APipeline::DeferredCycle(Devices::ADrawContext& dc, bool parallel, Objects::ESceneFilter filter)
{
    std::atomic<bool> done{true};
    do
    {
        done.store(true);
        tbb::task_group* tasks = nullptr;
        const int n = mAgents ? mAgents->Count() : 0;
        for (int i = n - 1; i >= 0; --i)
        {
            AAgent* agent = mAgents->GetAt(i);
            for (;;)
            {
                TraversalStateArray* array = agent->GetDeferred(dc, mStream->Pool());
                if (mStream->Aborted())
                {
                    delete array;
                    done.store(true);
                    break;
                }
                if (!array || array->Count() == 0)
                {
                    delete array;
                    break;
                }
                done.store(false);
                DeferredTraversal traversal{mStream, mAgents, &done, i, filter};
                if (parallel && array->Count() >= 2)
                {
                    if (!tasks)
                        tasks = new tbb::task_group();
                    tasks->run(
                        [traversal, array]
                        {
                            traversal.Run(*array);
                            delete array;
                        });
                }
                else
                {
                    traversal.Run(*array);
                    delete array;
                }
            }
        }
        if (tasks)
        {
            tasks->wait();
            delete tasks;
        }
    } while (!done.load());
}

void APipeline::Run(Devices::ADrawContext& dc, TraversalState* root, Objects::IWorld* world)
{
    if (!world || !root)
    {
        // The pass owns the root state even when there is nothing to walk.
        GiveBack(root);
        return;
    }

    // 1. Parallel only when the device supports multi-threaded traversal.
    bool parallel = mMultiThreaded;
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (device)
    {
        parallel = device->Caps().multiThreadedTraversal && mMultiThreaded;
        // The scheme the pass draws with learns that threads will read it.
        if (parallel)
            if (Devices::GraphicScheme* scheme = dc.ActiveGraphicScheme())
                scheme->MultiThreadedTraversal(device->Caps().multiThreadedTraversal);
    }
    dc.IsMultiThreaded(parallel);
    dc.IsDrawing(false);

    // 2. Begin.
    static Objects::UString* queueName = Objects::Intern(u"DrawQueue");
    static Objects::UString* mutexName = Objects::Intern(u"DrawQueueMutex");
    int cellAgentCount = -1;
    TraversalStateList* drawQueue = nullptr;
    Objects::Threads::SpinMutex* drawQueueMutex = nullptr;
    const int agentCount = mAgents ? mAgents->Count() : 0;
    for (int i = 0; i < agentCount; ++i)
    {
        AAgent* agent = mAgents->GetAt(i);
        if (agent->BeginPass(dc, world, parallel))
            cellAgentCount = i + 1;
        Devices::AParameterSet& outputs = agent->Outputs();
        if (Devices::AParameter* q = outputs[queueName])
            if (Objects::ARefCounted* object = q->AsCountedObject())
                drawQueue =
                    static_cast<TraversalStateList*>(object->GetInterface(TraversalStateList::InterfaceID()));
        if (Devices::AParameter* m = outputs[mutexName])
            drawQueueMutex = static_cast<Objects::Threads::SpinMutex*>(m->AsPointer());
    }

    // 3. Stream.
    if (mStream)
    {
        mStream->Clear();
        mStream->Pool().SetDrawContext(dc);
    }
    else
        mStream = new IteratorStream(dc);

    // 4. The first item. A world without an iterator (for this scene filter)
    // gives a pass without nodes.
    const Objects::ESceneFilter filter = SceneFilterOf(dc);
    if (Objects::IWorldIterator* first = world->GetIterator(filter))
    {
        if (!mStream->Add(IteratorItem{first, root, true, &mStream->Pool()}))
        {
            first->Delete();
            root->Delete();
        }
    }
    else
        root->Delete();
    const vec3<float> eye = dc.ViewPosition();

    const bool glCore = parallel && device && device->ClassName() == GLCoreName();

    // 5. Main loop.
    for (;;)
    {
        if (mStream->Aborted())
            break;
        while (mStream->Count() > 0 || mStream->DeferredReady())
        {
            if (glCore && RunParallelTraversal::CanRun())
                RunParallelTraversal::Run(*this, dc, *mStream, eye, cellAgentCount, drawQueue,
                                          drawQueueMutex);
            else
            {
                Traversal body;
                body.Setup(this, &dc, mStream, eye, cellAgentCount, false);
                if (parallel && !glCore)
                    body.RunParallel();
                else
                {
                    // An OpenGL-core pass without a traversal thread runs
                    // here, on the thread that owns the context.
                    body.RunSerial();
                }
                body.Flush();
            }
            DeferredCycle(dc, parallel, filter);
            if (mStream->Aborted())
                break;
        }
        if (mStream->Aborted())
            break;
        IteratorItem item;
        if (!mStream->PopDeferred(item, true))
            break;
        if (!mStream->Add(item))
        {
            item.iterator->Delete();
            GiveBack(item.parent);
        }
    }

    // 7. End.
    for (int i = 0; i < agentCount; ++i)
        mAgents->GetAt(i)->EndPass(dc, world, mStream->Pool());
    mStream->Clear();
}

void APipeline::Terminate()
{
    RunParallelTraversal::Terminate();
}

bool APipeline::TraversalThreadRunning()
{
    return RunParallelTraversal::ThreadExists();
}
} // namespace Graphics
} // namespace Vyx
