/*
 * Owns the tree of instancing cells and the objects needed to draw it, and hands the whole tree to
 * a traversal as a single root node. Occurrences enter through the root cell; before the root is
 * iterated, pending cell splits are carried out under the settling object. Emptying or destroying
 * the world first walks the tree to complete the notifiers left on source nodes, and only then
 * lets the tree go. The root node owns the cells, and the root cell pointer is just a shortcut
 * into them.
 */
#include "consolidation/instancing/world/LODInstancingWorld.h"

#include "consolidation/instancing/agents/OccurrenceAgent.h"
#include "consolidation/instancing/agents/OccurrenceRemovalAgent.h"
#include "consolidation/instancing/cells/LODInstancingCell.h"
#include "consolidation/instancing/keys/InstancingBinKey.h"
#include "consolidation/instancing/nodes/OccurrenceNode.h"
#include "consolidation/instancing/world/InstancingNotifier.h"
#include "consolidation/occurrences/OccurrenceWorldSupport.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/ItemFlags.h"
#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/spatial/SingletonIterator.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
std::atomic<int> LODInstancingWorld::msMaxInstancingSize{LODInstancingWorld::kDefaultMaxInstancingSize};

namespace
{
OccurrenceNode* AsOccurrence(ARenderNode* node)
{
    return node ? static_cast<OccurrenceNode*>(node->GetInterface(OccurrenceNode::InterfaceID())) : nullptr;
}

// Completes the notifiers that stand for the cell tree's occurrences and
// lets the source nodes' lists drop them.
void CompleteCell(ISpatialCell* cell, LODInstancingWorld* world)
{
    // The root cell is null when its allocation failed, so the walk may start with nothing.
    if (!cell)
        return;
    // Members are visited before the leaf test, so those held by an inner cell are covered too.
    for (int i = 0; i < cell->MemberCount(); ++i)
    {
        OccurrenceNode* occurrence = AsOccurrence(cell->Member(i));
        ARenderNode* source = occurrence ? occurrence->RenderNode() : nullptr;
        NotifierList* list = source ? NotifierList::GetFromNode(source, false) : nullptr;
        if (!list)
            continue;
        // One source node can have several occurrences, also in other instancing worlds, so both
        // world and occurrence must match before a notifier is completed.
        for (int k = 0; k < list->Count(); ++k)
            if (auto* notifier = static_cast<InstancingNotifier*>(
                    list->At(k)->GetInterface(InstancingNotifier::InterfaceID())))
                if (notifier->InstancingWorld() == world && notifier->Occurrence() == occurrence)
                    notifier->SetNotificationComplete();
        // The iterator is created only for its effect on the list, and after the index loop, so
        // that loop does not run over a list that is shrinking.
        NotifierList::Iterator sweep(list);
    }
    if (!cell->IsLeaf())
        for (int c = 0; c < cell->ChildCount(); ++c)
            CompleteCell(cell->Child(c), world);
}
} // namespace

LODInstancingWorld::LODInstancingWorld()
{
    Initialize();
}

LODInstancingWorld::~LODInstancingWorld()
{
    // This has to come first: the notifiers are found through the members of the cell tree, which
    // is released further down.
    CompleteNotifiers();
    for (int i = 0; i < mRealizeAgents.Count(); ++i)
        if (AAgent* agent = mRealizeAgents.GetAt(i))
            agent->Delete();
    mRealizeAgents.Clear();
    mSingleNodeWorld = nullptr;
    mDrawContext = nullptr;
    // The cells tell their members that they go while the world is whole.
    mRootNode = nullptr;
    // The tree went with the root node, so the pointer is only cleared and not deleted.
    mRootCell = nullptr;
    if (mPrototypeKey)
        mPrototypeKey->Delete();
}

Objects::UString* LODInstancingWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"LODInstancingWorld");
    return id;
}

void* LODInstancingWorld::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::IWorld::GetInterface(id);
}

Objects::UString* LODInstancingWorld::ClassName()
{
    return InterfaceID();
}

int LODInstancingWorld::MaxInstancingSize()
{
    // Relaxed order is enough because the limit is a lone number and no other data is published
    // through it.
    return msMaxInstancingSize.load(std::memory_order_relaxed);
}

void LODInstancingWorld::MaxInstancingSize(int size)
{
    // After a call with 0 or -5, for example, a limit of 6000 is still 6000.
    if (size > 0)
        msMaxInstancingSize.store(size, std::memory_order_relaxed);
}

void LODInstancingWorld::Initialize()
{
    Occurrences::OccurrenceWorldSupport::AddRealizeAgents(mRealizeAgents);
    mDrawContext = Occurrences::OccurrenceWorldSupport::NewIdentityDrawContext();
    mSingleNodeWorld = new (std::nothrow) SingleNodeWorld();
    // An existing key is kept, so pointers handed out by PrototypeKey() stay valid if this runs
    // again.
    if (!mPrototypeKey)
        mPrototypeKey = new InstancingBinKey();
    InitializeInternalScenes();
}

void LODInstancingWorld::InitializeInternalScenes()
{
    auto* cell = new (std::nothrow) LODInstancingCell(this, 0, 0);
    Objects::AutoPtr<FilterNode> root = cell ? new (std::nothrow) FilterNode(cell) : nullptr;
    if (!root.Get())
    {
        // Without a root node nothing owns the cell yet, so it is deleted here; if the cell itself
        // failed, this deletes null, which does nothing. The return comes before either root
        // member is assigned, so both keep their previous values.
        delete cell;
        Objects::ObjModel::Error(u"LODInstancingWorld: no memory for the root cell.");
        return;
    }
    root->SetFlags(ItemFlag::Instancing, true);
    // The previous root node takes the previous cell tree with it.
    mRootNode = root;
    mRootCell = cell;
    // The new tree counts as unsettled, so the next iteration runs the settling step again even if
    // the old tree had been settled.
    mSettling.Changed();
    Invalidate();
}

void LODInstancingWorld::CompleteNotifiers()
{
    CompleteCell(mRootCell, this);
}

void LODInstancingWorld::Clear()
{
    // The order matters: once the tree is replaced, the old occurrences can no longer be reached
    // from the root cell, and their notifiers would stay active on the source nodes.
    CompleteNotifiers();
    InitializeInternalScenes();
}

Objects::IWorldIterator* LODInstancingWorld::GetIterator(Objects::ESceneFilter)
{
    // Splitting happens before the iterator exists, so the traversal that receives it starts on
    // cells already divided.
    mSettling.Settle(
        [this]
        {
            if (mRootCell)
                mRootCell->SplitPendingCells();
        });
    // The result is null when memory runs out.
    return new (std::nothrow) Objects::SingletonIterator(mRootNode.Get());
}

AAgent* LODInstancingWorld::AcquireOccurrenceCreationAgent()
{
    return Occurrences::OccurrenceWorldSupport::AcquireRegisteredAgent<OccurrenceAgent>(this);
}

AAgent* LODInstancingWorld::AcquireOccurrenceRemovalAgent()
{
    return Occurrences::OccurrenceWorldSupport::NewAgent<OccurrenceRemovalAgent>(this);
}

void LODInstancingWorld::AddOccurrenceNode(Occurrences::AOccurrenceNode* node)
{
    // Every occurrence enters at the root cell; a null node, or a world left without a root cell,
    // makes the call do nothing.
    if (mRootCell && node)
        mRootCell->AddMember(node);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
