/*
 * Decides per traversal whether a cell is drawn from merged bins or member by member, and runs the
 * merges that fill the bins. RealizeNode reads the level's state and claims the level under mLock,
 * then merges within the call or spawns a ConsolidationTask. Both ways lead to
 * RealizeNodesForConsolidation, which runs a pipeline over the nodes, merges the bins and only
 * then publishes the new state. mLock is held briefly for states and claims, mRunLock for a whole
 * merge. RemoveNode, ClearConsolidation and the destructor wait for running tasks before they
 * touch the bins.
 */
#include "consolidation/lod/nodes/LODConsolidationNode.h"

#include "consolidation/agents/LODConsolidationAgent.h"
#include "consolidation/agents/PreConsolidationAgent.h"
#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/bins/LODConsolidationOption.h"
#include "consolidation/bins/OccurrenceItemBinIterator.h"
#include "consolidation/instancing/bins/InstancingBin.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/iterators/CommonBinsAndLODNodesIterator.h"
#include "consolidation/lod/iterators/ConsolidatedBinIterator.h"
#include "consolidation/lod/nodes/ConsolidationTask.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/ClientTraversalState.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/system/Sys.h"

#include <cstdlib>
#include <thread>

namespace Vyx
{
namespace Graphics
{
namespace
{
// The unsigned cast folds both bounds into one test: -1 becomes a huge value and fails just as 16
// does.
bool ValidLOD(int g)
{
    return static_cast<unsigned int>(g) < static_cast<unsigned int>(LODConsolidationNode::kLODCount);
}

// The bins a node's merge run on this thread found last, and the sets they
// are in: a key of the same fields as one of theirs finds its bin again
// without a search. Bins are only added while a run files items, so such a
// bin stays the set's first match for the key.
struct RecentBins
{
    static constexpr int kCount = 8;
    const LODConsolidationNode* node = nullptr;
    const OccurrenceItemBins* sets[kCount] = {};
    AOccurrenceItemBin* bins[kCount] = {};
    int next = 0;

    AOccurrenceItemBin* Find(const OccurrenceItemBins& set, const BaseBucketKey::Fields& fields) const
    {
        // The set is compared as well as the key, since a bin of another set would file the item
        // under the wrong level.
        for (int i = 0; i < kCount; ++i)
            if (bins[i] && sets[i] == &set && bins[i]->Key() && bins[i]->Key()->SameFields(fields))
                return bins[i];
        return nullptr;
    }
    // The slots form a ring: after slot 7 the next is 0 again, so a ninth bin replaces the one
    // remembered first.
    void Remember(const OccurrenceItemBins& set, AOccurrenceItemBin* bin)
    {
        sets[next] = &set;
        bins[next] = bin;
        next = (next + 1) % kCount;
    }
};
// One per thread, so merges of different nodes on different threads need no lock for it. It counts
// only while its node field names the node being merged.
thread_local RecentBins tRecentBins;
} // namespace

LODConsolidationNode::LODConsolidationNode(LODConsolidationCell* cell)
    : mCell(cell), mWorld(cell ? cell->ConsolidatedWorld() : nullptr)
{
    SetFlags(ItemFlag::Generated | ItemFlag::NoCulling | ItemFlag::HasLODs, true);
    for (OccurrenceItemBins& bins : mLODBins)
        bins.World(mWorld);
    mCommonBins.World(mWorld);
}

LODConsolidationNode::~LODConsolidationNode()
{
    // A task counts itself out before it drops its reference on the node, so when that release is
    // the last one, this finds a count of 0 and does not wait for itself.
    WaitForTask();
    for (OccurrenceItemBins& bins : mLODBins)
        bins.MakeEmpty();
    mCommonBins.MakeEmpty();
}

Objects::UString* LODConsolidationNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"LODConsolidationNode");
    return id;
}

void* LODConsolidationNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

Objects::UString* LODConsolidationNode::ClassName()
{
    return InterfaceID();
}

Objects::SBox3 LODConsolidationNode::WorldBox()
{
    return mCell ? mCell->WorldBox() : Objects::SBox3();
}

// The acquire load pairs with the decrement in TaskEnded, so what the merge wrote to the bins is
// visible once the count reads 0. A task of this node must not call it: the task stays counted
// until it is destroyed, and the loop would not end.
void LODConsolidationNode::WaitForTask()
{
    while (mRunningTasks.load(std::memory_order_acquire) > 0)
        std::this_thread::yield();
}

int LODConsolidationNode::LODState(int g)
{
    return ValidLOD(g) ? int((mLODStates >> (2 * g)) & 3u) : 0;
}

// Sixteen levels of two bits fill the 32-bit word. For g = 3 and value = 2 the shift is 6: the
// mask 0xC0 clears the old state and 0x80 is put in. It takes no lock itself; RealizeNode and the
// merge hold mLock around it.
void LODConsolidationNode::SetLODState(int g, int value)
{
    if (!ValidLOD(g))
        return;
    mLODStates = (mLODStates & ~(3u << (2 * g))) | ((unsigned(value) & 3u) << (2 * g));
}

bool LODConsolidationNode::ProcessingLOD(int g)
{
    return ValidLOD(g) && (mProcessingLODs & (1u << g)) != 0;
}

void LODConsolidationNode::SetProcessing(int g)
{
    if (ValidLOD(g))
        mProcessingLODs |= 1u << g;
}

void LODConsolidationNode::ClearProcessing(int g)
{
    if (ValidLOD(g))
        mProcessingLODs &= ~(1u << g);
}

// The node is only queued. A pending list that is not empty makes the next RealizeNode find its
// level not ready, and the merge happens there.
void LODConsolidationNode::AddNode(ARenderNode* node)
{
    if (node)
        mPendingNodes.Add(node);
}

// Waits first, because a running merge writes the same bins. A node still pending is taken off the
// queue, and one already merged is taken out of each bin its mapping for this world lists. The
// mapping is cleared last, as it is what names those bins.
void LODConsolidationNode::RemoveNode(ARenderNode* node)
{
    WaitForTask();
    for (int i = mPendingNodes.Count() - 1; i >= 0; --i)
        if (mPendingNodes.Data()[i] == node)
        {
            mPendingNodes.RemoveAt(i);
            break;
        }
    if (!node)
        return;
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(node, ConsolidationMapping::IdOf(mWorld));
    if (!mapping)
        return;
    const InlineFirstList<AOccurrenceItemBin*>& bins = mapping->Bins();
    for (int i = 0; i < bins.Count(); ++i)
        if (AOccurrenceItemBin* bin = bins[i])
            bin->Remove(node);
    mapping->Clear();
}

// The merged range starts behind the cell's text nodes. With 3 text nodes and 5 others the start
// is 3 and the count 5, which covers members 3 to 7.
int LODConsolidationNode::CellMemberStart()
{
    return mCell ? mCell->TextNodeCount() : 0;
}

int LODConsolidationNode::CellMemberCount()
{
    return mCell ? mCell->OtherNodeCount() : 0;
}

void LODConsolidationNode::ClearConsolidation()
{
    WaitForTask();
    // Zero is eNotConsolidated for all sixteen levels at once.
    mLODStates = 0;
    for (OccurrenceItemBins& bins : mLODBins)
        bins.Clear();
    mCommonBins.Clear();
    mPendingNodes.Clear();
}

// Chooses the set, tries this thread's recent bins, then searches by a generated key, and makes a
// bin only when that fails too. The key is deleted here when a bin is found or none can be made;
// otherwise the new bin gets it.
AOccurrenceItemBin* LODConsolidationNode::FindBin(int lod, TraversalState* state, ARenderNode* node,
                                                  Devices::IRenderItem* item)
{
    if (!ValidLOD(lod) || !mWorld || !mWorld->CustomKey())
        return nullptr;
    BaseBucketKey* prototype = mWorld->CustomKey();
    OccurrenceItemBins& bins = (node && node->HasLODs() && item) ? mLODBins[lod] : mCommonBins;
    RecentBins& recent = tRecentBins;
    // True only inside this node's own merge on this thread. Other calls skip the recent bins,
    // whose entries are good only as long as no bin is removed.
    const bool running = recent.node == this;
    // A plain prototype's key of a recent bin's fields is not made at all
    // (only plain keys have the same fields as another).
    if (running && prototype->MakesPlainKeys())
        if (AOccurrenceItemBin* known = recent.Find(bins, BaseBucketKey::FieldsOf(node, item)))
            return known;
    BaseBucketKey* key = prototype->GenerateKey(node, item, state);
    if (!key)
        return nullptr;
    if (AOccurrenceItemBin* found = bins.Find(*key))
    {
        key->Delete();
        if (running)
            recent.Remember(bins, found);
        return found;
    }
    // A key that asks for instancing gets an instancing bin.
    const bool instancing = key->InstancingKey() != nullptr;
    Objects::AutoPtr<AOccurrenceItemBin> bin;
    if (instancing)
        bin = new Instancing::InstancingBin(mWorld, lod);
    else
        bin = new (std::nothrow) ConsolidationBin(mWorld);
    if (!bin.Get())
    {
        key->Delete();
        return nullptr;
    }
    bin->Key(key);
    bins.Add(bin.Get());
    // A bin the set could not take is not handed out: nothing would hold it.
    for (int i = 0; i < bins.Count(); ++i)
        if (bins[i] == bin.Get())
        {
            // Set only once the set really holds the bin; RealizeNode picks its iterator by this
            // flag.
            mHasInstancingBins = mHasInstancingBins || instancing;
            if (running)
                recent.Remember(bins, bin.Get());
            return bin.Get();
        }
    return nullptr;
}

bool LODConsolidationNode::KeepsRealizeAgent(AAgent*)
{
    return true;
}

// The order of the agents matters: the preparing agent comes first, then the world's realize
// agents, and the agent that consolidates last. The realize agents are cloned because the world's
// list stays in use for other merges.
void LODConsolidationNode::ComposeConsolidationAgents(TraversalState& state, APipeline& pipeline)
{
    auto* agents = new (std::nothrow) ListOfAgents();
    if (!agents)
        return;
    AAgent* agent = nullptr;
    if (agents->AddAgent(PreConsolidationAgent::InterfaceID(), &agent) && agent)
        if (auto* pre = static_cast<PreConsolidationAgent*>(
                agent->GetInterface(PreConsolidationAgent::InterfaceID())))
        {
            pre->LOD(state.GeomLOD());
            pre->World(mWorld);
            // LOD serves as a flag here: RealizeNodesForConsolidation sets it to 1 or 0 to pass on
            // withLODBins.
            pre->ConsolidateNodesWithLODs(state.LOD() != 0);
        }
    if (mWorld)
    {
        ListOfAgents& realize = mWorld->RealizeAgents();
        for (int i = 0; i < realize.Count(); ++i)
        {
            AAgent* prototype = realize.GetAt(i);
            if (!prototype || !KeepsRealizeAgent(prototype))
                continue;
            auto* clone = static_cast<AAgent*>(prototype->Clone());
            if (clone && !agents->Add(clone))
                clone->Delete();
        }
    }
    agent = nullptr;
    if (agents->AddAgent(LODConsolidationAgent::InterfaceID(), &agent) && agent)
        if (auto* lod = static_cast<LODConsolidationAgent*>(
                agent->GetInterface(LODConsolidationAgent::InterfaceID())))
        {
            lod->LOD(state.GeomLOD());
            lod->World(mWorld);
        }
    pipeline.Agents(agents);
}

// Works in two steps: the pipeline files the nodes' items into bins, then the bins are merged. It
// may run on a task's thread, so it uses the stored world and the list it is given and does not
// read the cell.
void LODConsolidationNode::RealizeNodesForConsolidation(Devices::ADrawContext& dc, TraversalState* state,
                                                        UnorderedListOfNodes* nodes, int first, int count,
                                                        bool withLODBins)
{
    if (!state || !nodes)
        return;
    std::lock_guard<std::mutex> run(mRunLock);
    const int g = state->GeomLOD();
    {
        APipeline pipeline;
        pipeline.MultiThreaded(false);
        pipeline.EnableOccurrencePath(true);
        // The state's LOD is borrowed to carry the flag while the agents are composed, and put
        // back before the run.
        const int lod = state->LOD();
        state->LOD(withLODBins ? 1 : 0);
        ComposeConsolidationAgents(*state, pipeline);
        state->LOD(lod);
        // The list world yields the nodes in the list's range only.
        const int end = std::min(first + count, nodes->Count());
        ListWorld list(nodes->Data(), first, std::max(0, end - first));
        // Saved and restored, so that a merge started inside another one on the same thread gives
        // the outer one its recent bins back.
        const RecentBins outer = tRecentBins;
        tRecentBins = RecentBins();
        tRecentBins.node = this;
        if (auto* root = static_cast<TraversalState*>(state->Clone()))
            pipeline.Run(dc, root, &list);
        tRecentBins = outer;
    }
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Devices::VertexBufferBuilder vbb;
    Devices::IndexBufferBuilder ibb(512, false);
    (void)device;
    LODConsolidationOption* options = mWorld ? mWorld->ConsolidationOption() : nullptr;
    mMultiDraw = options && options->EnableMultiDraw();
    mCommonBins.EnableMultiDraw(mMultiDraw);
    mCommonBins.Consolidate(dc, vbb, ibb);
    if (withLODBins && ValidLOD(g))
    {
        mLODBins[g].EnableMultiDraw(mMultiDraw);
        mLODBins[g].Consolidate(dc, vbb, ibb);
    }
    // State and claim change under one lock and after the bins are complete, so RealizeNode cannot
    // see a level as consolidated while its bins are still being written.
    std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
    SetLODState(g, withLODBins ? eConsolidated : eCommonConsolidated);
    ClearProcessing(g);
}

// The range comes from virtual calls, so a derived node that overrides them changes both what is
// drawn here and what RealizeNode merges.
Objects::IWorldIterator* LODConsolidationNode::MemberIterator()
{
    return new CellMemberIterator(mCell, CellMemberStart(), CellMemberCount());
}

// Members are handed out while a merge runs or the delay lasts, bins when the level is ready.
// Otherwise this call merges, in the background if the option is on and a task can be made, else
// before it returns.
void LODConsolidationNode::RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                                       Objects::IWorldIterator** out)
{
    const int L = state.LOD();
    const int g = state.GeomLOD();
    if (g < 0 || !ValidLOD(g) || !out)
        return;
    LODConsolidationOption* options = mWorld ? mWorld->ConsolidationOption() : nullptr;
    const int maxLOD = options ? options->MaxConsolidationLOD() : 15;
    const int delay = options ? options->FrameDelayLimit() : 0;
    const bool background = options && options->EnableBackgroundConsolidation();
    // With a last merge at frame 100 and a delay of 5, frame 103 gives an age of 3 and draws
    // members; frame 105 may merge.
    const int age = std::abs(Devices::Sys::FrameStamp() - mLastConsolidationFrame);

    if (g != mLastLOD)
    {
        if (ValidLOD(mLastLOD))
            mLODBins[mLastLOD].DiscardBundle();
        mLastLOD = g;
    }

    int S = 0;
    bool ready = false;
    bool wasProcessing = false;
    {
        // Test and claim share one lock, so two threads realizing the node together cannot both
        // start a merge.
        std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
        S = LODState(g);
        // While any level is being merged the node's bins are being written:
        // every level draws the members until that merge ends.
        wasProcessing = mProcessingLODs != 0;
        // Common bins alone are enough at or beyond maxLOD, because no level bins are drawn there.
        ready =
            mPendingNodes.Count() == 0 && (S == eConsolidated || (S == eCommonConsolidated && L >= maxLOD));
        // From here on, an exit without a merge has to clear this claim, or each later call would
        // take a merge to be running and draw members.
        if (!ready && !wasProcessing && age >= delay)
            SetProcessing(g);
    }
    // A lambda, so that the choice is made when it is called: the merge below may have just
    // created the first instancing bin.
    auto binIterator = [&]() -> Objects::IWorldIterator*
    {
        if (L >= maxLOD)
            return new CommonBinsAndLODNodesIterator(this, dc);
        if (mHasInstancingBins)
            return new OccurrenceItemBinIterator(mLODBins[g], mCommonBins, dc);
        return new ConsolidatedBinIterator(this, g, dc);
    };
    if (wasProcessing)
    {
        *out = MemberIterator();
        return;
    }
    if (ready)
    {
        // A merge was started in this very frame, so the members are drawn until the frame stamp
        // moves on.
        if (background && mLastConsolidationFrame == Devices::Sys::FrameStamp())
            *out = MemberIterator();
        else
            *out = binIterator();
        return;
    }
    if (age < delay)
    {
        *out = MemberIterator();
        return;
    }

    mLastConsolidationFrame = Devices::Sys::FrameStamp();
    UnorderedListOfNodes* nodes = nullptr;
    int first = 0, count = 0;
    UnorderedListOfNodes* members = mCell ? const_cast<UnorderedListOfNodes*>(&mCell->Members()) : nullptr;
    // Level bins never filled need the whole cell, even if the common bins are done: state
    // eCommonConsolidated with L = 2 and maxLOD = 4 takes all members. A level already merged
    // takes only the pending nodes, from index 0.
    if (S == eNotConsolidated || (S == eCommonConsolidated && L < maxLOD))
    {
        nodes = members;
        first = CellMemberStart();
        count = CellMemberCount();
    }
    else if (S != eNothingToConsolidate)
    {
        nodes = &mPendingNodes;
        count = mPendingNodes.Count();
    }
    // The pending list is emptied after this merge, so the other levels would miss the new nodes;
    // they are set back to merge the whole cell when next drawn.
    if (mPendingNodes.Count() > 0)
    {
        std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
        for (int h = 0; h < kLODCount; ++h)
            if (h != g)
                SetLODState(h, eNotConsolidated);
    }
    if (!nodes || count <= 0)
    {
        std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
        ClearProcessing(g);
        return;
    }

    // The merge gets a state of its own, because a background merge goes on after this call has
    // returned.
    TraversalState* fresh =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    if (!fresh)
    {
        std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
        ClearProcessing(g);
        return;
    }
    fresh->GeomLOD(g);
    if (ClientStateIterator* it = state.GetClientStates())
    {
        // Attach copies each client state into the fresh state.
        while (it->MoveNext())
            fresh->Attach(it->Current());
        it->Delete();
    }
    const bool withLODBins = L < maxLOD;

    if (background && mWorld)
    {
        // The caller goes on using dc while the task runs, so the task draws on a clone.
        Objects::AutoPtr<Devices::ADrawContext> clone = static_cast<Devices::ADrawContext*>(dc.Clone());
        if (clone.Get())
            clone->IsParallelPass(false);
        ConsolidationTask* task =
            clone.Get() ? new (std::nothrow)
                              ConsolidationTask(clone.Get(), this, fresh, *nodes, first, count, withLODBins)
                        : nullptr;
        if (task)
        {
            // The task counted itself in on construction, so WaitForTask sees it even before it is
            // scheduled. It also copied the node list, which is why the pending nodes can be
            // cleared right away.
            mWorld->Spawn(task);
            *out = MemberIterator();
            mPendingNodes.Clear();
            return;
        }
        // Without memory for the task the merge runs in the frame.
    }

    const bool parallel = dc.IsParallelPass();
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (!parallel)
        RealizeNodesForConsolidation(dc, fresh, nodes, first, count, withLODBins);
    else if (device && device->Caps().multiThreadedTraversal)
    {
        RealizeNodesForConsolidation(dc, fresh, nodes, first, count, withLODBins);
        // Puts back the parallel mark that was read before the merge.
        dc.IsParallelPass(true);
    }
    else
    {
        Objects::AutoPtr<Devices::ADrawContext> clone = static_cast<Devices::ADrawContext*>(dc.Clone());
        if (clone.Get())
        {
            RealizeNodesForConsolidation(*clone, fresh, nodes, first, count, withLODBins);
        }
        else
        {
            std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
            ClearProcessing(g);
        }
    }
    // No task took the state over on this path, so it is deleted here. The pending list is cleared
    // only now, since nodes may point at it during the merge.
    fresh->Delete();
    mPendingNodes.Clear();
    *out = binIterator();
}
} // namespace Graphics
} // namespace Vyx
