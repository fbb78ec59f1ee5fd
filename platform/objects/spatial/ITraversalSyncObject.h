#pragma once

#include <atomic>

#include "platform/objects/Memory.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// A traversal's synchronization object: states acquire it while they are
// alive; objects of nested iterators are linked to their parent's.
class VYX_OBJECTS_API ITraversalSyncObject
{
public:
    virtual void Acquire() = 0;
    virtual void Release() = 0;
    virtual void ParentSync(ITraversalSyncObject* parent) = 0;
    virtual ITraversalSyncObject* ParentSync() = 0;

protected:
    virtual ~ITraversalSyncObject() = default;
};

// A sync object that counts its acquisitions (its creator holds the first)
// and destroys itself at the last Release. Acquiring it also acquires its
// parent, so a parent lives while any child is held.
class VYX_OBJECTS_API TraversalSyncObject final : public ITraversalSyncObject, public HeapOperators
{
public:
    using EndedCallback = void (*)(void* context);

    TraversalSyncObject() = default;
    // `ended` is called with `context` at the last Release, on the thread
    // that makes it, before the object goes: once nothing of the traversal
    // holds it.
    TraversalSyncObject(EndedCallback ended, void* context) : mEnded(ended), mContext(context) {}
    void Acquire() override;
    void Release() override;
    void ParentSync(ITraversalSyncObject* parent) override;
    ITraversalSyncObject* ParentSync() override { return mParent; }
    int AcquireCount() const { return mCount.load(); }

private:
    ~TraversalSyncObject() override;
    std::atomic<int> mCount{1};
    ITraversalSyncObject* mParent = nullptr;
    EndedCallback mEnded = nullptr;
    void* mContext = nullptr;
};

} // namespace Vyx::Objects
