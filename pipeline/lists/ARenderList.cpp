#include "pipeline/lists/ARenderList.h"

#include "core/bsp/BSPCell.h"
#include "core/bsp/ISpatialCell.h"
#include "core/bsp/LocaleCell.h"
#include "core/changes/DependencyNotifier.h"
#include "core/changes/IChangePacket.h"
#include "core/changes/NotifierList.h"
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

// Appends to a node list, growing it to count * 2 + 2 when full.
bool Append(RenderNodeList& list, ARenderNode* node)
{
    return list.Add(node);
}
} // namespace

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

ARenderList::ARenderList(void* owner, AccelerationType acceleration)
    : mOwner(owner), mListID(int(Objects::ObjModel::NextUID())), mAcceleration(acceleration)
{
}

ARenderList::ARenderList(ARenderList& other)
    : AWorld(), IClone(), mFlags(other.mFlags & ~eRenderListCompiled), mOwner(other.mOwner),
      mListID(int(Objects::ObjModel::NextUID())), mItems(other.mItems),
      mNoCullingItems(other.mNoCullingItems), mAcceleration(other.mAcceleration), mCost(other.mCost)
{
}

ARenderList& ARenderList::operator=(const ARenderList& other)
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

ARenderList::~ARenderList()
{
    Clear();
    DestroyRoot();
}

bool ARenderList::IsNoCulling(ARenderNode* node)
{
    return (node->ItemFlags() & NoCullingItemFlags) != 0;
}

int ARenderList::Count()
{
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

void ARenderList::Acceleration(AccelerationType type)
{
    if (type == mAcceleration)
        return;
    mFlags &= ~eRenderListCompiled;
    mAcceleration = type;
}

void ARenderList::DestroyRoot()
{
    delete mRoot;
    mRoot = nullptr;
}

bool ARenderList::AddNode(ARenderNode* node)
{
    if (!node)
        return false;
    if (IsNoCulling(node))
        return Append(mNoCullingItems, node);
    mFlags &= ~eRenderListCompiled;
    return Append(mItems, node);
}

bool ARenderList::RemoveNode(ARenderNode* node)
{
    if (!node)
        return false;
    if (IsNoCulling(node))
        return mNoCullingItems.SoftRemove(node);
    if (!mItems.SoftRemove(node))
        return false;
    mFlags &= ~eRenderListCompiled;
    DestroyRoot();
    return true;
}

bool ARenderList::RemoveFromNodeList(ARenderNode* node)
{
    if (!node || !mItems.SoftRemove(node))
        return false;
    mFlags &= ~eRenderListCompiled;
    Invalidate();
    return true;
}

bool ARenderList::RemoveFromNoCullingItems(ARenderNode* node)
{
    return node && mNoCullingItems.Remove(node);
}

void ARenderList::NodeAboutToChange(Objects::ISpatialNode* spatial, unsigned int)
{
    if (ARenderNode* node = AsRenderNode(spatial))
        mWasNoCulling = IsNoCulling(node);
}

void ARenderList::NodeChanged(Objects::ISpatialNode* spatial, unsigned int changeFlags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    const bool now = IsNoCulling(node);
    if (!mWasNoCulling && !now)
    {
        if (IChangePacket::AffectsWorldBox(changeFlags))
        {
            mFlags &= ~eRenderListCompiled;
            Invalidate();
        }
    }
    else if (mWasNoCulling && !now)
    {
        // The node keeps its reference while it moves between the lists.
        node->AddRef();
        RemoveFromNoCullingItems(node);
        AddNode(node);
        node->ReleaseRef();
    }
    else if (!mWasNoCulling && now)
    {
        node->AddRef();
        RemoveFromNodeList(node);
        Append(mNoCullingItems, node);
        node->ReleaseRef();
    }
}

void ARenderList::Clear()
{
    Invalidate();
    for (RenderNodeList* list : {&mItems, &mNoCullingItems})
        for (int i = 0; i < list->Count(); ++i)
            if (ARenderNode* node = (*list)[i])
                CompleteNotifiersOf(node, this);
    mItems.Clear();
    DestroyRoot();
    mNoCullingItems.Clear();
}

void ARenderList::CompileBSP()
{
    DestroyRoot();
    if (mAcceleration != 0 && mItems.LiveCount() >= 1)
    {
        ISpatialCell* root = mAcceleration == 1 ? static_cast<ISpatialCell*>(new BSPCell(0))
                                                : static_cast<ISpatialCell*>(new LocaleCell());
        if (root)
        {
            mItems.Compress();
            root->AddMembers(mItems);
            mRoot = root;
        }
    }
    mFlags |= eRenderListCompiled;
}

Objects::IWorldIterator* ARenderList::GetIterator(Objects::ESceneFilter filter)
{
    if (filter == Objects::eSceneFilterNoSpatial)
        return nullptr;
    if (IsEmpty())
        return new Objects::EmptyIterator();
    Compress();
    if (mAcceleration == 0)
        return new RenderListIterator(this);
    if (!(mFlags & eRenderListCompiled))
        CompileBSP();
    return new AcceleratedRenderListIterator(this);
}

float ARenderList::GetCost()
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

Objects::ISpatialNode* RenderListIterator::MoveNext()
{
    mList->Compress();
    ++mIndex;
    const int items = mList->mItems.Count();
    if (mIndex < items)
        return mList->mItems[mIndex];
    if (mIndex - items < mList->mNoCullingItems.Count())
        return mList->mNoCullingItems[mIndex - items];
    mIndex = items + mList->mNoCullingItems.Count();
    return nullptr;
}

Objects::ISpatialNode* AcceleratedRenderListIterator::MoveNext()
{
    mList->Compress();
    ++mIndex;
    if (mIndex == 0)
    {
        if (mList->mRoot)
            return mList->mRoot;
        ++mIndex;
    }
    if (mIndex <= mList->mNoCullingItems.Count())
        return mList->mNoCullingItems[mIndex - 1];
    mIndex = mList->mNoCullingItems.Count() + 1;
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
