#include "core/bsp/BSPWorld.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"

#include <new>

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

inline bool IsNoCulling(const ARenderNode* node)
{
    return (node->ItemFlags() & ItemFlag::NeverCulled) != 0;
}

inline bool AffectsWorldBox(unsigned int flags)
{
    return (flags & ChangeFlag::WorldBoxMask) != 0;
}
} // namespace

BSPWorld::BSPWorld() : mRoot(new (std::nothrow) BSPCell(0)) {}

BSPWorld::BSPWorld(const BSPWorld& other) : AWorld(other), NetObjectCountImpl<BSPWorld>(other)
{
    if (!CopyNodes(other))
    {
        mCopyFailed = true;
        mRoot = new (std::nothrow) BSPCell(0);
    }
}

BSPWorld& BSPWorld::operator=(const BSPWorld& other)
{
    if (&other == this)
        return *this;
    mCopyFailed = !CopyNodes(other);
    if (!mCopyFailed)
        AWorld::operator=(other);
    return *this;
}

bool BSPWorld::CopyNodes(const BSPWorld& other)
{
    // The tree and the list are copied aside and take their places only
    // once both are whole.
    BSPCell* root = other.mRoot ? BSPCell::CopySubtree(*other.mRoot, nullptr) : new (std::nothrow) BSPCell(0);
    if (!root)
        return false;
    RenderNodeList noCulling;
    noCulling = other.mNoCullingItems;
    if (noCulling.Count() != other.mNoCullingItems.Count())
    {
        delete root;
        return false;
    }
    delete mRoot;
    mRoot = root;
    mSettling.Changed();
    mNoCullingItems.Swap(noCulling);
    mLiveNoCullingCount = other.mLiveNoCullingCount;
    mWasNoCulling = other.mWasNoCulling;
    return true;
}

BSPWorld::~BSPWorld()
{
    delete mRoot;
}

Objects::UString* BSPWorld::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"BSPWorld");
    return id;
}

void* BSPWorld::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IWorld::GetInterface(id);
}

Objects::UString* BSPWorld::ClassName()
{
    return InterfaceID();
}

int BSPWorld::Count()
{
    return (mRoot ? mRoot->TotalMemberCount() : 0) + mLiveNoCullingCount;
}

bool BSPWorld::AddNode(ARenderNode* node)
{
    if (!node)
        return false;
    // A node the world holds already is refused, so that it is neither
    // counted nor referenced twice.
    if (!IsNoCulling(node))
    {
        if (!mRoot)
            return false;
        const Objects::SBox3 box = node->WorldBox();
        if (mRoot->FindHolder(node, box))
            return false;
        // No split now: the tree splits when it is next traversed.
        mSettling.Changed();
        return mRoot->AddMemberWithBox(node, box, false);
    }
    if (mNoCullingItems.IndexOf(node) >= 0 || !mNoCullingItems.Add(node))
        return false;
    ++mLiveNoCullingCount;
    return true;
}

bool BSPWorld::RemoveFromBSP(ARenderNode* node)
{
    if (!node || !mRoot || !mRoot->RemoveFromTree(node))
        return false;
    Invalidate();
    return true;
}

bool BSPWorld::RemoveFromNoCullingItems(ARenderNode* node)
{
    if (!node)
        return false;
    const int index = mNoCullingItems.IndexOf(node);
    if (index < 0)
        return false;
    mNoCullingItems.SoftRemove(index);
    --mLiveNoCullingCount;
    return true;
}

bool BSPWorld::RemoveNode(ARenderNode* node)
{
    if (!node)
        return false;
    // A node whose never-culled bits were changed without a notification is
    // found where it was put.
    if (!IsNoCulling(node))
        return RemoveFromBSP(node) || RemoveFromNoCullingItems(node);
    return RemoveFromNoCullingItems(node) || RemoveFromBSP(node);
}

Objects::IWorldIterator* BSPWorld::GetIterator(Objects::ESceneFilter filter)
{
    if (filter == Objects::eSceneFilterNoSpatial)
        return nullptr;
    // The first traversal after additions splits the cells they made
    // pending before any traversal reaches them: a cell split in a traversal
    // would change while others read its box and members.
    mSettling.Settle(
        [this]
        {
            if (mRoot)
                mRoot->SplitPendingCells();
        });
    // Removals leave holes in the never-culled list; the first traversal to
    // start after them closes the holes, once, while others wait for it.
    {
        Objects::Threads::SpinLock lock(mCompressLock);
        if (!mNoCullingItems.IsCompressed())
            mNoCullingItems.Compress();
    }
    return new BSPWorldIterator(this);
}

void BSPWorld::NodeAboutToChange(Objects::ISpatialNode* spatial, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    if (IsNoCulling(node))
    {
        mWasNoCulling = true;
        return;
    }
    mWasNoCulling = false;
    if (!AffectsWorldBox(flags))
        return;
    const bool held = RemoveFromBSP(node);
    if (!held)
        mNotHeld = node;
    else if (mNotHeld == node)
        mNotHeld = nullptr;
}

void BSPWorld::NodeChanged(Objects::ISpatialNode* spatial, unsigned int flags)
{
    ARenderNode* node = AsRenderNode(spatial);
    if (!node)
        return;
    // Only a node the world held is filed again: the manager of a world
    // without notification also brackets changes of nodes held elsewhere
    // (the children of its groups), which must not join it.
    const bool notHeld = node == mNotHeld;
    if (notHeld)
        mNotHeld = nullptr;
    const bool noCulling = IsNoCulling(node);
    if (noCulling && mWasNoCulling)
        return;
    if (noCulling)
    {
        if (AffectsWorldBox(flags) ? !notHeld : RemoveFromBSP(node))
            AddNode(node);
        return;
    }
    if (mWasNoCulling)
    {
        if (RemoveFromNoCullingItems(node))
            AddNode(node);
        return;
    }
    if (AffectsWorldBox(flags) && !notHeld)
        AddNode(node);
}

void BSPWorld::Clear()
{
    if (Count() < 1)
        return;
    BSPCell* root = new (std::nothrow) BSPCell(0);
    if (root)
    {
        delete mRoot;
        mRoot = root;
    }
    else if (mRoot)
    {
        // Out of memory for a new root: empty the old tree in place.
        BSPCell* old = mRoot;
        mRoot = nullptr;
        delete old;
    }
    mNoCullingItems.Clear();
    mLiveNoCullingCount = 0;
    Invalidate();
}

void BSPWorldIterator::MoveFirst(vec3<float>)
{
    mIndex = -1;
}

Objects::ISpatialNode* BSPWorldIterator::MoveNext()
{
    ++mIndex;
    if (mIndex == 0)
        return mWorld->mRoot;
    if (mIndex <= mWorld->mNoCullingItems.Count())
        return mWorld->mNoCullingItems[mIndex - 1];
    return nullptr;
}

void BSPWorldIterator::Delete()
{
    delete this;
}
} // namespace Graphics
} // namespace Vyx
