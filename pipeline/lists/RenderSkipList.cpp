#include "pipeline/lists/RenderSkipList.h"

#include "core/bsp/BSPCell.h"
#include "core/bsp/ISpatialCell.h"
#include "core/bsp/LocaleCell.h"
#include "core/changes/IChangePacket.h"
#include "core/nodes/RenderNodeList.h"
#include "platform/objects/model/ObjModel.h"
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
        cursor = from;
        return nullptr;
    }
    cursor = next;
    return next->value.Get();
}
} // namespace

RenderSkipList::RenderSkipList(void* owner, ARenderList::AccelerationType acceleration)
    : mOwner(owner), mListID(int(Objects::ObjModel::NextUID())), mAcceleration(acceleration)
{
}

RenderSkipList::RenderSkipList(RenderSkipList& other)
    : AWorld(), IClone(), mFlags(other.mFlags & ~eRenderListCompiled), mOwner(other.mOwner),
      mListID(int(Objects::ObjModel::NextUID())), mItems(other.mItems),
      mNoCullingItems(other.mNoCullingItems), mAcceleration(other.mAcceleration), mCost(other.mCost)
{
}

RenderSkipList& RenderSkipList::operator=(const RenderSkipList& other)
{
    if (&other == this)
        return *this;
    AWorld::operator=(other);
    mFlags = other.mFlags & ~eRenderListCompiled;
    mOwner = other.mOwner;
    mListID = other.mListID;
    mItems = other.mItems;
    mNoCullingItems = other.mNoCullingItems;
    mAcceleration = other.mAcceleration;
    mCost = other.mCost;
    mWasNoCulling = other.mWasNoCulling;
    DestroyRoot();
    return *this;
}

RenderSkipList::~RenderSkipList()
{
    Clear();
    DestroyRoot();
}

void RenderSkipList::Acceleration(ARenderList::AccelerationType type)
{
    if (type == mAcceleration)
        return;
    mFlags &= ~eRenderListCompiled;
    mAcceleration = type;
}

void RenderSkipList::DestroyRoot()
{
    delete mRoot;
    mRoot = nullptr;
}

bool RenderSkipList::AddNode(ARenderNode* node)
{
    if (!node)
        return false;
    if (ARenderList::IsNoCulling(node))
        return mNoCullingItems.Insert(Held(node));
    mFlags &= ~eRenderListCompiled;
    return mItems.Insert(Held(node));
}

bool RenderSkipList::RemoveNode(ARenderNode* node)
{
    if (!node)
        return false;
    if (ARenderList::IsNoCulling(node))
        return RemoveFromNoCullingItems(node);
    if (!RemoveFromNodeList(node))
        return false;
    mFlags &= ~eRenderListCompiled;
    DestroyRoot();
    return true;
}

void RenderSkipList::NodeAboutToChange(Objects::ISpatialNode* spatial, unsigned int)
{
    if (ARenderNode* node = AsRenderNode(spatial))
        mWasNoCulling = ARenderList::IsNoCulling(node);
}

void RenderSkipList::NodeChanged(Objects::ISpatialNode* spatial, unsigned int changeFlags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    const bool now = ARenderList::IsNoCulling(node);
    if (mWasNoCulling && now)
        return;
    Held keep(node); // the node lives while it moves between the sets
    if (!mWasNoCulling && now)
    {
        RemoveFromNodeList(node);
        mNoCullingItems.Insert(keep);
        mFlags &= ~eRenderListCompiled;
        Invalidate();
    }
    else if (mWasNoCulling && !now)
    {
        RemoveFromNoCullingItems(node);
        AddNode(node);
    }
    else if (IChangePacket::AffectsWorldBox(changeFlags))
    {
        mFlags &= ~eRenderListCompiled;
        Invalidate();
    }
}

void RenderSkipList::Clear()
{
    Invalidate();
    for (SkipSet* set : {&mItems, &mNoCullingItems})
        for (Node* x = set->Header()->forward[0]; x; x = x->forward[0])
            if (ARenderNode* node = x->value.Get())
                CompleteNotifiersOf(node, this);
    mItems.Clear();
    DestroyRoot();
    mNoCullingItems.Clear();
}

void RenderSkipList::CompileBSP()
{
    DestroyRoot();
    if (mAcceleration != 0 && mItems.Count() > 0)
    {
        ISpatialCell* root = mAcceleration == 1 ? static_cast<ISpatialCell*>(new BSPCell(0))
                                                : static_cast<ISpatialCell*>(new LocaleCell());
        if (root)
        {
            ListOfNodes nodes(mItems.Count());
            for (Node* x = mItems.Header()->forward[0]; x; x = x->forward[0])
                nodes.Add(x->value.Get());
            root->AddMembers(nodes);
            mRoot = root;
        }
    }
    mFlags |= eRenderListCompiled;
}

Objects::IWorldIterator* RenderSkipList::GetIterator(Objects::ESceneFilter filter)
{
    if (filter == Objects::eSceneFilterNoSpatial)
        return nullptr;
    if (IsEmpty())
        return new Objects::EmptyIterator();
    if (mAcceleration == 0)
        return new RenderSkipListIterator(mItems.Header(), mNoCullingItems.Header());
    if (!(mFlags & eRenderListCompiled))
        CompileBSP();
    return new RenderSkipListAcceleratedIterator(this);
}

float RenderSkipList::GetCost()
{
    if (!(mFlags & eRenderListCompiled))
        return 1.0f;
    if (mCost > 0.0f)
        return mCost;
    float cost = 0.0f;
    if (mRoot)
        cost = mRoot->TotalProbabilityCost() /
               (mRoot->GeometricProbability() * float(mRoot->TotalMemberCount()));
    mCost = cost;
    return cost;
}

Objects::ISpatialNode* RenderSkipListIterator::MoveNext()
{
    if (ARenderNode* node = Step(mItemsHeader, mItems))
        return node;
    return Step(mNoCullingHeader, mNoCulling);
}

Objects::ISpatialNode* RenderSkipListAcceleratedIterator::MoveNext()
{
    ++mIndex;
    if (mIndex == 0 && mList->RootCell())
        return mList->RootCell();
    return Step(mNoCullingHeader, mCursor);
}
} // namespace Graphics
} // namespace Vyx
