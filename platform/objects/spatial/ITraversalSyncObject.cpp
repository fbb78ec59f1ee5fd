#include "platform/objects/spatial/ITraversalSyncObject.h"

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
    {
        if (mEnded)
            mEnded(mContext);
        delete this;
    }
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

} // namespace Vyx::Objects
