/*
 * Keeps ordinary and never-culled render nodes in two sets and hands out iterators over them.
 * NodeAboutToChange notes which set a node belongs to and NodeChanged moves it by that note, so
 * the two calls must enclose every change of the flags. Adding, removing or moving an ordinary
 * node clears the compiled flag, and the next accelerated GetIterator builds the tree again before
 * it returns.
 */
#include "pipeline/lists/RenderSkipList.h"

#include "core/bsp/ISpatialCell.h"
#include "core/changes/IChangePacket.h"
#include "core/nodes/RenderNodeList.h"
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

using Held = Objects::AutoPtr<ARenderNode>;

// Steps a cursor along level 0 of a set: the first call starts at the
// header; at the end the cursor stays on the last node.
ARenderNode* Step(RenderSkipList::Node* header, RenderSkipList::Node*& cursor)
{
    if (!header)
        return nullptr;
    RenderSkipList::Node* from = cursor ? cursor : header;
    RenderSkipList::Node* next = from->forward[0];
    if (!next)
    {
        // A null cursor means a start at the header, so a finished walk must not leave null here
        // or the next call would begin again.
        cursor = from;
        return nullptr;
    }
    cursor = next;
    return next->value.Get();
}
} // namespace

RenderSkipList::RenderSkipList(void* owner, ARenderList::AccelerationType acceleration)
    : mState(owner, acceleration)
{
}

// The world base starts afresh, while both sets are filled with the other's nodes.
RenderSkipList::RenderSkipList(RenderSkipList& other)
    : AWorld(), IClone(), mState(other.mState), mItems(other.mItems), mNoCullingItems(other.mNoCullingItems)
{
}

RenderSkipList::~RenderSkipList()
{
    Clear();
}

bool RenderSkipList::AddNode(ARenderNode* node)
{
    if (!node)
        return false;
    if (ARenderList::IsNoCulling(node))
        return mNoCullingItems.Insert(Held(node));
    // The tree spans ordinary nodes only, which is why the never-culled branch above leaves it
    // compiled.
    mState.NotCompiled();
    return mItems.Insert(Held(node));
}

bool RenderSkipList::RemoveNode(ARenderNode* node)
{
    if (!node)
        return false;
    // The node's present flags choose the set, so a node whose flags changed without NodeChanged
    // would be looked for in the wrong one.
    if (ARenderList::IsNoCulling(node))
        return RemoveFromNoCullingItems(node);
    if (!RemoveFromNodeList(node))
        return false;
    mState.NotCompiled();
    // The tree was built over the removed node too, so it goes now and not at the next compile.
    mState.DestroyRoot();
    return true;
}

void RenderSkipList::NodeAboutToChange(Objects::ISpatialNode* spatial, unsigned int)
{
    // Afterwards the node shows only its new flags. One bool serves the whole list, so the change
    // of one node must end before that of another begins.
    if (ARenderNode* node = AsRenderNode(spatial))
        mState.mWasNoCulling = ARenderList::IsNoCulling(node);
}

void RenderSkipList::NodeChanged(Objects::ISpatialNode* spatial, unsigned int changeFlags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    const bool was = mState.mWasNoCulling;
    const bool now = ARenderList::IsNoCulling(node);
    if (was && now)
        return;
    Held keep(node); // the node lives while it moves between the sets
    if (!was && now)
    {
        RemoveFromNodeList(node);
        mNoCullingItems.Insert(keep);
        mState.NotCompiled();
        Invalidate();
    }
    else if (was && !now)
    {
        // AddNode sees the new flags, puts the node among the ordinary ones and clears the
        // compiled flag.
        RemoveFromNoCullingItems(node);
        AddNode(node);
    }
    else if (IChangePacket::AffectsWorldBox(changeFlags))
    {
        // The node keeps its place in the set, which is ordered by address, but the tree was built
        // with its former box.
        mState.NotCompiled();
        Invalidate();
    }
}

void RenderSkipList::Clear()
{
    Invalidate();
    // The notifiers are completed while the sets still hold the nodes, since the walk needs the
    // links.
    for (SkipSet* set : {&mItems, &mNoCullingItems})
        for (Node* x = set->Header()->forward[0]; x; x = x->forward[0])
            if (ARenderNode* node = x->value.Get())
                CompleteNotifiersOf(node, this);
    mItems.Clear();
    mState.DestroyRoot();
    mNoCullingItems.Clear();
}

void RenderSkipList::CompileBSP()
{
    ListOfNodes nodes(mItems.Count());
    for (Node* x = mItems.Header()->forward[0]; x; x = x->forward[0])
        nodes.Add(x->value.Get());
    mState.Compile(nodes);
}

Objects::IWorldIterator* RenderSkipList::GetIterator(Objects::ESceneFilter filter)
{
    if (filter == Objects::eSceneFilterNoSpatial)
        return nullptr;
    if (IsEmpty())
        return new Objects::EmptyIterator();
    if (mState.mAcceleration == 0)
        return new RenderSkipListIterator(mItems.Header(), mNoCullingItems.Header());
    // The first traversal after edits builds the tree, once, while
    // traversals starting with it wait; the iterators then only read.
    mState.Settle(
        [this]
        {
            if (!(mState.mFlags & eRenderListCompiled))
                CompileBSP();
        });
    return new RenderSkipListAcceleratedIterator(this);
}

Objects::ISpatialNode* RenderSkipListIterator::MoveNext()
{
    // Once the items are spent this step answers null on each call, and the walk goes on with the
    // second set.
    if (ARenderNode* node = Step(mItemsHeader, mItems))
        return node;
    return Step(mNoCullingHeader, mNoCulling);
}

Objects::ISpatialNode* RenderSkipListAcceleratedIterator::MoveNext()
{
    ++mIndex;
    // Index 0 is the root's turn; without a root the first call already gives a never-culled node.
    if (mIndex == 0 && mList->RootCell())
        return mList->RootCell();
    return Step(mNoCullingHeader, mCursor);
}
} // namespace Graphics
} // namespace Vyx
