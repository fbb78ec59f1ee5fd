#include "platform/objects/spatial/ISpatialNode.h"

namespace Vyx::Objects
{
void TraversalSyncObject::Acquire()
{
    mCount.fetch_add(1, std::memory_order_relaxed);
    if (mParent)
        mParent->Acquire();
}

void TraversalSyncObject::Release()
{
    ITraversalSyncObject* parent = mParent;
    if (mCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
    // Every acquisition took the parent too (the creator's first one did not:
    // the link is made later and holds its own acquisition).
    if (parent)
        parent->Release();
}

void TraversalSyncObject::ParentSync(ITraversalSyncObject* parent)
{
    if (parent == mParent)
        return;
    // The link holds one acquisition of the parent per acquisition of this
    // object.
    int held = mCount.load();
    if (parent)
        for (int i = 0; i < held; ++i)
            parent->Acquire();
    if (mParent)
        for (int i = 0; i < held; ++i)
            mParent->Release();
    mParent = parent;
}

TraversalSyncObject::~TraversalSyncObject() = default;

bool IWorldIterator::IsNextDeferred()
{
    return false;
}

ITraversalSyncObject* IWorldIterator::SyncObject()
{
    return nullptr;
}

void IWorldIterator::Synchronized(Devices::ADrawContext&, Graphics::APipeline&, Graphics::DrawContextPool&) {}

void IWorldIterator::Delete()
{
    delete this;
}

ASynchronizedWorldIterator::ASynchronizedWorldIterator() : mSync(new TraversalSyncObject()) {}

ASynchronizedWorldIterator::~ASynchronizedWorldIterator()
{
    if (mSync)
        mSync->Release();
}

ISpatialNode* SingletonIterator::MoveNext()
{
    if (mDone)
        return nullptr;
    mDone = true;
    return mNode;
}

IWorldIterator* ISpatialNode::GetIterator()
{
    return GetIterator(eSceneFilterOriginal);
}

bool ISpatialNode::IsOriginal()
{
    return !IsCell();
}

Graphics::ISpatialCell* ISpatialNode::SpatialCell()
{
    return nullptr;
}
} // namespace Vyx::Objects
