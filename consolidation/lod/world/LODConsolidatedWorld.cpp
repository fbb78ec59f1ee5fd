/*
 * Sorts nodes into a flat dynamic list or a static cell tree, and sends static nodes through an
 * occurrence pipeline that fills a second tree of consolidation cells. Edits first wait for the
 * background merges and mark the scenes as changed; the next GetIterator settles them before it
 * hands out an iterator. A change to a node arrives as NodeAboutToChange followed by NodeChanged,
 * which share mWasDynamic and mHeldForChange. The last part appends geometry to merged index and
 * vertex buffers and takes back what it appended when a piece is refused.
 */
#include "consolidation/lod/world/LODConsolidatedWorld.h"

#include "consolidation/agents/OccurrenceAgent.h"
#include "consolidation/agents/OccurrenceCreationFilterAgent.h"
#include "consolidation/agents/OccurrenceRemovalAgent.h"
#include "consolidation/bins/LODConsolidationOption.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/ConsolidationTask.h"
#include "consolidation/lod/world/LODConsolidatedWorldIterator.h"
#include "consolidation/mapping/ConsolidationGroupNotifier.h"
#include "consolidation/mapping/ConsolidationNotifier.h"
#include "consolidation/members/OccurrenceNode.h"
#include "consolidation/occurrences/OccurrenceWorldSupport.h"
#include "consolidation/occurrences/SingleNodeRun.h"
#include "consolidation/world/ConsolidatedWorld.h"
#include "core/ExactClass.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/drawing/TransformHelper.h"
#include "platform/devices/effects/lines/ALineEffectInstance.h"
#include "platform/devices/effects/lines/PatternedLineSegmentEffectInstance.h"
#include "platform/devices/effects/lines/PatternedPolylineEffectInstance.h"
#include "platform/devices/effects/lines/SolidLineSegmentEffectInstance.h"
#include "platform/devices/effects/lines/SolidPolylineEffectInstance.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ObjModel.h"

#include <cmath>
#include <new>
#include <vector>

namespace Vyx
{
namespace Graphics
{
namespace
{
// CompleteSubtree tests these flags before it walks a node's children; the node's own notifiers
// are completed either way.
constexpr unsigned int kNotWalked = ItemFlag::NeverCulled | ItemFlag::AlreadyConsolidated; // 0xC308

ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}

// This flag alone decides which view a node belongs to, and it is read afresh at each call. A node
// whose flag changes has to pass through NodeAboutToChange and NodeChanged, or a later removal
// searches the wrong view.
bool IsDynamic(ARenderNode* node)
{
    return node->Test(ItemFlag::NeverCulled);
}
} // namespace

LODConsolidatedWorld::LODConsolidatedWorld()
{
    Initialize();
}

// The world takes over the key, and the destructor deletes it. A null key is replaced by a plain
// BaseBucketKey in Initialize.
LODConsolidatedWorld::LODConsolidatedWorld(BaseBucketKey* key) : mKey(key)
{
    Initialize();
}

// Builds the pipeline that files occurrences and the one that withdraws them, then the scenes. The
// first holds filter, box and occurrence agent in that order, which FilesPlainNodesDirectly later
// checks by position. An allocation that fails leaves its part out and the rest goes on.
void LODConsolidatedWorld::Initialize()
{
    if (auto* agents = new (std::nothrow) ListOfAgents())
    {
        AAgent* agent = nullptr;
        agents->AddAgent(Objects::Intern(u"LODConsolidation.OccurrenceCreationFilterAgent"));
        if (agents->AddAgent(RealizeBoxAgent::InterfaceID(), &agent) && agent)
            if (auto* box =
                    static_cast<RealizeBoxAgent*>(agent->GetInterface(RealizeBoxAgent::InterfaceID())))
                box->ContinueUnbounded(true);
        agent = nullptr;
        if (agents->AddAgent(OccurrenceAgent::InterfaceID(), &agent) && agent)
            if (auto* occurrence =
                    static_cast<OccurrenceAgent*>(agent->GetInterface(OccurrenceAgent::InterfaceID())))
                occurrence->World(this);
        mOccurrencePipeline.Agents(agents);
    }
    if (auto* agents = new (std::nothrow) ListOfAgents())
    {
        if (auto* removal = new (std::nothrow) OccurrenceRemovalAgent())
        {
            removal->World(this);
            // An agent the list refuses has no other owner, so it is deleted here.
            if (!agents->Add(removal))
                removal->Delete();
        }
        mRemovalPipeline.Agents(agents);
    }
    Occurrences::OccurrenceWorldSupport::AddRealizeAgents(mRealizeAgents);
    mDrawContext = Occurrences::OccurrenceWorldSupport::NewIdentityDrawContext();
    mSingleNodeWorld = new (std::nothrow) SingleNodeWorld();
    if (!mKey)
        mKey = new (std::nothrow) BaseBucketKey();
    mCellMemberCount.store(0);
    SupportsNotification(true);
    mConsolidateTransparentObjects = false;
    mHandleImpostorsSpecially = false;
    InitializeInternalScenes();
}

// Makes both trees, each a root cell under a FilterNode. It runs at construction and again from
// Clear, after the old scenes were let go.
void LODConsolidatedWorld::InitializeInternalScenes()
{
    mStaticCell = new (std::nothrow) BSPCell(nullptr, 0, 0, 3);
    mStaticScene = mStaticCell ? new (std::nothrow) FilterNode(mStaticCell) : nullptr;
    // Without a filter node nothing else holds the cell, so it is deleted and the pointer cleared;
    // other methods test that pointer before they use the tree. With a filter node the cell lives
    // and goes with it, which is why the destructor only nulls the raw pointer.
    if (!mStaticScene.Get())
    {
        delete mStaticCell;
        mStaticCell = nullptr;
    }
    else
        mStaticScene->SetFlags(ItemFlag::NoCulling | ItemFlag::DrawnByMergedBuffer, true);
    mStaticCount = 0;
    mRootCell = new (std::nothrow) LODConsolidationCell(this, 0, 0);
    mConsolidatedScene = mRootCell ? new (std::nothrow) FilterNode(mRootCell) : nullptr;
    if (!mConsolidatedScene.Get())
    {
        delete mRootCell;
        mRootCell = nullptr;
    }
    else
        mConsolidatedScene->SetFlags(ItemFlag::NoCulling | ItemFlag::Generated, true);
    Invalidate();
}

LODConsolidatedWorld::~LODConsolidatedWorld() noexcept
{
    // Merges still running may use the cells, so they have to end before anything is taken down.
    WaitForBackgroundTasks();
    // Finds the notifiers by walking the static tree and the dynamic lists, so it must run while
    // those still hold their nodes.
    ClearNotifiers();
    for (int i = 0; i < mRealizeAgents.Count(); ++i)
        if (AAgent* agent = mRealizeAgents.GetAt(i))
            agent->Delete();
    mRealizeAgents.Clear();
    mOccurrencePipeline.Agents(nullptr);
    mRemovalPipeline.Agents(nullptr);
    // The cells tell the world of the members they let go, so they go
    // while the world is whole.
    mConsolidatedScene = nullptr;
    mRootCell = nullptr;
    mStaticScene = nullptr;
    mStaticCell = nullptr;
    mDynamicScene.Clear();
    mDynamicOccurrenceScene.Clear();
    mSingleNodeWorld = nullptr;
    mDrawContext = nullptr;
    if (mKey)
        mKey->Delete();
    // A task counts itself out before the scheduler lets go of it: the group
    // is waited for itself before it goes with the world.
    if (mBackgroundArena.is_active())
        mBackgroundArena.execute([this] { mBackgroundTasks.wait(); });
}

Objects::UString* LODConsolidatedWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"LODConsolidatedWorld");
    return id;
}

void* LODConsolidatedWorld::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AOccurrenceWorld::GetInterface(id);
}

Objects::UString* LODConsolidatedWorld::ClassName()
{
    return InterfaceID();
}

// Comes first in the methods that add, remove or change nodes. The wait keeps an edit from
// touching cells that a merge is working on, and the mark makes the next GetIterator settle the
// scenes again.
void LODConsolidatedWorld::BeginEdit()
{
    WaitForBackgroundTasks();
    mSettling.Changed();
}

void LODConsolidatedWorld::SettleScenes()
{
    // Edits waited for the merges; none has started since, as no pass has.
    WaitForBackgroundTasks();
    // Removal from the dynamic list only marks a slot, so the list is closed up here before an
    // iterator walks it.
    mDynamicScene.Compress();
    mDynamicOccurrenceScene.Compress();
    if (mStaticCell)
        mStaticCell->SplitPendingCells();
    if (mRootCell)
        mRootCell->SettleSubtree();
}

// If the last merge ends between the load and the wait, the wait finds nothing left to do and
// returns.
void LODConsolidatedWorld::WaitForBackgroundTasks()
{
    // A count of zero means every merge has written all it writes; the
    // waiting thread joins the arena and helps with the merges left.
    if (mRunningTasks.load(std::memory_order_acquire) > 0)
        mBackgroundArena.execute([this] { mBackgroundTasks.wait(); });
}

// Takes over the task: it is executed once and then deleted, in the background or on the calling
// thread.
void LODConsolidatedWorld::Spawn(ConsolidationTask* task)
{
    // Counted before it is enqueued. Otherwise a thread in WaitForBackgroundTasks could read zero
    // while the merge is already queued, and go on to edit the cells under it.
    TaskStarted();
    try
    {
        // An enqueued task is given a thread of its own even where the pass
        // runs in an arena of one thread or the process is held to one; a
        // task spawned into the pass's arena would wait for a thread that
        // has left it.
        mBackgroundArena.enqueue(mBackgroundTasks.defer(
            [this, task]
            {
                // The count goes down last, after the task has been deleted. A waiting thread that
                // reads zero goes on at once, so nothing of the task may be left to do by then.
                task->execute();
                delete task;
                TaskEnded();
            }));
    }
    catch (const std::bad_alloc&)
    {
        // Without memory for the task the merge runs here.
        TaskEnded();
        // The count was given back just above because nothing runs in the background now; the
        // caller stays here until the merge is done.
        task->execute();
        delete task;
    }
}

// Three live dynamic nodes and ten static members give 13. Occurrences are not counted, and slots
// that were only soft-removed drop out through LiveCount.
int LODConsolidatedWorld::Count()
{
    return mDynamicScene.LiveCount() + mStaticCount;
}

AAgent* LODConsolidatedWorld::AcquireOccurrenceCreationAgent()
{
    return Occurrences::OccurrenceWorldSupport::AcquireRegisteredAgent<OccurrenceAgent>(this);
}

AAgent* LODConsolidatedWorld::AcquireOccurrenceRemovalAgent()
{
    return Occurrences::OccurrenceWorldSupport::NewAgent<OccurrenceRemovalAgent>(this);
}

// Takes nodes that answer to OccurrenceNode; other kinds, a null node and a world without a root
// cell are passed over without a message.
void LODConsolidatedWorld::AddOccurrenceNode(Occurrences::AOccurrenceNode* node)
{
    auto* occurrence =
        node ? static_cast<OccurrenceNode*>(node->GetInterface(OccurrenceNode::InterfaceID())) : nullptr;
    if (occurrence && mRootCell)
        mRootCell->AddMember(occurrence);
}

void LODConsolidatedWorld::AddToConsolidation(ARenderNode* node)
{
    if (node && mRootCell)
        mRootCell->AddMember(node);
}

ListOfAgents& LODConsolidatedWorld::Agents()
{
    if (!mOccurrencePipeline.Agents())
        mOccurrencePipeline.Agents(new (std::nothrow) ListOfAgents());
    // An empty list to refer to when the allocation above failed, since the method has to return a
    // reference.
    static ListOfAgents none;
    return mOccurrencePipeline.Agents() ? *mOccurrencePipeline.Agents() : none;
}

// Replaces the pipeline's agents by those of the given list and leaves that list empty.
// RealizeAgents differs: it clones, and the caller's list stays as it was.
void LODConsolidatedWorld::Agents(ListOfAgents& list)
{
    ListOfAgents& own = Agents();
    // With the world's own list as argument, the loop below would delete the agents it is about to
    // take over.
    if (&own == &list)
        return;
    for (int i = 0; i < own.Count(); ++i)
        if (AAgent* agent = own.GetAt(i))
            agent->Delete();
    own.Clear();
    for (int i = 0; i < list.Count(); ++i)
    {
        AAgent* agent = list.GetAt(i);
        if (!agent || !own.Add(agent))
            continue;
        // An agent may come from another world. Pointed here, it files its occurrences in this
        // one, and FilesPlainNodesDirectly can accept it.
        if (auto* occurrence =
                static_cast<OccurrenceAgent*>(agent->GetInterface(OccurrenceAgent::InterfaceID())))
            occurrence->World(this);
    }
    // The agents belong to this world now.
    list.Clear();
}

void LODConsolidatedWorld::RealizeAgents(ListOfAgents& list)
{
    // The world's own list would be emptied before it could be cloned.
    if (&list == &mRealizeAgents)
        return;
    for (int i = 0; i < mRealizeAgents.Count(); ++i)
        if (AAgent* agent = mRealizeAgents.GetAt(i))
            agent->Delete();
    mRealizeAgents.Clear();
    // The world keeps clones: the caller's agents stay the caller's.
    for (int i = 0; i < list.Count(); ++i)
        if (AAgent* agent = list.GetAt(i))
            if (auto* clone = static_cast<AAgent*>(agent->Clone()))
                if (!mRealizeAgents.Add(clone))
                    clone->Delete();
}

void LODConsolidatedWorld::ConsolidateTransparentObjects(bool on)
{
    // The setting can change only while the world is empty, so all its nodes are filed under one
    // value. With nodes present the call is ignored without a message; HandleImpostorsSpecially
    // follows the same rule.
    if (Count() == 0)
        mConsolidateTransparentObjects = on;
}

void LODConsolidatedWorld::HandleImpostorsSpecially(bool on)
{
    if (Count() == 0)
        mHandleImpostorsSpecially = on;
}

uint64_t LODConsolidatedWorld::SizeofConsolidatedItems(Devices::EMemoryScope scope)
{
    return mRootCell ? mRootCell->SizeofConsolidatedItems(scope) : 0;
}

void LODConsolidatedWorld::RunPipeline(APipeline& pipeline, ARenderNode* node)
{
    Occurrences::SingleNodeRun::Run(pipeline, mDrawContext.Get(), mSingleNodeWorld.Get(), node);
}

namespace
{
// A node the default occurrence pipeline files by itself, as a top-level
// leaf: a geometry node of that very class (no hooks of its own, no
// children), original, in transition, whose box the box agent makes in line.
bool IsPlainNode(ARenderNode* node)
{
    // Either of the two flags in the mask is enough to send the node through the full pipeline, as
    // is a class derived from GeometryNode.
    return IsExactly<GeometryNode>(*node) && node->IsOriginal() && node->Test(ItemFlag::InTransition) &&
           !(node->ItemFlags() & (ItemFlag::Billboard | ItemFlag::HasStyle));
}
} // namespace

// Tells whether filing a plain node directly gives the same result as the pipeline. That holds
// while the pipeline has the three agents Initialize gave it, of exactly those classes and in that
// order. Agents(list) may have replaced them, so the question is asked anew for each node or
// batch.
bool LODConsolidatedWorld::FilesPlainNodesDirectly()
{
    ListOfAgents* agents = mOccurrencePipeline.Agents();
    if (!agents || agents->Count() != 3 || !mDrawContext.Get())
        return false;
    AAgent* filter = agents->GetAt(0);
    AAgent* box = agents->GetAt(1);
    AAgent* occurrence = agents->GetAt(2);
    if (!filter || !box || !occurrence || !IsExactly<OccurrenceCreationFilterAgent>(*filter) ||
        !IsExactly<RealizeBoxAgent>(*box) || !IsExactly<OccurrenceAgent>(*occurrence))
        return false;
    // The two callbacks can be set to other functions. Those would have to see the node, and the
    // direct way calls neither, so it is open only while both are the defaults.
    return static_cast<RealizeBoxAgent*>(box)->ContinueUnbounded() &&
           static_cast<OccurrenceAgent*>(occurrence)->World() == this &&
           ARenderNode::RealizeAttributesMethodCB() == &ARenderNode::RealizeAttributesImp &&
           ARenderNode::RealizeBoxMethodCB() == &ARenderNode::RealizeWorldBoxImp;
}

// Files a batch in the order given. Entries must not be null, as IsPlainNode reads them without a
// check.
void LODConsolidatedWorld::FileOccurrences(ARenderNode* const* nodes, int count)
{
    if (!FilesPlainNodesDirectly())
    {
        Occurrences::SingleNodeRun::RunBatch(mOccurrencePipeline, mDrawContext.Get(), nodes, count);
        return;
    }
    // The pass's agents would each look at a plain node and let it through,
    // and the last would file it as a top-level leaf; the others keep their
    // place in the order through passes over the runs between.
    int from = 0;
    // The value of from marks the first node not yet filed. With five nodes of which 1 and 4 are
    // plain, node 0 runs as a batch, 1 is filed directly, 2 and 3 run as a batch and 4 is filed
    // directly; from is then 5 and no batch is left for the end.
    for (int i = 0; i < count; ++i)
    {
        if (!IsPlainNode(nodes[i]))
            continue;
        if (i > from)
            Occurrences::SingleNodeRun::RunBatch(mOccurrencePipeline, mDrawContext.Get(), nodes + from, i - from);
        OccurrenceAgent::FileTopLevelLeaf(*this, nodes[i]);
        from = i + 1;
    }
    if (count > from)
        Occurrences::SingleNodeRun::RunBatch(mOccurrencePipeline, mDrawContext.Get(), nodes + from, count - from);
}

// The two switches let NodeChanged put a static node back into just the views it has left. A
// dynamic node ignores both and gets the answer of the list; a static one gets true even when both
// are off.
bool LODConsolidatedWorld::AddNode(ARenderNode* node, bool toCell, bool runOccurrences)
{
    if (!node)
        return false;
    BeginEdit();
    if (IsDynamic(node))
        return mDynamicScene.Add(node);
    // The count rises only together with the tree, as RemoveNode lowers it only when the tree
    // really gave the node up.
    if (toCell && mStaticCell)
    {
        mStaticCell->AddMember(node);
        ++mStaticCount;
    }
    if (runOccurrences)
    {
        // The flags of the node are tested first, so the check of the whole pipeline is spared for
        // nodes that could not take the direct way anyway.
        if (IsPlainNode(node) && FilesPlainNodesDirectly())
            OccurrenceAgent::FileTopLevelLeaf(*this, node);
        else
            RunPipeline(mOccurrencePipeline, node);
    }
    return true;
}

// Puts all nodes into their views first and files the occurrences of the static ones afterwards in
// one batch. The nodes must not be null, and added needs room for count entries.
void LODConsolidatedWorld::AddNodes(ARenderNode* const* nodes, int count, bool* added)
{
    BeginEdit();
    std::vector<ARenderNode*> run;
    try
    {
        // Room for all nodes is taken before the first one is added. The push_back calls below
        // then cannot run out of memory halfway, with nodes in the tree but their occurrences not
        // filed.
        run.reserve(static_cast<size_t>(count));
    }
    catch (const std::bad_alloc&)
    {
        // No room for the batch: the nodes go one by one.
        AWorld::AddNodes(nodes, count, added);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        ARenderNode* node = nodes[i];
        if (IsDynamic(node))
        {
            added[i] = mDynamicScene.Add(node);
            continue;
        }
        if (mStaticCell)
        {
            mStaticCell->AddMember(node);
            ++mStaticCount;
        }
        added[i] = true;
        run.push_back(node);
    }
    FileOccurrences(run.data(), static_cast<int>(run.size()));
}

// Runs just the removal pipeline: the node stays in the static tree or the dynamic list.
void LODConsolidatedWorld::FlushCaches(ARenderNode* node)
{
    if (!node)
        return;
    BeginEdit();
    RunPipeline(mRemovalPipeline, node);
}

bool LODConsolidatedWorld::RemoveFromDynamicScene(ARenderNode* node)
{
    const int i = mDynamicScene.IndexOf(node);
    if (i < 0)
        return false;
    // The slot stays until Compress runs, in SettleScenes or ClearNotifiers, so indices do not
    // shift while nodes are being removed.
    mDynamicScene.SoftRemove(i);
    return true;
}

// Takes the node out of the tree or the dynamic list and leaves its occurrences alone; those go
// through its notifiers, FlushCaches or WithdrawOccurrences.
bool LODConsolidatedWorld::RemoveNode(ARenderNode* node)
{
    if (!node)
        return false;
    BeginEdit();
    if (!IsDynamic(node))
    {
        const bool removed = mStaticCell && mStaticCell->RemoveFromTree(node);
        if (removed)
            --mStaticCount;
        // A static node that is not in the tree yields false without the warning that a dynamic
        // one gets below.
        return removed;
    }
    if (RemoveFromDynamicScene(node))
        return true;
    Devices::Sys::Warning(u"Attempting to remove a node that does not exist in this world.");
    return false;
}

// First half of a change. It keeps what it learns in members of the world, so NodeChanged for the
// same node has to follow before another node's change begins.
void LODConsolidatedWorld::NodeAboutToChange(Objects::ISpatialNode* spatial, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(spatial);
    mHeldForChange = false;
    if (!node)
        return;
    BeginEdit();
    if (IsDynamic(node))
    {
        // The change itself may flip the flag, so NodeChanged could no longer tell which view the
        // node came from.
        mWasDynamic = true;
        return;
    }
    mWasDynamic = false;
    if (flags & ChangeFlag::WorldBoxMask)
    {
        // The tree may hold the last reference, and NodeChanged still needs the node after it has
        // left the tree. That call gives the reference back.
        node->AddRef();
        mHeldForChange = true;
        // Done before the change, while the node still has the box it was filed under.
        RemoveNode(node);
    }
}

// Second half of a change: compares the view the node came from with the one it belongs to now. A
// node that was dynamic and stays so needs no move, since the list does not depend on its box.
void LODConsolidatedWorld::NodeChanged(Objects::ISpatialNode* spatial, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    BeginEdit();
    const unsigned int boxChange = flags & ChangeFlag::WorldBoxMask;
    if (boxChange)
        Invalidate();
    const bool consolidation = (flags & ChangeFlag::ConsolidationMask) != 0;
    if (!IsDynamic(node))
    {
        // Only a box change made NodeAboutToChange take the node out of the tree. For any other
        // change it is still there, and adding it again would file and count it twice.
        bool toCell = boxChange != 0;
        bool runOccurrences = consolidation;
        if (mWasDynamic)
        {
            // A node that turns static enters both views.
            RemoveFromDynamicScene(node);
            // The node was in no static view before, so it enters both whatever the change flags
            // say.
            toCell = true;
            runOccurrences = true;
        }
        // With both switches off this changes no view, which is right for a static node whose box
        // and consolidation stayed as they were.
        AddNode(node, toCell, runOccurrences);
    }
    else if (!mWasDynamic)
    {
        // A node that turns dynamic leaves the static views it was in: the
        // static cell (unless the box change took it out already) and the
        // consolidated cells (its notifiers take its occurrences out when
        // the change affects consolidation; otherwise they go here).
        if (!boxChange && mStaticCell && mStaticCell->RemoveFromTree(node))
            --mStaticCount;
        if (!consolidation)
            WithdrawOccurrences(node);
        // Guards against a second entry for a node the list already holds.
        if (!mDynamicScene.Contains(node))
            mDynamicScene.Add(node);
    }
    // Given back at the very end, because the reference may be the last one and the node is used
    // up to here.
    if (mHeldForChange)
    {
        mHeldForChange = false;
        node->ReleaseRef();
    }
}

// Removes the node from the consolidation of this world through the notifiers attached to it. A
// missing list means there is nothing to withdraw.
void LODConsolidatedWorld::WithdrawOccurrences(ARenderNode* node)
{
    NotifierList* list = NotifierList::GetFromNode(node, false);
    NotifierList::Iterator* it = list ? list->GetIterator() : nullptr;
    if (!it)
        return;
    while (it->MoveNext())
    {
        DependencyNotifier* notifier = it->Current();
        if (!notifier || notifier->NotificationComplete())
            continue;
        auto* leaf =
            static_cast<ConsolidationNotifier*>(notifier->GetInterface(ConsolidationNotifier::InterfaceID()));
        auto* group = leaf ? nullptr
                           : static_cast<ConsolidationGroupNotifier*>(
                                 notifier->GetInterface(ConsolidationGroupNotifier::InterfaceID()));
        // A node may also carry notifiers of other worlds, which must keep their occurrences. Both
        // kinds of notifier name their world, so both are compared with this one.
        if ((leaf && leaf->ConsolidatedWorld() == this) || (group && group->ConsolidatedWorld() == this))
            notifier->RemoveNode(node);
    }
    it->Delete();
}

void LODConsolidatedWorld::Clear()
{
    if (Count() < 1)
        return;
    BeginEdit();
    // Has to come before the lists are emptied, as it reaches the notifiers through the nodes in
    // them.
    ClearNotifiers();
    mDynamicScene.Clear();
    mDynamicOccurrenceScene.Clear();
    // Letting the two scenes go leaves the raw cell pointers stale until InitializeInternalScenes,
    // a few lines on, sets them again; nothing in between may use them.
    mConsolidatedScene = nullptr;
    mStaticScene = nullptr;
    // Reset after the scenes are gone, since the cells report the members they let go while they
    // are taken down.
    mCellMemberCount.store(0);
    InitializeInternalScenes();
}

namespace
{
// Marks the notifiers owned by the given world as complete and leaves those of other owners as
// they are. Nodes that are not original are skipped.
void CompleteNotifiers(ARenderNode* node, Objects::ARefCounted* world)
{
    if (!node || !node->IsOriginal())
        return;
    NotifierList* list = NotifierList::GetFromNode(node, false);
    for (int i = 0; list && i < list->Count(); ++i)
        if (DependencyNotifier* notifier = list->At(i))
            if (notifier->IsOwner(world))
                notifier->SetNotificationComplete();
    // The end of a walk lets the completed notifiers go, so that none is
    // left pointing at this world.
    if (list)
        NotifierList::Iterator sweep(list);
}

void CompleteSubtree(ARenderNode* node, Objects::ARefCounted* world);

void CompleteCell(ISpatialCell* cell, Objects::ARefCounted* world)
{
    if (!cell)
        return;
    // Members are visited at inner cells as well as at leaves, before the walk goes down to the
    // children.
    for (int i = 0; i < cell->MemberCount(); ++i)
        CompleteSubtree(cell->Member(i), world);
    if (!cell->IsLeaf())
        for (int c = 0; c < cell->ChildCount(); ++c)
            CompleteCell(cell->Child(c), world);
}

// Completes the node and then, through its original children, everything below it. CompleteCell
// and this function call each other, once for cells and once for nodes.
void CompleteSubtree(ARenderNode* node, Objects::ARefCounted* world)
{
    if (!node)
        return;
    CompleteNotifiers(node, world);
    if (!node->HasChildren() || node->Test(kNotWalked))
        return;
    if (Objects::IWorldIterator* it = node->GetIterator(Objects::eSceneFilterOriginal))
    {
        it->MoveFirst(vec3<float>{0.0f, 0.0f, 0.0f});
        while (Objects::ISpatialNode* child = it->MoveNext())
            CompleteSubtree(AsRenderNode(child), world);
        it->Delete();
    }
}
} // namespace

void LODConsolidatedWorld::ClearNotifiers()
{
    auto* self = static_cast<Objects::ARefCounted*>(this);
    CompleteCell(mStaticCell, self);
    mDynamicScene.Compress();
    for (int i = 0; i < mDynamicScene.Count(); ++i)
        CompleteSubtree(mDynamicScene[i], self);
    // The loop calls into each slot without a null check, so the list has to be closed up first.
    // The notifiers sit on the render node behind an occurrence, not on the occurrence itself.
    mDynamicOccurrenceScene.Compress();
    for (int i = 0; i < mDynamicOccurrenceScene.Count(); ++i)
        if (auto* occurrence = static_cast<Occurrences::AOccurrenceNode*>(
                mDynamicOccurrenceScene[i]->GetInterface(Occurrences::AOccurrenceNode::InterfaceID())))
            CompleteNotifiers(occurrence->RenderNode(), self);
}

Objects::IWorldIterator* LODConsolidatedWorld::GetIterator(Objects::ESceneFilter filter)
{
    // Pending edits are worked in before the iterator exists, so it walks compressed lists and
    // cells that have been split.
    mSettling.Settle([this] { SettleScenes(); });
    bool staticScene = false, consolidated = false, occurrences = false;
    // Filter 0 shows the static scene, 1 and 2 the consolidated scene with the occurrences, and 3
    // all of them. Another value reports an error and still yields an iterator, with all three
    // switched off.
    switch (int(filter))
    {
    case 0:
        staticScene = true;
        break;
    case 1:
    case 2:
        consolidated = occurrences = true;
        break;
    case 3:
        staticScene = consolidated = occurrences = true;
        break;
    default:
        Objects::ObjModel::Error(u"Invalid scene filter.");
        break;
    }
    return new (std::nothrow) LODConsolidatedWorldIterator(this, staticScene, consolidated, occurrences);
}

void LODConsolidatedWorld::ConstructIndexBuffer(Devices::IndexBufferBuilder& ib, int baseVertex,
                                                int primitiveCount, Objects::EPrimitiveType type)
{
    ConsolidatedWorld::ConstructIndexBuffer(ib, baseVertex, primitiveCount, type);
}

void LODConsolidatedWorld::PageToDisk(Devices::IRenderGeom* geometry)
{
    ConsolidatedWorld::PageToDisk(geometry);
}

namespace
{
// The line effects whose vertices carry several points, and the layout of
// their vertices as the transform routine reads it.
enum class ELineEffect
{
    eNone,
    eSegment,
    eSolidPolyline,
    ePatternedPolyline,
};

ELineEffect LineEffectOf(TraversalState* state)
{
    // The first render item alone decides; a state without items counts as having no line effect.
    Devices::IRenderItem* item = state && state->RenderItems().Count() > 0 ? state->RenderItems()[0] : nullptr;
    Devices::EffectInstance* effect = item ? item->EffectInst() : nullptr;
    // The four line effects are line effect instances: one question tells
    // every other effect apart.
    if (!effect || !effect->GetInterface(Devices::ALineEffectInstance::InterfaceID()))
        return ELineEffect::eNone;
    if (effect->GetInterface(Devices::SolidLineSegmentEffectInstance::InterfaceID()) ||
        effect->GetInterface(Devices::PatternedLineSegmentEffectInstance::InterfaceID()))
        return ELineEffect::eSegment;
    if (effect->GetInterface(Devices::SolidPolylineEffectInstance::InterfaceID()))
        return ELineEffect::eSolidPolyline;
    if (effect->GetInterface(Devices::PatternedPolylineEffectInstance::InterfaceID()))
        return ELineEffect::ePatternedPolyline;
    return ELineEffect::eNone;
}

void LineDescriptor(ELineEffect kind, Devices::AVertexFormat& descriptor)
{
    using Devices::VertexField;
    using Devices::eFieldFloat1;
    using Devices::eFieldFloat2;
    using Devices::eFieldFloat3;
    constexpr int kLineCorner = 258;
    // Two points at floats 0 and 3 and a single float at 6 make a vertex of seven floats.
    if (kind == ELineEffect::eSegment)
    {
        descriptor.AddField(VertexField(eFieldFloat3, Devices::eUsagePosition, 0, 0));
        descriptor.AddField(VertexField(eFieldFloat3, Devices::eUsagePosition, 3, 1));
        descriptor.AddField(VertexField(eFieldFloat1, kLineCorner, 6, 1));
        return;
    }
    // Four points at floats 0, 3, 6 and 9 fill the first twelve. The solid polyline adds one float
    // for 13 in all; the patterned one adds a pair at 12 and a single float at 14 for 15. The
    // caller compares this total with the stride of the builder.
    for (int i = 0; i < 4; ++i)
        descriptor.AddField(VertexField(eFieldFloat3, Devices::eUsagePosition, 3 * i, i));
    if (kind == ELineEffect::eSolidPolyline)
        descriptor.AddField(VertexField(eFieldFloat1, kLineCorner, 12, 0));
    else
    {
        descriptor.AddField(VertexField(eFieldFloat2, Devices::eUsageTexCoord, 12, 0));
        descriptor.AddField(VertexField(eFieldFloat1, kLineCorner, 14, 1));
    }
}

// The distance along the polyline at each segment's start and end, from
// the first appended segment on, in the transformed points (floats 3 to 5
// and 6 to 8 of a segment's first vertex); a trailing group of fewer than
// four vertices is left as it is.
void WritePatternDistances(float* data, const Devices::AVertexFormat& descriptor, int first, int count)
{
    const int stride = descriptor.Stride(0);
    const int at = descriptor.OffsetOfSemantic(Devices::eUsageTexCoord);
    // The pair written below needs two floats from at on, so a layout where it would run into the
    // next vertex is left alone.
    if (!data || stride <= 0 || at < 0 || at + 2 > stride)
        return;
    float distance = 0.0f;
    // With first 8 and count 10 the groups start at 8 and 12; one at 16 would end at 20, past 18,
    // so vertices 16 and 17 keep their values.
    for (int v = first; v + 4 <= first + count; v += 4)
    {
        const float* p = data + static_cast<size_t>(v) * static_cast<size_t>(stride);
        const float dx = p[6] - p[3], dy = p[7] - p[4], dz = p[8] - p[5];
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // All four vertices of a segment get the same pair. Segments of length 2 and 3 get 0 and
        // 2, then 2 and 5, so the pattern runs on from one to the next; each appended piece starts
        // again at zero.
        for (int k = 0; k < 4; ++k)
        {
            float* q = data + static_cast<size_t>(v + k) * static_cast<size_t>(stride) + at;
            q[0] = distance;
            q[1] = distance + length;
        }
        distance += length;
    }
}
} // namespace

// Appends one geometry to the merged buffers, or returns false with both builders holding what
// they held before. A null matrix means the vertices go in as they are.
bool LODConsolidatedWorld::AddToConsolidationMesh(Devices::IConsolidateableGeom* geometry, TraversalState* state,
                                                  Objects::ADevMatrix* matrix,
                                                  Devices::IndexBufferBuilder& ib,
                                                  Devices::VertexBufferBuilder& vb, bool page)
{
    // The consolidation interface is a side of a render geometry: mostly
    // the geometry of the state's item, which answers it without a cast.
    Devices::IRenderGeom* render = nullptr;
    if (Devices::IRenderItem* item =
            state && state->RenderItems().Count() > 0 ? state->RenderItems()[0] : nullptr)
        if (Devices::IRenderGeom* own = item->RenderGeometry())
            if (own->GetInterface(Devices::IConsolidateableGeom::InterfaceID()) == geometry)
                render = own;
    // Needed when there is no state, or when the item's geometry is not the one passed in.
    if (!render)
        render = dynamic_cast<Devices::IRenderGeom*>(geometry);
    if (!render)
        return false;
    // Everything that may refuse the vertices is checked before any index
    // goes in, so that indices never point past the merged vertices.
    Devices::AVertexBuffer* vertices = geometry->SafeVertexBuffer();
    // Mostly the very format of the builder (formats are shared), which
    // needs no comparison of fields.
    if (!vertices || !vertices->VertexFormat() || !vb.VertexFormat() ||
        (vertices->VertexFormat() != vb.VertexFormat() &&
         !vertices->VertexFormat()->ValueEquals(*vb.VertexFormat())))
        return false;
    // Both counts serve as marks to go back to when the piece is refused later. The base also
    // shifts the numbering: with 100 vertices in the builder, the first vertex of this piece is
    // number 100.
    const int base = vb.VertexCount();
    const int indicesBefore = ib.Count();
    if (Devices::AIndexBuffer* indices = geometry->SafeIndexBuffer())
        ConsolidatedWorld::AddIndices(ib, indices, base, render->PrimitiveType());
    else
        ConstructIndexBuffer(ib, base, render->PrimitiveCount(), render->PrimitiveType());
    // The vertices of line effects hold several points each (a segment's
    // ends, a polyline's neighbours), which all move with the matrix.
    const ELineEffect line = matrix ? LineEffectOf(state) : ELineEffect::eNone;
    // For line effects the matrix is held back here and applied below with a layout that names all
    // the points of a vertex. A negative result means nothing was appended, so the indices added
    // above are taken out again.
    if (vb.AppendVertexBuffer(vertices, line == ELineEffect::eNone ? matrix : nullptr) < 0)
    {
        ib.SetCount(indicesBefore);
        return false;
    }
    if (line != ELineEffect::eNone)
    {
        Objects::AutoPtr<Devices::AVertexFormat> descriptor(new Devices::AVertexFormat());
        LineDescriptor(line, *descriptor);
        const int count = vb.VertexCount() - base;
        if (descriptor->Stride(0) != vb.Stride(0))
        {
            // A layout the effect does not draw: nothing of it is merged.
            ib.SetCount(indicesBefore);
            (void)vb.SetVertexCount(base);
            return false;
        }
        // Starts at base, so pieces merged earlier, which already have their own transform, are
        // not moved a second time.
        Utilities::TransformHelper::TransformBuffer(vb.Stream(0), *descriptor, base, count, *matrix);
        Devices::IRenderItem* item = state->RenderItems()[0];
        // Measured after the transform, because a matrix that scales changes the lengths: at a
        // scale of 2 a segment of length 3 has to count as 6. A state is certain here, as
        // LineEffectOf finds no line effect without one.
        if (line == ELineEffect::ePatternedPolyline && item->DrawMethodCB() == &Devices::DrawManager::StdDraw)
            WritePatternDistances(vb.Stream(0), *descriptor, base, count);
    }
    // Reached only once the piece is fully merged; a refused geometry returns earlier and is not
    // paged.
    if (page)
        PageToDisk(render);
    return true;
}

bool LODConsolidatedWorld::AddToConsolidationMesh(ConsolidationSource&,
                                                  Devices::IConsolidateableGeom* geometry,
                                                  Objects::ADevMatrix* matrix,
                                                  Devices::IndexBufferBuilder& ib,
                                                  Devices::VertexBufferBuilder& vb, bool page)
{
    // Without a state the geometry is found by the cast, and no line effect is recognised, so the
    // matrix goes straight to the vertex append.
    return AddToConsolidationMesh(geometry, nullptr, matrix, ib, vb, page);
}
} // namespace Graphics
} // namespace Vyx
