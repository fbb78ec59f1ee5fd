/*
 * Keeps source nodes in two containers, a BSP root cell for static ones and mDynamic for nodes
 * with NeverCulled, and turns them into occurrences in the fed worlds. Adding or changing a static
 * node runs it through the creation pipeline; withdrawing runs the removal pipeline and then
 * sweeps the notifiers off the node's subtree. NodeAboutToChange and NodeChanged work as a pair
 * and pass state through two member flags, so their calls must not interleave for different nodes.
 * Edits of the root cell mark mSettling, and the next pass over the sources splits pending cells
 * first.
 */
#include "consolidation/filter/OccurrenceFilterWorld.h"

#include "consolidation/filter/GroupOccurrenceAgent.h"
#include "consolidation/filter/GroupOccurrenceNotifier.h"
#include "consolidation/occurrences/SingleNodeRun.h"
#include "core/bsp/BSPCell.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/GroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/system/Sys.h"

#include <unordered_set>

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
namespace
{
// The change bits that move a static node out of the root cell for the time
// of a change: those of the world box, and a new style.
constexpr unsigned int kLeavesCellForChange = ChangeFlag::WorldBoxMask | ChangeFlag::NewStyle; // 0x7C80C803

ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}

// This flag decides which container holds a node, so a change of the flag means a move between the
// root cell and mDynamic; NodeChanged does that move.
bool IsDynamic(ARenderNode* node)
{
    return node->Test(ItemFlag::NeverCulled);
}

// Lists a cell's own members before those of its children, since an inner cell can hold members
// too. Null members are skipped.
void CollectMembers(ISpatialCell* cell, ListOfNodes& out)
{
    if (!cell)
        return;
    for (int i = 0; i < cell->MemberCount(); ++i)
        if (ARenderNode* member = cell->Member(i))
            out.Add(member);
    if (!cell->IsLeaf())
        for (int c = 0; c < cell->ChildCount(); ++c)
            CollectMembers(cell->Child(c), out);
}

// Withdraws, on every node of a source subtree (each node once), the
// notifiers that point to the filter world or to one of its fed worlds.
class NotifierSweep
{
public:
    NotifierSweep(OccurrenceFilterWorld* world, const ListOfOccurrenceWorld& fed, bool keepOwn)
        : mWorld(world), mFed(fed), mKeepOwn(keepOwn)
    {
    }

    void Subtree(ARenderNode* node)
    {
        // The insert fails for a node already reached through another parent, which also stops the
        // walk from going down its children again.
        if (!node || !node->IsOriginal() || !mSeen.insert(node).second)
            return;
        Node(node);
        if (!node->HasChildren())
            return;
        if (Objects::IWorldIterator* it = node->GetIterator(Objects::eSceneFilterOriginal))
        {
            it->MoveFirst(vec3<float>{0.0f, 0.0f, 0.0f});
            while (Objects::ISpatialNode* child = it->MoveNext())
                Subtree(AsRenderNode(child));
            // The iterator belongs to the caller and has to be deleted once the walk is done.
            it->Delete();
        }
    }

private:
    bool PointsToFed(DependencyNotifier* notifier) const
    {
        for (int i = 0; i < mFed.Count(); ++i)
            if (AOccurrenceWorld* fed = mFed[i])
                if (notifier->IsOwner(static_cast<Objects::ARefCounted*>(fed)))
                    return true;
        return false;
    }

    void Node(ARenderNode* node)
    {
        NotifierList* list = NotifierList::GetFromNode(node, false);
        if (!list)
            return;
        auto* self = static_cast<Objects::ARefCounted*>(mWorld);
        // The end of the walk deletes the notifiers marked complete.
        NotifierList::Iterator it(list);
        while (it.MoveNext())
        {
            DependencyNotifier* notifier = it.Current();
            if (!notifier || notifier->NotificationComplete())
                continue;
            // Group notifiers are marked complete without calling RemoveNode, because that would
            // start the removal pipeline again for each group; WithdrawSources has already run it
            // over the whole source. Those of another filter world stay as they are.
            if (auto* group = static_cast<GroupOccurrenceNotifier*>(
                    notifier->GetInterface(GroupOccurrenceNotifier::InterfaceID())))
            {
                if (group->FilterWorld() == mWorld)
                    group->SetNotificationComplete();
                continue;
            }
            // The notifier the world hung on the node when it was added.
            const bool own =
                notifier->ClassName() == DependencyNotifier::InterfaceID() && notifier->IsOwner(self);
            // The class name has to be the base one: a derived notifier owned by this world stands
            // for an occurrence and goes through RemoveNode below.
            if (own)
            {
                // When the nodes stay in the world, as in UpdateWorldList, this notifier must
                // survive, or the world would no longer hear of their changes.
                if (!mKeepOwn)
                    notifier->SetNotificationComplete();
            }
            else if (notifier->IsOwner(self) || PointsToFed(notifier))
                notifier->RemoveNode(node); // takes its occurrence out, then completes
        }
    }

    OccurrenceFilterWorld* mWorld;
    const ListOfOccurrenceWorld& mFed;
    bool mKeepOwn;
    std::unordered_set<ARenderNode*> mSeen;
};
} // namespace

OccurrenceFilterWorld::OccurrenceFilterWorld() = default;

OccurrenceFilterWorld::OccurrenceFilterWorld(ListOfOccurrenceWorld& worlds) : mWorlds(worlds)
{
    Initialize();
}

// Withdrawal comes first because it still needs the removal pipeline, the draw context, the
// single-node world and both node containers, which are released further down.
OccurrenceFilterWorld::~OccurrenceFilterWorld()
{
    WithdrawSources(false);
    for (int i = 0; i < mWorlds.Count(); ++i)
        if (AOccurrenceWorld* world = mWorlds[i])
        {
            world->Clear();
            // The back pointer is cleared only while it names this world, since another filter
            // world may have taken the fed world over in the meantime.
            if (world->FilterWorld() == this)
                world->FilterWorld(nullptr);
        }
    mDynamic.Clear();
    mFilterNode = nullptr;
    mRootCell = nullptr;
    mWorldView = nullptr;
    mCreationPipeline.Agents(nullptr);
    mRemovalPipeline.Agents(nullptr);
    mWorlds.Clear();
    mSingleNodeWorld = nullptr;
    mDrawContext = nullptr;
}

Objects::UString* OccurrenceFilterWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"OccurrenceFilterWorld");
    return id;
}

void* OccurrenceFilterWorld::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IWorld::GetInterface(id);
}

Objects::UString* OccurrenceFilterWorld::ClassName()
{
    return InterfaceID();
}

// Builds everything that depends on the world list: root cell, both pipelines, the drawing helpers
// and the view of the fed worlds. It runs from the constructor and again from UpdateWorldList, and
// it leaves mDynamic alone.
void OccurrenceFilterWorld::Initialize()
{
    SupportsNotification(true);
    auto* cell = new (std::nothrow) BSPCell(0);
    Objects::AutoPtr<FilterNode> filter = cell ? new (std::nothrow) FilterNode(cell) : nullptr;
    // The filter node owns the cell once it exists; if it could not be made, the cell has no owner
    // and is deleted here.
    if (cell && !filter.Get())
        delete cell;
    if (filter.Get())
        filter->SetFlags(ItemFlag::NoCulling, true);
    // The previous filter node takes the previous root cell with it.
    mFilterNode = filter.Get();
    // mRootCell is a plain pointer into what the filter node owns, so it is set only together with
    // that node and is null if either allocation failed.
    mRootCell = filter.Get() ? cell : nullptr;
    mSettling.Changed();
    Invalidate();

    // The agents are added in a fixed order: the general ones, the group agent, then one creation
    // agent per fed world in list order. An agent the list refuses has no owner and is deleted at
    // once.
    if (auto* agents = new (std::nothrow) ListOfAgents())
    {
        agents->AddAgent(Objects::Intern(u"Instancing.OccurrenceCreationFilterAgent"));
        agents->AddAgent(Objects::Intern(u"RealizeBoxAgent"));
        if (auto* group = new (std::nothrow) GroupOccurrenceAgent())
        {
            group->FilterWorld(this);
            if (!agents->Add(group))
                group->Delete();
        }
        for (int i = 0; i < mWorlds.Count(); ++i)
            if (AOccurrenceWorld* world = mWorlds[i])
                if (AAgent* agent = world->AcquireOccurrenceCreationAgent())
                    if (!agents->Add(agent))
                        agent->Delete();
        mCreationPipeline.Agents(agents);
    }
    if (auto* agents = new (std::nothrow) ListOfAgents())
    {
        for (int i = 0; i < mWorlds.Count(); ++i)
            if (AOccurrenceWorld* world = mWorlds[i])
                if (AAgent* agent = world->AcquireOccurrenceRemovalAgent())
                    if (!agents->Add(agent))
                        agent->Delete();
        mRemovalPipeline.Agents(agents);
    }

    mDrawContext = new (std::nothrow) Devices::ADrawContext(nullptr);
    if (Devices::ADrawContext* dc = mDrawContext.Get())
    {
        dc->ViewMatrix(Objects::SharedMatrix::Identity());
        dc->ProjMatrix(Objects::SharedMatrix::Identity());
    }
    mSingleNodeWorld = new (std::nothrow) SingleNodeWorld();
    mWorldView = new (std::nothrow) ARenderList(nullptr, false);

    // Each fed world learns its filter world and gets a group node in mWorldView, which is what
    // iterators for a non-zero scene filter walk over.
    for (int i = 0; i < mWorlds.Count(); ++i)
    {
        AOccurrenceWorld* world = mWorlds[i];
        if (!world)
            continue;
        world->FilterWorld(this);
        Objects::AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
        if (!group.Get())
            continue;
        group->World(world);
        if (mWorldView.Get())
            mWorldView->Add(group.Get());
    }
}

// Swaps the fed worlds under the existing source nodes. The sources are gathered first because
// Initialize replaces the root cell that holds the static ones; dynamic nodes stay in mDynamic
// throughout and need no filing again.
void OccurrenceFilterWorld::UpdateWorldList(ListOfOccurrenceWorld& worlds)
{
    // The source nodes stay in the world: their occurrences leave the worlds
    // fed so far, and the notifiers of the old runs go with them.
    ListOfNodes sources;
    SourceNodes(sources);
    WithdrawSources(true);
    // The old list is kept to find the worlds that dropped out. Going from A, B to B, C, world A
    // loses its back pointer here, B keeps it, and C receives it in Initialize.
    ListOfOccurrenceWorld previous(mWorlds);
    mWorlds = worlds;
    for (int i = 0; i < previous.Count(); ++i)
        if (AOccurrenceWorld* world = previous[i])
            if (world->FilterWorld() == this && mWorlds.IndexOf(world) < 0)
                world->FilterWorld(nullptr);
    Initialize();
    for (int i = 0; i < sources.Count(); ++i)
    {
        ARenderNode* node = sources[i];
        if (!node)
            continue;
        // Marked as entering a world, so that the creation agents file its
        // subtree as they do when it is added.
        const bool entering = node->Test(ItemFlag::InTransition);
        node->SetFlags(ItemFlag::InTransition, true);
        ConstructOccurrenceNode(node);
        // The flag goes back to its former value, so a node that really is in transition at this
        // moment stays marked.
        node->SetFlags(ItemFlag::InTransition, entering);
        if (!IsDynamic(node) && mRootCell)
        {
            mRootCell->AddMember(node);
            mSettling.Changed();
        }
    }
}

void OccurrenceFilterWorld::OccurrrenceAgents(ListOfAgents& agents)
{
    ListOfAgents* own = mCreationPipeline.Agents();
    if (!own)
    {
        own = new (std::nothrow) ListOfAgents();
        if (!own)
            return;
        mCreationPipeline.Agents(own);
    }
    // Given its own list, the method must stop here: the loop below would delete the very agents
    // it is asked to take over.
    if (own == &agents)
        return;
    for (int i = 0; i < own->Count(); ++i)
        if (AAgent* agent = own->GetAt(i))
            agent->Delete();
    own->Clear();
    for (int i = 0; i < agents.Count(); ++i)
        if (AAgent* agent = agents.GetAt(i))
            if (!own->Add(agent))
                agent->Delete();
    // The agents belong to the pipeline now, so the list is emptied without deleting them.
    agents.Clear();
}

void OccurrenceFilterWorld::RunPipeline(APipeline& pipeline, ARenderNode* node)
{
    SingleNodeRun::Run(pipeline, mDrawContext.Get(), mSingleNodeWorld.Get(), node);
}

void OccurrenceFilterWorld::ConstructOccurrenceNode(ARenderNode* node)
{
    RunPipeline(mCreationPipeline, node);
}

void OccurrenceFilterWorld::FlushCaches(ARenderNode* node)
{
    RunPipeline(mRemovalPipeline, node);
}

// Makes the node's occurrences and, with toCell, files it in the container that fits. With toCell
// false the node gets occurrences but no place in either container, so SourceNodes will not find
// it later.
bool OccurrenceFilterWorld::AddNode(ARenderNode* node, bool toCell)
{
    // A world not made usable yet (no world list given) has nowhere to
    // file the node.
    if (!node || !mRootCell)
        return false;
    Invalidate();
    const bool dynamic = IsDynamic(node);
    // A dynamic node the list cannot take is refused before any occurrence
    // of it is made.
    if (toCell && dynamic && !mDynamic.Add(node))
        return false;
    ConstructOccurrenceNode(node);
    if (toCell && !dynamic && mRootCell)
    {
        mRootCell->AddMember(node);
        mSettling.Changed();
    }
    return true;
}

bool OccurrenceFilterWorld::RemoveFromDynamic(ARenderNode* node)
{
    const int i = mDynamic.IndexOf(node);
    if (i < 0)
        return false;
    // A soft removal is why walks over mDynamic test for null entries and Count asks for the live
    // count.
    mDynamic.SoftRemove(i);
    return true;
}

// Takes the node out of its container and leaves its occurrences alone; these go through the
// notifiers hung on the node. Returns false for null and for a node that was not filed here.
bool OccurrenceFilterWorld::RemoveNode(ARenderNode* node)
{
    if (!node)
        return false;
    if (!IsDynamic(node))
    {
        mSettling.Changed();
        return mRootCell && mRootCell->RemoveFromTree(node);
    }
    if (RemoveFromDynamic(node))
        return true;
    Devices::Sys::Warning(u"Attempting to remove a node that does not exist in this world.");
    return false;
}

// First half of a change. It records whether the node was dynamic and lifts a static node out of
// the root cell if its box or style is about to change, since its place in the tree rests on the
// old values.
void OccurrenceFilterWorld::NodeAboutToChange(Objects::ISpatialNode* spatial, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(spatial);
    mRemovedForChange = false;
    if (!node)
        return;
    mSettling.Changed();
    if (IsDynamic(node))
    {
        mWasDynamic = true;
        return;
    }
    mWasDynamic = false;
    if ((flags & kLeavesCellForChange) && mRootCell)
    {
        // The reference is taken before the removal, because the cell may hold the last one. If
        // the node was not in the tree, it is given back right away.
        node->AddRef();
        mRemovedForChange = mRootCell->RemoveFromTree(node);
        if (!mRemovedForChange)
            node->ReleaseRef();
    }
}

// Second half of a change. For a static node that moves, the first half has lifted it out; here
// its occurrences are made anew, it is filed under its new box, and the reference held in between
// is released.
void OccurrenceFilterWorld::NodeChanged(Objects::ISpatialNode* spatial, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    mSettling.Changed();
    if (flags & ChangeFlag::WorldBoxMask)
        Invalidate();
    if (!IsDynamic(node))
    {
        if (mWasDynamic)
            RemoveFromDynamic(node);
        Invalidate();
        ConstructOccurrenceNode(node);
        // A node that never left the cell must not be added again, or it would be a member twice.
        // It is missing from the cell if it was dynamic before or was lifted out for the change.
        if ((mWasDynamic || mRemovedForChange) && mRootCell)
            mRootCell->AddMember(node);
    }
    else if (!mWasDynamic)
    {
        // A node that turns dynamic leaves the root cell, also when the
        // change did not take it out for the time of the change.
        if (!mRemovedForChange && mRootCell)
            mRootCell->RemoveFromTree(node);
        // The test keeps a node from standing in the list twice, which would make Count and
        // SourceNodes report it double.
        if (!mDynamic.Contains(node))
            mDynamic.Add(node);
    }
    if (mRemovedForChange)
    {
        // The release comes last, after the node has found a container again, so it cannot die
        // while still in use here.
        mRemovedForChange = false;
        node->ReleaseRef();
    }
}

void OccurrenceFilterWorld::SourceNodes(ListOfNodes& out)
{
    CollectMembers(mRootCell, out);
    for (int i = 0; i < mDynamic.Count(); ++i)
        if (ARenderNode* node = mDynamic[i])
            out.Add(node);
}

void OccurrenceFilterWorld::WithdrawSources(bool keepOwn)
{
    ListOfNodes sources;
    SourceNodes(sources);
    NotifierSweep sweep(this, mWorlds, keepOwn);
    for (int i = 0; i < sources.Count(); ++i)
        if (ARenderNode* node = sources[i])
        {
            // The removal pipeline runs before the sweep, while the notifiers are still in place;
            // the sweep then deals with what is left on the subtree.
            FlushCaches(node);
            sweep.Subtree(node);
        }
}

// The sources are withdrawn while both containers still hold them, since WithdrawSources finds
// them there. Only then are the fed worlds and the containers emptied.
void OccurrenceFilterWorld::Clear()
{
    WithdrawSources(false);
    for (int i = 0; i < mWorlds.Count(); ++i)
        if (AOccurrenceWorld* world = mWorlds[i])
            world->Clear();
    if (mRootCell)
        mRootCell->RemoveAllMembers();
    mSettling.Changed();
    mDynamic.Clear();
    Invalidate();
}

int OccurrenceFilterWorld::Count()
{
    return (mRootCell ? mRootCell->TotalMemberCount() : 0) + mDynamic.LiveCount();
}

Objects::IWorldIterator* OccurrenceFilterWorld::GetIterator(Objects::ESceneFilter filter)
{
    if (int(filter) == 0)
    {
        // The first pass after edits splits the root cell's pending cells,
        // once, while passes starting with it wait: a cell split during a
        // pass changes while others read it.
        mSettling.Settle(
            [this]
            {
                if (mRootCell)
                    mRootCell->SplitPendingCells();
            });
        return mRootCell ? mRootCell->GetIterator(filter) : nullptr;
    }
    return mWorldView.Get() ? mWorldView->GetIterator(filter) : nullptr;
}

Objects::SBox3 OccurrenceFilterWorld::WorldBox(double parameter)
{
    // The cached box counts only if the revision and the argument both match. mBoxValid covers the
    // first call, when the initial revision 0 and argument 0.0 could match by chance although no
    // box was computed.
    if (mBoxValid && mBoxRevision == WorldBoxInvalidateCount() && mBoxParameter == parameter)
        return mBox;
    // Without a root cell the result is a default box, which is cached like any other.
    mBox = mRootCell ? mRootCell->WorldBox() : Objects::SBox3();
    mBoxParameter = parameter;
    mBoxRevision = WorldBoxInvalidateCount();
    mBoxValid = true;
    return mBox;
}
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
