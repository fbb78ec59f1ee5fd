/*
 * Keeps render nodes in two lists: mItems, from which the spatial tree is compiled, and
 * mNoCullingItems, which traversals hand out directly. Edits only mark the state as changed or not
 * compiled; the next GetIterator closes the holes and rebuilds the tree before any iterator reads.
 * A node whose flags change is moved between the lists by NodeAboutToChange and NodeChanged, which
 * work as a pair through mWasNoCulling.
 */
#include "pipeline/lists/ARenderList.h"

#include "core/bsp/ISpatialCell.h"
#include "core/changes/DependencyNotifier.h"
#include "core/changes/IChangePacket.h"
#include "core/changes/NotifierList.h"
#include "platform/objects/spatial/EmptyIterator.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
ARenderNode* AsRenderNode(Objects::ISpatialNode* node)
{
    return node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
}

// Appends to a node list, growing it to count * 2 + 2 when full.
bool Append(RenderNodeList& list, ARenderNode* node)
{
    return list.Add(node);
}
} // namespace

// Completes only the notifiers that point at this world, leaving those of other worlds holding the
// same node alone. The iterator must be handed back with Delete.
void CompleteNotifiersOf(ARenderNode* node, Objects::IWorld* world)
{
    NotifierList* notifiers = NotifierList::GetFromNode(node, false);
    if (!notifiers)
        return;
    NotifierList::Iterator* it = notifiers->GetIterator();
    if (!it)
        return;
    while (it->MoveNext())
        if (DependencyNotifier* n = it->Current())
            if (n->World() == world)
                n->SetNotificationComplete();
    it->Delete();
}

ARenderList::ARenderList(void* owner, AccelerationType acceleration) : mState(owner, acceleration) {}

ARenderList::ARenderList(ARenderList& other)
    : AWorld(), IClone(), mState(other.mState), mItems(other.mItems), mNoCullingItems(other.mNoCullingItems)
{
}

ARenderList::~ARenderList()
{
    Clear();
}

bool ARenderList::IsNoCulling(ARenderNode* node)
{
    // One of the flags is enough to keep a node out of the tree.
    return (node->ItemFlags() & NoCullingItemFlags) != 0;
}

int ARenderList::Count()
{
    // Soft removal leaves null holes in the lists, so the live counts are used here rather than
    // Count().
    return mItems.LiveCount() + mNoCullingItems.LiveCount();
}

bool ARenderList::IsEmpty()
{
    return mItems.LiveCount() < 1 && mNoCullingItems.LiveCount() < 1;
}

void ARenderList::Compress()
{
    if (!mItems.IsCompressed())
        mItems.Compress();
    if (!mNoCullingItems.IsCompressed())
        mNoCullingItems.Compress();
}

const ListOfNodes& ARenderList::Items()
{
    Compress();
    return mItems;
}

const ListOfNodes& ARenderList::NoCullingItems()
{
    Compress();
    return mNoCullingItems;
}

bool ARenderList::AddNode(ARenderNode* node)
{
    if (!node)
        return false;
    mState.Changed();
    if (IsNoCulling(node))
        return Append(mNoCullingItems, node);
    // Reached only for nodes that go into the tree; adding a no-culling node leaves the compiled
    // tree valid.
    mState.NotCompiled();
    return Append(mItems, node);
}

bool ARenderList::RemoveNode(ARenderNode* node)
{
    if (!node)
        return false;
    mState.Changed();
    if (IsNoCulling(node))
        return mNoCullingItems.SoftRemove(node);
    if (!mItems.SoftRemove(node))
        return false;
    mState.NotCompiled();
    // The tree was built from a list that still held the node, so it goes at once instead of
    // waiting for the next compile.
    mState.DestroyRoot();
    return true;
}

bool ARenderList::RemoveFromNodeList(ARenderNode* node)
{
    if (!node || !mItems.SoftRemove(node))
        return false;
    mState.NotCompiled();
    Invalidate();
    return true;
}

bool ARenderList::RemoveFromNoCullingItems(ARenderNode* node)
{
    mState.Changed();
    return node && mNoCullingItems.Remove(node);
}

void ARenderList::NodeAboutToChange(Objects::ISpatialNode* spatial, unsigned int)
{
    // The old list membership has to be noted now, as the flags will already be the new ones when
    // NodeChanged runs.
    if (ARenderNode* node = AsRenderNode(spatial))
        mState.mWasNoCulling = IsNoCulling(node);
}

void ARenderList::NodeChanged(Objects::ISpatialNode* spatial, unsigned int changeFlags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    const bool was = mState.mWasNoCulling;
    const bool now = IsNoCulling(node);
    // Only a node in the tree depends on its world box. One that was and stays no-culling needs no
    // work, so no branch handles it.
    if (!was && !now)
    {
        if (IChangePacket::AffectsWorldBox(changeFlags))
        {
            mState.NotCompiled();
            Invalidate();
        }
    }
    else if (was && !now)
    {
        // The node keeps its reference while it moves between the lists.
        node->AddRef();
        RemoveFromNoCullingItems(node);
        AddNode(node);
        node->ReleaseRef();
    }
    else if (!was && now)
    {
        node->AddRef();
        RemoveFromNodeList(node);
        // RemoveFromNodeList does not call Changed() itself, unlike the removal and AddNode in the
        // branch above.
        mState.Changed();
        Append(mNoCullingItems, node);
        node->ReleaseRef();
    }
}

void ARenderList::Clear()
{
    Invalidate();
    mState.Changed();
    // Runs while the lists still hold their nodes, since the notifiers are reached through them.
    // Count() includes holes, hence the null check.
    for (RenderNodeList* list : {&mItems, &mNoCullingItems})
        for (int i = 0; i < list->Count(); ++i)
            if (ARenderNode* node = (*list)[i])
                CompleteNotifiersOf(node, this);
    mItems.Clear();
    mState.DestroyRoot();
    mNoCullingItems.Clear();
}

void ARenderList::CompileBSP()
{
    mItems.Compress();
    mState.Compile(mItems);
}

Objects::IWorldIterator* ARenderList::GetIterator(Objects::ESceneFilter filter)
{
    if (filter == Objects::eSceneFilterNoSpatial)
        return nullptr;
    // The first traversal after edits closes the lists' holes and builds
    // the tree, once, while traversals starting with it wait; the
    // iterators then only read.
    mState.Settle(
        [this]
        {
            Compress();
            // Acceleration 0 means no tree is ever built here, and the plain iterator below walks
            // both lists instead.
            if (mState.mAcceleration != 0 && !Test(eRenderListCompiled))
                CompileBSP();
        });
    if (IsEmpty())
        return new Objects::EmptyIterator();
    if (mState.mAcceleration == 0)
        return new RenderListIterator(this);
    return new AcceleratedRenderListIterator(this);
}

// Treats the two lists as one sequence. With 2 items and 1 no-culling item, indices 0 and 1 read
// mItems, 2 reads the other list, and 3 is the end. The index is pinned there, so further calls
// keep returning null.
Objects::ISpatialNode* RenderListIterator::MoveNext()
{
    ++mIndex;
    const int items = mList->mItems.Count();
    if (mIndex < items)
        return mList->mItems[mIndex];
    if (mIndex - items < mList->mNoCullingItems.Count())
        return mList->mNoCullingItems[mIndex - items];
    mIndex = items + mList->mNoCullingItems.Count();
    return nullptr;
}

// Index 0 stands for the root cell and index n for no-culling item n - 1. Without a root the index
// steps on to 1 in the same call, so the missing root is not taken for the end.
Objects::ISpatialNode* AcceleratedRenderListIterator::MoveNext()
{
    ++mIndex;
    if (mIndex == 0)
    {
        if (ISpatialCell* root = mList->RootCell())
            return root;
        ++mIndex;
    }
    if (mIndex <= mList->mNoCullingItems.Count())
        return mList->mNoCullingItems[mIndex - 1];
    mIndex = mList->mNoCullingItems.Count() + 1;
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
