/*
 * Files a cell's occurrences into instancing bins, a separate set for each LOD, when a traversal
 * first asks for that LOD, and hands out iterators over them. RealizeNode decides under mLock
 * whether a traversal may write the bins, walk them beside other readers, or has to take the
 * members one by one. RealizeNodesForInstancing runs a pipeline over each occurrence with shared
 * buffers and sorts the items it yields into bins through FindBin. AddNode queues late arrivals
 * for LODs already realized, and RemoveNode withdraws an occurrence from queues, bins and mapping.
 */
#include "consolidation/instancing/nodes/LODInstancingNode.h"

#include "consolidation/instancing/bins/InstancingBin.h"
#include "consolidation/instancing/cells/LODInstancingCell.h"
#include "consolidation/instancing/keys/InstancingBinKey.h"
#include "consolidation/instancing/nodes/LODInstancingBinIterator.h"
#include "consolidation/instancing/nodes/OccurrenceNode.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/ClientTraversalState.h"
#include "core/states/TraversalState.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
// The state every realization starts from, made on first use.
TraversalState* DefaultState()
{
    static TraversalState* const state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    return state;
}

OccurrenceNode* AsOccurrence(ARenderNode* node)
{
    return node ? static_cast<OccurrenceNode*>(node->GetInterface(OccurrenceNode::InterfaceID())) : nullptr;
}

Objects::UString* OutputAgentID()
{
    static Objects::UString* const id = Objects::Intern(u"OutputAgent");
    return id;
}

Objects::UString* OutputName()
{
    static Objects::UString* const id = Objects::Intern(u"Output");
    return id;
}

void SetBoolInput(AAgent& agent, Objects::UString* name, bool value)
{
    if (Devices::AParameter* p = agent.Inputs()[name])
        p->AsBool(value);
}
} // namespace

LODInstancingNode::LODInstancingNode(LODInstancingCell* cell)
    : mCell(cell), mWorld(cell ? cell->World() : nullptr)
{
    SetFlags(ItemFlag::NoCulling, true);
}

LODInstancingNode::~LODInstancingNode()
{
    ClearAllLODs();
}

Objects::UString* LODInstancingNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"LODInstancingNode");
    return id;
}

void* LODInstancingNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

Objects::UString* LODInstancingNode::ClassName()
{
    return InterfaceID();
}

Objects::SBox3 LODInstancingNode::WorldBox()
{
    return mCell ? mCell->WorldBox() : Objects::SBox3();
}

Devices::ENodeSelectionResult LODInstancingNode::SelectTest(Devices::ADrawContext&,
                                                            const Devices::SelectionContext&, TraversalState&,
                                                            Devices::IIntersectionList*)
{
    return Devices::eSelectionNotHandled;
}

void LODInstancingNode::DetachCell()
{
    // Has to come before the cell is dropped: ClearAllLODs reaches the occurrences through mCell,
    // and without it they would keep bins that the node releases.
    ClearAllLODs();
    mCell = nullptr;
}

bool LODInstancingNode::HasLOD(int lod)
{
    // The mask keeps the shift within 32 bits but wraps, so 33 would test bit 1. Values out of
    // range have to be turned away before the call, as ClosestLOD does.
    return (mLODMask & (1u << (lod & 31))) != 0;
}

bool LODInstancingNode::ProcessingLOD(int lod)
{
    return (mProcessingMask & (1u << (lod & 31))) != 0;
}

// Searches outward from the wanted LOD and tries the higher number first at each distance. With
// LODs 2 and 6 realized, 4 gives 6 (found at distance 2), while 3 gives 2, because 4 is not
// realized. The answer is -1 when nothing is found within 14 steps.
int LODInstancingNode::ClosestLOD(int lod)
{
    if (ValidLOD(lod) && HasLOD(lod))
        return lod;
    for (int d = 1; d < 15; ++d)
    {
        const int finer = lod + d;
        if (finer >= 0 && finer < 15 && HasLOD(finer))
            return finer;
        const int coarser = lod - d;
        if (coarser >= 0 && coarser < kLODCount && HasLOD(coarser))
            return coarser;
    }
    return -1;
}

void LODInstancingNode::AddNode(OccurrenceNode* occurrence)
{
    if (!occurrence)
        return;
    // Only realized LODs need the queue. One that is not realized yet reads all members of the
    // cell when its turn comes.
    for (int lod = 0; lod < kLODCount; ++lod)
        if (HasLOD(lod))
            mPendingNodes[lod].Add(occurrence);
    // RealizeNode increments the counter before testing it: the first traversal after a change
    // sees 0 and leaves the processing bit alone, and the next one sees 1 and may set it.
    mChangeCounter = -1;
}

void LODInstancingNode::RemoveNode(OccurrenceNode* occurrence)
{
    mChangeCounter = -1;
    if (!occurrence)
        return;
    for (UnorderedListOfNodes& pending : mPendingNodes)
        pending.Remove(occurrence);
    for (UnorderedListOfNodes& unfiled : mUnfiled)
        unfiled.Remove(occurrence);
    // An occurrence another cell holds now is that cell's to withdraw.
    if (occurrence->Cell() && occurrence->Cell() != mCell)
        return;
    // The removals below may drop references to the occurrence; this one keeps it alive until the
    // function is done with it.
    Objects::AutoPtr<OccurrenceNode> hold = occurrence;
    // The bins that hold the occurrence itself, then those that hold its
    // items (its mapping lists them). The lists are copied: a bin's removal
    // may reach them.
    ListOfOccurenceItemBins bins(occurrence->Bins());
    ConsolidationMapping* mapping =
        ConsolidationMapping::GetFromNode(occurrence, LODInstancingWorld::MappingID(mWorld));
    if (mapping)
        for (int i = 0; i < mapping->Bins().Count(); ++i)
            if (!bins.Contains(mapping->Bins()[i]))
                bins.Add(mapping->Bins()[i]);
    for (int i = 0; i < bins.Count(); ++i)
        if (AOccurrenceItemBin* bin = bins[i])
            bin->Remove(occurrence);
    // These lists and the mapping are emptied only after the bins have let go, because a bin finds
    // through the mapping what it made for the occurrence.
    occurrence->ClearBins();
    occurrence->ClearUninstancedItems();
    if (mapping)
        mapping->Clear();
}

void LODInstancingNode::ClearAllLODs()
{
    // With no LOD marked as realized, the next RealizeNode files all members of the cell again and
    // not just the pending ones.
    mLODMask = 0;
    // No occurrence keeps a bin the node is about to release.
    if (mCell)
    {
        const UnorderedListOfNodes& members = mCell->Members();
        for (int i = 0; i < members.Count(); ++i)
            if (OccurrenceNode* occurrence = AsOccurrence(members.Data()[i]))
                if (!occurrence->Cell() || occurrence->Cell() == mCell)
                {
                    occurrence->ClearBins();
                    occurrence->ClearUninstancedItems();
                    if (ConsolidationMapping* mapping = ConsolidationMapping::GetFromNode(
                            occurrence, LODInstancingWorld::MappingID(mWorld)))
                        mapping->Clear();
                }
    }
    for (LODInstancingBins& bins : mBins)
        bins.Clear();
    for (UnorderedListOfNodes& pending : mPendingNodes)
        pending.Clear();
    for (UnorderedListOfNodes& unfiled : mUnfiled)
        unfiled.Clear();
}

AOccurrenceItemBin* LODInstancingNode::NewBin(int lod)
{
    return new InstancingBin(mWorld, lod);
}

// Makes a key for the item and returns the first bin of the LOD whose own key matches it, or opens
// a new bin. The key has one owner on each way out: it is deleted here on a match or when no bin
// can be made, and otherwise goes to the new bin. Null means that the occurrence cannot be filed
// under this LOD.
AOccurrenceItemBin* LODInstancingNode::FindBin(int lod, ARenderNode* node, Devices::IRenderItem* item)
{
    InstancingBinKey* prototype = mWorld ? mWorld->PrototypeKey() : nullptr;
    if (!ValidLOD(lod) || !prototype)
        return nullptr;
    BaseBucketKey* key = prototype->GenerateKey(node, item);
    if (!key)
        return nullptr;
    LODInstancingBins& bins = mBins[lod];
    for (int i = 0; i < bins.Count(); ++i)
        if (AOccurrenceItemBin* bin = bins[i])
            if (BaseBucketKey* own = bin->Key())
                if (own->MatchKey(key))
                {
                    key->Delete();
                    return bin;
                }
    // If the list below refuses the bin, this hold releases it on return, and the key it owns by
    // then goes with it.
    Objects::AutoPtr<AOccurrenceItemBin> bin = NewBin(lod);
    if (!bin.Get())
    {
        key->Delete();
        return nullptr;
    }
    bin->Key(key);
    // A bin the list could not take is not handed out: nothing would hold it.
    return bins.Add(bin.Get()) ? bin.Get() : nullptr;
}

void LODInstancingNode::RealizeNodesForInstancing(Devices::ADrawContext& dc, TraversalState& state,
                                                  UnorderedListOfNodes& nodes)
{
    const int lod = state.GeomLOD();
    if (!ValidLOD(lod) || !mWorld)
        return;
    auto* agents = new (std::nothrow) ListOfAgents();
    Objects::AutoPtr<SingleNodeWorld> single = new (std::nothrow) SingleNodeWorld();
    if (!agents || !single.Get())
    {
        // No pipeline has been given the list yet, so it is freed by hand.
        delete agents;
        return;
    }
    ListOfAgents& realize = mWorld->RealizeAgents();
    for (int i = 0; i < realize.Count(); ++i)
    {
        AAgent* prototype = realize.GetAt(i);
        // The world's agents serve as prototypes. Working on clones keeps the inputs changed below
        // from reaching the shared ones.
        auto* clone = prototype ? static_cast<AAgent*>(prototype->Clone()) : nullptr;
        if (!clone)
            continue;
        if (clone->GetInterface(SwapAgent::InterfaceID()))
        {
            SetBoolInput(*clone, SwapAgent::EnableComputeMissingChannelName(), false);
            SetBoolInput(*clone, SwapAgent::UseStyleGraphName(), false);
        }
        if (!agents->Add(clone))
            clone->Delete();
    }
    AAgent* output = nullptr;
    // Added after the clones, so that it follows them in the list. Its output parameter is looked
    // up once and read again after each run.
    agents->AddAgent(OutputAgentID(), &output);
    APipeline pipeline;
    pipeline.Agents(agents);
    pipeline.MultiThreaded(false);
    pipeline.EnableOccurrencePath(true);
    Devices::AParameter* out = output ? output->Outputs()[OutputName()] : nullptr;

    for (int n = 0; n < nodes.Count(); ++n)
    {
        OccurrenceNode* occurrence = AsOccurrence(nodes.Data()[n]);
        ARenderNode* source = occurrence ? occurrence->RenderNode() : nullptr;
        if (!source)
            continue;
        Objects::AutoPtr<OccurrenceNode> hold = occurrence;
        // Only a source with shared vertex buffers that is not marked NotDrawn goes through the
        // pipeline. For the others the occurrence itself is put into a bin further down, as an
        // unconsolidated item.
        if (source->Test(ItemFlag::SharedVertexBuffers) && !source->Test(ItemFlag::NotDrawn))
        {
            ConsolidationMapping* mapping =
                ConsolidationMapping::FindOrCreate(occurrence, LODInstancingWorld::MappingID(mWorld));
            // Each run starts from its own clone, so what one occurrence's run changes in the
            // state does not reach the next.
            auto* root = static_cast<TraversalState*>(state.Clone());
            if (!root || !mapping || !out)
            {
                if (root)
                    root->Delete();
                continue;
            }
            // The world holds one occurrence at a time, so that the states in the output list can
            // be filed for this occurrence alone.
            single->Add(occurrence);
            pipeline.Run(dc, root, single.Get());
            single->Remove(occurrence);
            Objects::ARefCounted* object = out->AsCountedObject();
            auto* list = object ? static_cast<TraversalStateList*>(
                                      object->GetInterface(TraversalStateList::InterfaceID()))
                                : nullptr;
            // Every item finds its bin first: an occurrence is filed whole or
            // drawn on its own, never half of it twice.
            std::vector<std::pair<TraversalState*, AOccurrenceItemBin*>> items;
            bool complete = true;
            for (int i = 0; list && i < list->Count(); ++i)
            {
                TraversalState* produced = (*list)[i];
                // Only the first render item of a state counts. A state without one is skipped and
                // does not make the occurrence incomplete.
                Devices::IRenderItem* item =
                    produced && produced->RenderItems().Count() > 0 ? produced->RenderItems()[0] : nullptr;
                if (!item)
                    continue;
                AOccurrenceItemBin* bin = FindBin(lod, source, item);
                complete = complete && bin;
                items.emplace_back(produced, bin);
            }
            // One missing bin keeps the whole occurrence out: if 2 of its 3 items found bins, none
            // of the 3 is filed and the occurrence goes to the unfiled list, which the iterator
            // yields after the bins.
            if (!complete)
            {
                mUnfiled[lod].Add(occurrence);
                continue;
            }
            for (auto& [produced, bin] : items)
            {
                auto* clone = static_cast<TraversalState*>(produced->Clone());
                if (!clone)
                    continue;
                // The item is filed for the occurrence, whose mapping keeps
                // what the bin makes of it (a source seen under several
                // paths has one occurrence, and one mapping, per path).
                clone->SpatialNode(occurrence, occurrence);
                // Listed before the item is added and whatever Add answers, so RemoveNode visits
                // this bin even when it took nothing.
                mapping->AddBin(bin);
                if (bin->Add(dc, clone, mapping))
                    occurrence->Instanced(true);
            }
            // The bins find what they made for the occurrence through its
            // mapping when it is withdrawn.
            if (!items.empty())
                mapping->IsConsolidated(true);
            continue;
        }
        // Without an item the key has no mesh, and an instancing key without a mesh matches no
        // other, so this opens a new bin for the occurrence.
        AOccurrenceItemBin* bin = FindBin(lod, occurrence, nullptr);
        occurrence->Instanced(false);
        if (!bin)
        {
            mUnfiled[lod].Add(occurrence);
            continue;
        }
        if (occurrence->HasBin(bin))
            continue;
        bin->AddUnconsolidatedItem(occurrence);
        // RemoveNode finds the bin through this entry, since no mapping is made for the occurrence
        // on this path.
        occurrence->AddBin(bin);
    }

    Devices::VertexBufferBuilder vertices;
    Devices::IndexBufferBuilder indices(64, false);
    // Consolidation waits until the whole batch is filed, so a bin that received several
    // occurrences is built once. It covers all bins of the LOD, including those filled by earlier
    // batches.
    LODInstancingBins& bins = mBins[lod];
    for (int i = 0; i < bins.Count(); ++i)
        if (AOccurrenceItemBin* bin = bins[i])
            bin->Consolidate(dc, vertices, indices);
    // The LOD is marked as realized only now that its bins are filled, and under the lock, because
    // RealizeNode reads the masks under it.
    std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
    SetLOD(lod);
    ClearProcessing(lod);
}

void LODInstancingNode::ReleaseReader()
{
    std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
    if (mReaders > 0)
        --mReaders;
}

void LODInstancingNode::RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                                    Objects::IWorldIterator** out)
{
    if (!out)
        return;
    ++mChangeCounter;
    const int lod = state.GeomLOD();
    // The fallback reads the cell's members and touches no bin, so it needs no reader count. It
    // gives null for a node without a cell.
    auto members = [&]() -> Objects::IWorldIterator*
    { return mCell ? new CellMemberIterator(mCell, 0, mCell->MemberCount()) : nullptr; };
    // Without a LOD of its own, or with an override effect that draws every
    // item itself, the occurrences are drawn one by one and nothing is
    // realized.
    if (!ValidLOD(lod) || dc.OverrideEffectInstance())
    {
        *out = members();
        return;
    }
    enum EMode
    {
        eBusy,      // another traversal realizes or walks the node
        eExclusive, // this traversal realizes or updates the bins alone
        eJoin,      // the LOD is ready and others walk it: walk it too
    };
    EMode mode = eBusy;
    bool ready = false;
    {
        std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
        // A realized LOD with late arrivals in its queue is not ready: they have to be filed
        // before its bins show every member.
        ready = HasLOD(lod) && mPendingNodes[lod].Count() == 0;
        // Readers are counted for the whole node, not for each LOD. If LOD 2 is being walked and
        // LOD 5 still has to be realized, a request for 5 falls back to the single members until
        // the walk ends.
        if (mRealizing || (!ready && mReaders > 0))
            mode = eBusy;
        else if (!ready || mReaders == 0)
        {
            // A ready LOD that nobody walks is taken alone as well, because removals may have left
            // its bins to be compacted.
            mode = eExclusive;
            // This flag, not the lock, keeps other traversals away while the bins are written; the
            // spin lock is released before the long work starts.
            mRealizing = true;
            if (!ready && !ProcessingLOD(lod) && lod < 15 && mChangeCounter >= 1)
                SetProcessing(lod);
        }
        else
        {
            mode = eJoin;
            // Counted while the lock is still held, so no realization can begin before the
            // iterator exists.
            ++mReaders;
        }
    }
    if (mode == eBusy)
    {
        *out = members();
        return;
    }
    if (mode == eJoin)
    {
        *out = new LODInstancingBinIterator(this, lod, dc);
        // The iterator's destructor normally gives the count back. Without an iterator it has to
        // be done here, or the count would block later realizations.
        if (!*out)
            ReleaseReader();
        return;
    }
    if (!ready)
    {
        // A realized LOD files only its queue, a new one the whole cell: with 40 members and 3 of
        // them pending, that is 3 against 40.
        const bool realized = HasLOD(lod);
        UnorderedListOfNodes* list =
            realized ? &mPendingNodes[lod]
                     : (mCell ? const_cast<UnorderedListOfNodes*>(&mCell->Members()) : nullptr);
        if (list && list->Count() > 0)
        {
            // The bins stay for later traversals, so filing starts from the default state and
            // takes over only the LOD and the client states of this one.
            TraversalState* fresh = TraversalState::NewTraversalState(
                static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
            if (fresh)
            {
                if (TraversalState* model = DefaultState())
                    fresh->Reset(model);
                fresh->GeomLOD(lod);
                if (ClientStateIterator* it = state.GetClientStates())
                {
                    while (it->MoveNext())
                        fresh->Attach(it->Current());
                    it->Delete();
                }
                // The list is copied: filing may not change what is filed.
                UnorderedListOfNodes batch(*list);
                RealizeNodesForInstancing(dc, *fresh, batch);
                fresh->Delete();
            }
        }
        else
        {
            // An empty cell counts as realized too. AddNode then queues members that arrive later,
            // and the next pass files just those.
            std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
            SetLOD(lod);
            ClearProcessing(lod);
        }
        mPendingNodes[lod].Clear();
    }
    // Removals since the last pass are compacted before anyone walks the
    // bins.
    LODInstancingBins& bins = mBins[lod];
    for (int i = 0; i < bins.Count(); ++i)
        if (AOccurrenceItemBin* bin = bins[i])
            bin->UpdateConsolidation();
    {
        std::lock_guard<Objects::Threads::SpinMutex> guard(mLock);
        // Both change under one lock, so the writer turns into a reader with no gap in which
        // another traversal could start rewriting the bins.
        mRealizing = false;
        ++mReaders;
    }
    *out = new LODInstancingBinIterator(this, lod, dc);
    if (!*out)
        ReleaseReader();
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
