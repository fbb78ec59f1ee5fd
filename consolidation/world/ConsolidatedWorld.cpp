#include "consolidation/world/ConsolidatedWorld.h"

#include "core/style/StyleGraph.h"

#include "consolidation/agents/ConsolidationAgent.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/world/CandidateItemNode.h"
#include "consolidation/world/ConsolidatedWorldIterator.h"
#include "consolidation/world/ConsolidationBucket.h"
#include "consolidation/world/ConsolidationItem.h"
#include "consolidation/world/RawLODNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/ListOfAgents.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/objects/model/ObjModel.h"

#include <algorithm>
#include <new>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace Vyx
{
namespace Graphics
{
namespace
{
const wchar* const kPipelineAgents[] = {u"RealizeBoxAgent", u"SwapAgent", u"ConsolidationAgent"};

bool IsNoCulling(ARenderNode* node)
{
    return node->Test(ItemFlag::NeverCulled);
}

ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}

// Whether a style graph lets its node be merged: only a ready graph (one
// with fragments that initializes) that is not view dependent does.
bool StyleGraphAllowsConsolidation(StyleGraph* graph)
{
    return graph->FragmentCount() > 0 && graph->Initialize() && !graph->IsViewDependent();
}
} // namespace

ConsolidatedWorld::ConsolidatedWorld(Devices::AVirtualDevice* device)
{
    Initialize(device);
}

ConsolidatedWorld::ConsolidatedWorld(Devices::AVirtualDevice* device, BaseBucketKey* key) : mPrototypeKey(key)
{
    Initialize(device);
}

void ConsolidatedWorld::Initialize(Devices::AVirtualDevice* device)
{
    auto* agents = new (std::nothrow) ListOfAgents();
    if (agents)
    {
        for (const wchar* name : kPipelineAgents)
        {
            AAgent* agent = nullptr;
            // A name the factory cannot create is left out.
            if (agents->AddAgent(Objects::Intern(name), &agent) && agent)
                if (auto* consolidation = static_cast<ConsolidationAgent*>(
                        agent->GetInterface(ConsolidationAgent::InterfaceID())))
                    consolidation->World(this);
        }
        mPipeline.Agents(agents);
    }
    mDrawContext = new (std::nothrow) Devices::ADrawContext(device);
    if (Devices::ADrawContext* dc = mDrawContext.Get())
    {
        dc->ViewMatrix(Objects::SharedMatrix::Identity());
        dc->ProjMatrix(Objects::SharedMatrix::Identity());
    }
    mSingleNodeWorld = new (std::nothrow) SingleNodeWorld();
    mUseLOD = true;
    mConsolidateLODs = false;
    mConsolidateTransparent = false;
    if (!mPrototypeKey)
        mPrototypeKey = new (std::nothrow) BaseBucketKey();
    if (device)
        MaxPrimitiveCount(device->Caps().maxPrimitiveCount);
    InitializeInternalScenes();
    SupportsNotification(true);
}

void ConsolidatedWorld::InitializeInternalScenes()
{
    mMainCell = new (std::nothrow) BSPCell(nullptr, 0, 0, 3);
    mNonConsolidatedCell = new (std::nothrow) BSPCell(nullptr, 0, 0, 3);
    mRawLODCell = new (std::nothrow) BSPCell(nullptr, 0, 0, 3);
    mMainFilter = new (std::nothrow) FilterNode(mMainCell);
    mNonConsolidatedFilter = new (std::nothrow) FilterNode(mNonConsolidatedCell);
    mRawLODFilter = new (std::nothrow) FilterNode(mRawLODCell);
    if (FilterNode* f = mMainFilter.Get())
        f->SetFlags(ItemFlag::NoCulling | ItemFlag::DrawnByMergedBuffer, true);
    if (FilterNode* f = mNonConsolidatedFilter.Get())
        f->SetFlags(ItemFlag::NoCulling | ItemFlag::Generated, true);
    if (FilterNode* f = mRawLODFilter.Get())
        f->SetFlags(ItemFlag::NoCulling | ItemFlag::Generated, true);
    mUpToDate = false;
    mRawLODPending = false;
    Invalidate();
}

ConsolidatedWorld::~ConsolidatedWorld()
{
    RemoveConsolidation(mMainCell);
    mSingleNodeWorld = nullptr;
    mDrawContext = nullptr;
    mPipeline.Agents(nullptr);
    mBuckets.Clear();
    mLodBuckets.Clear();
    mNoCulling.Clear();
    if (mPrototypeKey)
        mPrototypeKey->Delete();
    mMainFilter = nullptr;
    mNonConsolidatedFilter = nullptr;
    mRawLODFilter = nullptr;
}

Objects::UString* ConsolidatedWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidatedWorld");
    return id;
}

void* ConsolidatedWorld::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IWorld::GetInterface(id);
}

Objects::UString* ConsolidatedWorld::ClassName()
{
    return InterfaceID();
}

Devices::AVirtualDevice* ConsolidatedWorld::VirtualDevice() const
{
    return mDrawContext.Get() ? mDrawContext->VirtualDevice() : nullptr;
}

ListOfAgents& ConsolidatedWorld::Agents()
{
    if (!mPipeline.Agents())
        mPipeline.Agents(new (std::nothrow) ListOfAgents());
    static ListOfAgents none;
    return mPipeline.Agents() ? *mPipeline.Agents() : none;
}

void ConsolidatedWorld::Agents(ListOfAgents& agents)
{
    ListOfAgents& own = Agents();
    if (&own == &agents)
        return;
    for (int i = 0; i < own.Count(); ++i)
        if (AAgent* agent = own.GetAt(i))
            agent->Delete();
    own.Clear();
    for (int i = 0; i < agents.Count(); ++i)
        own.Add(agents.GetAt(i));
}

int ConsolidatedWorld::Count()
{
    return (mMainCell ? mMainCell->TotalMemberCount() : 0) + mNoCullingCount;
}

bool ConsolidatedWorld::Qualifies(ARenderNode* node)
{
    if (node->Test(ItemFlag::NotDrawn | ItemFlag::AlreadyConsolidated))
        return false;
    if (node->HasChildren())
        return false;
    if (node->Test(ItemFlag::HasStyle))
        if (StyleGraph* graph = node->Style())
            return StyleGraphAllowsConsolidation(graph);
    return true;
}

bool ConsolidatedWorld::RunsPipeline(ARenderNode* node)
{
    return !IsNoCulling(node) && Qualifies(node) && !node->HasLODs() && mSingleNodeWorld.Get() &&
           mDrawContext.Get() && mPipeline.Agents();
}

bool ConsolidatedWorld::AddNode(ARenderNode* node, bool addToMainScene)
{
    if (!node)
        return false;
    Changed();
    if (IsNoCulling(node))
    {
        if (!mNoCulling.Add(node))
            return false;
        ++mNoCullingCount;
        return true;
    }
    const bool qualifies = Qualifies(node);
    if (qualifies && node->HasLODs() && mConsolidateLODs)
    {
        AddRawLOD(node);
        mUpToDate = false;
    }
    else if (qualifies && !node->HasLODs())
    {
        SingleNodeWorld* single = mSingleNodeWorld.Get();
        Devices::ADrawContext* dc = mDrawContext.Get();
        if (single && dc && mPipeline.Agents())
        {
            single->Add(node);
            TraversalState* root = TraversalState::NewTraversalState(
                static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
            mLastNonConsolidated = nullptr;
            if (root)
                mPipeline.Run(*dc, root, single);
            // The single-node world lets the node go again.
            single->Clear();
            // A node the agents left unfiled (a pass that skipped it, as for
            // a node without a finite box) is drawn as it is: otherwise the
            // consolidated view would never show it.
            if (!node->Test(ItemFlag::DrawnByMergedBuffer) && mLastNonConsolidated != node)
                AddNonConsolidated(node);
        }
        else
            AddNonConsolidated(node);
        mUpToDate = false;
    }
    else
        AddNonConsolidated(node);
    if (addToMainScene && mMainCell)
        mMainCell->AddMember(node);
    return true;
}

void ConsolidatedWorld::AddNodes(ARenderNode* const* nodes, int count, bool* added)
{
    Changed();
    BatchFiling batch;
    std::vector<ARenderNode*> run;
    std::vector<char> runs;
    try
    {
        runs.assign(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i)
            if (RunsPipeline(nodes[i]))
            {
                runs[static_cast<size_t>(i)] = 1;
                run.push_back(nodes[i]);
            }
        batch.nodes = run;
        batch.sent.assign(batch.nodes.size(), 0);
    }
    catch (const std::bad_alloc&)
    {
        // No room for the batch's records: the nodes go one by one.
        AWorld::AddNodes(nodes, count, added);
        return;
    }
    if (!run.empty())
    {
        TraversalState* root =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        if (root)
        {
            ListWorld list(run.data(), 0, static_cast<int>(run.size()));
            mBatch = &batch;
            mPipeline.Run(*mDrawContext.Get(), root, &list);
            mBatch = nullptr;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        ARenderNode* node = nodes[i];
        if (!runs[static_cast<size_t>(i)])
        {
            added[i] = AddNode(node, true);
            continue;
        }
        // What the agents sent to the non-consolidated cell, and what they
        // left unfiled, goes there now, as each node's own pass would have
        // filed it.
        bool sent = false;
        if (batch.sorted)
        {
            const auto at = std::lower_bound(batch.nodes.begin(), batch.nodes.end(), node);
            sent = batch.sent[static_cast<size_t>(at - batch.nodes.begin())] != 0;
        }
        if (sent || !node->Test(ItemFlag::DrawnByMergedBuffer))
            AddNonConsolidated(node);
        mUpToDate = false;
        if (mMainCell)
            mMainCell->AddMember(node);
        added[i] = true;
    }
}

bool ConsolidatedWorld::RemoveNode(ARenderNode* node, bool removeFromMainScene)
{
    if (!node)
        return false;
    // A node filed by the last pass leaves those cells too.
    ApplyDeferredEdits();
    Changed();
    if (IsNoCulling(node))
        return RemoveFromNoCullingScene(node);
    if (!removeFromMainScene)
        return RemoveFromConsolidationScene(node);
    if (!RemoveFromMainScene(node))
        return false;
    // The node has left the world, whatever the consolidation scene held.
    RemoveFromConsolidationScene(node);
    return true;
}

void ConsolidatedWorld::AddNonConsolidated(ARenderNode* node)
{
    Changed();
    if (mBatch && node)
    {
        // A node of the batch running through the pipeline is filed after
        // the pass, in the batch's order.
        if (!mBatch->sorted)
        {
            std::sort(mBatch->nodes.begin(), mBatch->nodes.end());
            mBatch->sorted = true;
        }
        const auto at = std::lower_bound(mBatch->nodes.begin(), mBatch->nodes.end(), node);
        if (at != mBatch->nodes.end() && *at == node)
        {
            mBatch->sent[static_cast<size_t>(at - mBatch->nodes.begin())] = 1;
            mLastNonConsolidated = node;
            return;
        }
    }
    if (node && mNonConsolidatedCell)
        mNonConsolidatedCell->AddMember(node);
    mLastNonConsolidated = node;
}

void ConsolidatedWorld::DeferNonConsolidated(ARenderNode* node)
{
    Objects::Threads::Lock lock(mDeferredLock);
    if (node && !mDeferredNonConsolidated.Add(node))
        Objects::ObjModel::Error(
            u"Out of memory: a node with levels of detail is left out of the consolidated scene.");
}

void ConsolidatedWorld::DeferLodConsolidation(CandidateItemNode* candidate)
{
    Objects::Threads::Lock lock(mDeferredLock);
    if (candidate && !mDeferredLodCandidates.Add(candidate))
        Objects::ObjModel::Error(
            u"Out of memory: a node with levels of detail is left out of the consolidated scene.");
}

void ConsolidatedWorld::ApplyDeferredEdits()
{
    ListOfNodes nonConsolidated;
    ListOfNodes candidates;
    {
        Objects::Threads::Lock lock(mDeferredLock);
        if (mDeferredNonConsolidated.Count() < 1 && mDeferredLodCandidates.Count() < 1)
            return;
        nonConsolidated = mDeferredNonConsolidated;
        candidates = mDeferredLodCandidates;
        mDeferredNonConsolidated.Clear();
        mDeferredLodCandidates.Clear();
    }
    for (int i = 0; i < nonConsolidated.Count(); ++i)
        AddNonConsolidated(nonConsolidated[i]);
    if (candidates.Count() < 1)
        return;
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    if (!state)
        return;
    for (int i = 0; i < candidates.Count(); ++i)
    {
        ARenderNode* candidate = candidates[i];
        AddToConsolidation(static_cast<CandidateItemNode*>(candidate), *state, true);
    }
    state->Delete();
}

void ConsolidatedWorld::AddRawLOD(ARenderNode* node)
{
    if (!node || !mRawLODCell)
        return;
    Objects::AutoPtr<RawLODNode> wrapper = new (std::nothrow) RawLODNode(node, this);
    if (!wrapper.Get())
        return;
    Changed();
    mRawLODCell->AddMember(wrapper.Get());
    mRawLODPending = true;
}

// Removes from a cell tree every member that `match` names; whether any was
// removed.
template <class Match> static bool RemoveMatchingMembers(BSPCell* cell, const Match& match)
{
    if (!cell)
        return false;
    bool removed = false;
    for (int i = cell->MemberCount() - 1; i >= 0; --i)
        if (ARenderNode* member = cell->Member(i); member && match(member))
            removed |= cell->RemoveMember(i);
    if (!cell->IsLeaf())
        for (int c = 0; c < cell->ChildCount(); ++c)
            removed |= RemoveMatchingMembers(static_cast<BSPCell*>(cell->Child(c)), match);
    return removed;
}

// Removes from a raw LOD cell tree every wrapper of `node`, or, for null,
// every wrapper that has been realized; whether any was removed.
static bool SweepRawCell(BSPCell* cell, ARenderNode* node)
{
    return RemoveMatchingMembers(cell,
                                 [node](ARenderNode* member)
                                 {
                                     auto* raw = static_cast<RawLODNode*>(member->GetInterface(RawLODNode::InterfaceID()));
                                     return raw && (node ? raw->WrappedNode() == node : raw->IsRealized());
                                 });
}

void ConsolidatedWorld::SweepRawLODScene()
{
    ApplyDeferredEdits();
    Changed();
    SweepRawCell(mRawLODCell, nullptr);
}

bool ConsolidatedWorld::RemoveFromMainScene(ARenderNode* node)
{
    Changed();
    if (!mMainCell || !mMainCell->RemoveFromTree(node))
        return false;
    Invalidate();
    return true;
}

bool ConsolidatedWorld::RemoveFromNoCullingScene(ARenderNode* node)
{
    if (!node)
        return false;
    const int index = mNoCulling.IndexOf(node);
    if (index < 0)
        return false;
    Changed();
    mNoCulling.SoftRemove(index);
    --mNoCullingCount;
    return true;
}

bool ConsolidatedWorld::RemoveFromConsolidationScene(ARenderNode* node)
{
    if (!node)
        return false;
    if (!node->Test(ItemFlag::DrawnByMergedBuffer))
    {
        // A wrapper still waiting for its first realization goes with its
        // node, or it would file the removed node later; so do the
        // candidates a realized wrapper filed that are not merged yet.
        bool removed = SweepRawCell(mRawLODCell, node);
        for (int i = 0; i < mLodBuckets.Count(); ++i)
            removed |= RemoveMatchingMembers(static_cast<BSPCell*>(mLodBuckets.EntryAt(i).bucket->Cell()),
                                             [node](ARenderNode* member)
                                             {
                                                 auto* candidate = static_cast<CandidateItemNode*>(
                                                     member->GetInterface(CandidateItemNode::InterfaceID()));
                                                 return candidate && candidate->Node() == node;
                                             });
        if (mNonConsolidatedCell)
            removed |= mNonConsolidatedCell->RemoveFromTree(node);
        return removed;
    }
    if (RemoveConsolidation(node))
    {
        mUpToDate = false;
        return true;
    }
    // The node's candidates are not merged yet: merge, then detach.
    Objects::IWorldIterator* iterator = GetIterator(Objects::eSceneFilterDrawing);
    // What follows changes the merged world again.
    Changed();
    const bool removed = RemoveConsolidation(node);
    if (removed)
        mUpToDate = false;
    if (iterator)
        iterator->Delete();
    return removed;
}

bool ConsolidatedWorld::RemoveConsolidation(ARenderNode* node)
{
    if (!node)
        return false;
    AttributeCache* list = node->Attributes();
    node->SetFlags(ItemFlag::DrawnByMergedBuffer, false);
    // A node without realized data has no item to detach: nothing is left
    // to remove, which is what a node without cached items answers too.
    if (!list)
        return true;
    bool anyItem = false;
    bool detached = false;
    CachedItemIterator it(list);
    while (Devices::IRenderItem* item = it.MoveNext())
    {
        anyItem = true;
        if (Devices::IRenderItem* merged = item->ConsolidatedGeom())
        {
            static_cast<ConsolidationItem*>(merged)->RemoveSource(item);
            item->ConsolidatedGeom(nullptr);
            detached = true;
        }
    }
    node->SetFlags(ItemFlag::DrawnByMergedBuffer, false);
    return !anyItem || detached;
}

void ConsolidatedWorld::RemoveConsolidation(ISpatialCell* cell)
{
    if (!cell)
        return;
    for (int i = 0; i < cell->MemberCount(); ++i)
    {
        ARenderNode* node = cell->Member(i);
        if (!node || !node->Test(ItemFlag::DrawnByMergedBuffer) || !node->Attributes())
            continue;
        CachedItemIterator it(node->Attributes());
        while (Devices::IRenderItem* item = it.MoveNext())
            if (Devices::IRenderItem* merged = item->ConsolidatedGeom())
            {
                static_cast<ConsolidationItem*>(merged)->RemoveSource(item);
                item->ConsolidatedGeom(nullptr);
            }
        node->SetFlags(ItemFlag::DrawnByMergedBuffer, false);
    }
    if (!cell->IsLeaf())
        for (int c = 0; c < cell->ChildCount(); ++c)
            RemoveConsolidation(cell->Child(c));
}

void ConsolidatedWorld::AddToConsolidation(CandidateItemNode* candidate, TraversalState&, bool lod)
{
    if (!candidate)
        return;
    Changed();
    ConsolidationBucket* bucket = FindBucket(lod, candidate->Node(), candidate->RenderItem());
    if (!bucket)
        return;
    if (ISpatialCell* cell = bucket->Cell())
        cell->AddMember(candidate);
    bucket->NeedsConsolidation(true);
    mUpToDate = false;
}

ConsolidationBucket* ConsolidatedWorld::FindBucket(bool lod, ARenderNode* node, Devices::IRenderItem* item)
{
    ConsolidationBuckets& map = lod ? static_cast<ConsolidationBuckets&>(mLodBuckets) : mBuckets;
    if (!mPrototypeKey)
        return nullptr;
    // Within a batch no host edits an effect instance, so a key of the same
    // fields as one the batch looked up finds the same bucket; a plain
    // prototype's key of such fields is not made at all.
    // (Only plain keys have the same fields as another.)
    BatchFiling* batch = lod ? nullptr : mBatch;
    if (batch && mPrototypeKey->MakesPlainKeys())
    {
        const BaseBucketKey::Fields fields = BaseBucketKey::FieldsOf(node, item);
        for (int i = 0; i < BatchFiling::kRecent; ++i)
            if (batch->recentKeys[i] && batch->recentKeys[i]->SameFields(fields))
                return batch->recentBuckets[i];
    }
    BaseBucketKey* key = mPrototypeKey->GenerateKey(node, item);
    if (!key)
        return nullptr;
    auto remember = [batch](ConsolidationBuckets::Entry& entry)
    {
        if (!batch)
            return;
        batch->recentKeys[batch->recentNext] = entry.key;
        batch->recentBuckets[batch->recentNext] = entry.bucket;
        batch->recentNext = (batch->recentNext + 1) % BatchFiling::kRecent;
    };
    if (ConsolidationBuckets::Entry* found = map.Find(key))
    {
        key->Delete();
        remember(*found);
        return found->bucket;
    }
    BSPCell* cell = new (std::nothrow) BSPCell(nullptr, 0, 0, 3);
    ConsolidationBucket* bucket = cell ? new ConsolidationBucket(cell) : nullptr;
    if (!bucket || !map.Add(key, bucket))
    {
        if (bucket)
            bucket->Delete();
        else
            delete cell;
        key->Delete();
        return nullptr;
    }
    if (ConsolidationBuckets::Entry* added = map.Find(key))
        remember(*added);
    return bucket;
}

Objects::IWorldIterator* ConsolidatedWorld::GetIterator(Objects::ESceneFilter filter)
{
    const int f = static_cast<int>(filter);
    if (f != 0 && f != 1 && f != 3)
    {
        Objects::ObjModel::Error(u"Invalid scene filter for this world.");
        return nullptr;
    }
    // With per-LOD merging, passes file what they realize: the pass is
    // counted until nothing of it holds its iterator's sync object, and what
    // earlier passes filed is settled only by a pass that starts while no
    // other runs.
    Objects::TraversalSyncObject* sync = nullptr;
    if (mConsolidateLODs)
    {
        sync = new (std::nothrow) Objects::TraversalSyncObject(&ConsolidatedWorld::PassEnded, this);
        if (!sync)
        {
            Objects::ObjModel::Error(u"Out of memory: no pass over the consolidated world.");
            return nullptr;
        }
        AddRef(); // the pass holds the world until it ends
        Objects::Threads::Lock lock(mDeferredLock);
        if (mPassesRunning == 0 && (mDeferredNonConsolidated.Count() > 0 || mDeferredLodCandidates.Count() > 0))
            Changed();
        ++mPassesRunning;
    }
    // Every filter settles the merges: a pass of filter 0 reads the source
    // nodes and items that merging writes, so no merge may start while one
    // walks.
    mSettling.Settle([this] { SettleForPasses(); });
    if (f != 1)
        mMainSettling.Settle([this] { SettleTree(mMainCell, false); });
    auto* iterator = new (std::nothrow) ConsolidatedWorldIterator(this, f, sync);
    if (!iterator && sync)
        sync->Release();
    return iterator;
}

void ConsolidatedWorld::PassEnded(void* context)
{
    auto* world = static_cast<ConsolidatedWorld*>(context);
    {
        Objects::Threads::Lock lock(world->mDeferredLock);
        --world->mPassesRunning;
    }
    world->ReleaseRef();
}

void ConsolidatedWorld::Changed()
{
    mSettling.Changed();
    mMainSettling.Changed();
}

void ConsolidatedWorld::SettleForPasses()
{
    // What the last passes filed joins the world's cells first.
    ApplyDeferredEdits();
    if (!mNoCulling.IsCompressed())
        mNoCulling.Compress();
    if (!mUpToDate)
    {
        ConsolidateBuckets(mBuckets, false);
        if (mConsolidateLODs)
        {
            SweepRawLODScene();
            ConsolidateBuckets(mLodBuckets, true);
        }
        mUpToDate = true;
    }
    SettleTree(mNonConsolidatedCell, false);
    SettleTree(mRawLODCell, false);
    for (ConsolidationBuckets* map : {&mBuckets, static_cast<ConsolidationBuckets*>(&mLodBuckets)})
        for (int i = 0; i < map->Count(); ++i)
            SettleTree(static_cast<BSPCell*>(map->EntryAt(i).bucket->Cell()), true);
}

void ConsolidatedWorld::SettleTree(BSPCell* cell, bool members)
{
    if (!cell)
        return;
    cell->SplitPendingCells();
    std::vector<BSPCell*> cells{cell};
    while (!cells.empty())
    {
        BSPCell* c = cells.back();
        cells.pop_back();
        if (members)
            for (int i = 0; i < c->MemberCount(); ++i)
                if (ARenderNode* member = c->Member(i))
                    (void)member->WorldBox();
        (void)c->WorldBox();
        if (!c->IsLeaf())
            for (int k = 0; k < c->ChildCount(); ++k)
                if (auto* child = static_cast<BSPCell*>(c->Child(k)))
                    cells.push_back(child);
    }
}

void ConsolidatedWorld::Consolidate(bool lod)
{
    ApplyDeferredEdits();
    Changed();
    if (lod)
        ConsolidateBuckets(mLodBuckets, true);
    else
        ConsolidateBuckets(mBuckets, false);
}

void ConsolidatedWorld::ConsolidateBuckets(ConsolidationBuckets& map, bool lod)
{
    Devices::AVirtualDevice* device = VirtualDevice();
    if (!device)
        return;
    // The buckets that need merging, in map order.
    std::vector<int> work;
    try
    {
        for (int i = 0; i < map.Count(); ++i)
        {
            ConsolidationBucket* bucket = map.EntryAt(i).bucket;
            if (!bucket->NeedsConsolidation())
                continue;
            bucket->NeedsConsolidation(false);
            if (auto* cell = static_cast<BSPCell*>(bucket->Cell()))
            {
                cell->Strategy(lod ? 3 : 2);
                work.push_back(i);
            }
        }
    }
    catch (...)
    {
        // Out of memory: the buckets not listed keep their need and are
        // merged by a later iteration.
    }
    const size_t n = work.size();
    std::vector<char> empty(n, 0), done(n, 0);
    std::vector<std::vector<PendingCallback>> callbacks(n);
    auto merge = [&](size_t k)
    {
        ConsolidationBuckets::Entry& entry = map.EntryAt(work[k]);
        auto* cell = static_cast<BSPCell*>(entry.bucket->Cell());
        // The cell's own iterator splits it first, under the cell's lock.
        Objects::IWorldIterator* iterator = cell->GetIterator(Objects::eSceneFilterAll);
        empty[k] = lod ? ConsolidateLODCell(cell, *device, entry.bucket, entry.key)
                       : ConsolidateCell(cell, *device, entry.bucket, entry.key, &callbacks[k]);
        if (iterator)
            iterator->Delete();
        done[k] = 1;
    };
    // Buckets share nothing while they merge: their cells, candidates, source
    // items and merged nodes are their own. Several are merged at once; what
    // the attachment callbacks see is handed to them afterwards, on this
    // thread and in map order, as a serial run would.
    // The merges run isolated: a thread that waits for them takes no outer
    // work, such as another pass that would wait for this settle.
    if (!lod && n > 1)
    {
        try
        {
            tbb::this_task_arena::isolate(
                [&]
                {
                    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 1),
                                      [&](const tbb::blocked_range<size_t>& r)
                                      {
                                          for (size_t k = r.begin(); k != r.end(); ++k)
                                              merge(k);
                                      });
                });
        }
        catch (...)
        {
            // The scheduler could not take the work: the rest is merged here.
        }
    }
    for (size_t k = 0; k < n; ++k)
        if (!done[k])
            merge(k);
    for (std::vector<PendingCallback>& pending : callbacks)
        for (PendingCallback& c : pending)
            RunAttachmentCallbacks(*device, *c.geometry.Get(), c.sources);
    // Empty buckets go last to first, so that the listed positions stay valid.
    for (size_t k = n; k-- > 0;)
        if (empty[k])
            map.RemoveAt(work[k]);
}

void ConsolidatedWorld::NodeAboutToChange(Objects::ISpatialNode* spatial, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    if (IsNoCulling(node))
    {
        mNoCullingChange = true;
        return;
    }
    mNoCullingChange = false;
    const bool box = (flags & ChangeFlag::WorldBoxMask) != 0;
    if (box || (flags & ChangeFlag::ConsolidationMask))
        RemoveNode(node, box);
}

void ConsolidatedWorld::NodeChanged(Objects::ISpatialNode* spatial, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    const bool box = (flags & ChangeFlag::WorldBoxMask) != 0;
    const bool consolidation = (flags & ChangeFlag::ConsolidationMask) != 0;
    if (box)
    {
        Invalidate();
        Changed();
    }
    if (IsNoCulling(node))
    {
        if (mNoCullingChange)
            return;
        // NodeAboutToChange took the node out of the main scene only for a
        // change of its box: whatever else changed, a node that is never
        // culled leaves the main scene (and its merged buffers) now.
        if (!box)
            RemoveFromMainScene(node);
        if (!box && !consolidation)
            RemoveFromConsolidationScene(node);
        AddNode(node, false);
        return;
    }
    if (mNoCullingChange)
    {
        const int index = mNoCulling.IndexOf(node);
        if (index >= 0)
        {
            mNoCulling.SoftRemove(index);
            --mNoCullingCount;
        }
        AddNode(node, true);
        return;
    }
    if (!box && !consolidation)
        return;
    AddNode(node, box);
}

void ConsolidatedWorld::Clear()
{
    ApplyDeferredEdits();
    Changed();
    if (Count() < 1)
        return;
    RemoveConsolidation(mMainCell);
    mBuckets.Clear();
    mLodBuckets.Clear();
    mNoCulling.Clear();
    mNoCullingCount = 0;
    InitializeInternalScenes();
}
} // namespace Graphics
} // namespace Vyx
