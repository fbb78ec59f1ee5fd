#pragma once

#include <atomic>

#include "platform/objects/math/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AAttachable.h"
#include "platform/objects/model/ObjectModel.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Devices
{
class ADrawContext;
}
namespace Vyx::Graphics
{
class APipeline;
class DrawContextPool;
class ISpatialCell;
} // namespace Vyx::Graphics

namespace Vyx::Objects
{
class ISpatialNode;

// Which view of a world an iterator walks.
enum ESceneFilter : int
{
    // The scene as the host built it.
    eSceneFilterOriginal = 0,
    // The drawing scene and consolidated data.
    eSceneFilterDrawing = 1,
    // Worlds without such a view hand out no iterator.
    eSceneFilterNoSpatial = 2,
    // Both views.
    eSceneFilterAll = 3
};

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
    TraversalSyncObject() = default;
    void Acquire() override;
    void Release() override;
    void ParentSync(ITraversalSyncObject* parent) override;
    ITraversalSyncObject* ParentSync() override { return mParent; }
    int AcquireCount() const { return mCount.load(); }

private:
    ~TraversalSyncObject() override;
    std::atomic<int> mCount{1};
    ITraversalSyncObject* mParent = nullptr;
};

// An iterator over the nodes of a world or cell. Whoever receives one ends it
// with Delete.
class VYX_OBJECTS_API IWorldIterator : public HeapOperators
{
public:
    // Restarts; `eye` may order the walk.
    virtual void MoveFirst(vec3<float> eye) = 0;
    // The next node, or null at the end.
    virtual ISpatialNode* MoveNext() = 0;
    // True when the pipeline should set the iterator aside after the item
    // just handed out. Default false.
    virtual bool IsNextDeferred();
    // Default null.
    virtual ITraversalSyncObject* SyncObject();
    // Called when a parked iterator is taken up again. Default: nothing.
    virtual void Synchronized(Devices::ADrawContext& context, Graphics::APipeline& pipeline,
                              Graphics::DrawContextPool& pool);
    // Destroys the iterator (default: through its deleting destructor).
    virtual void Delete();
    virtual ~IWorldIterator() = default;
    // A hint that the iterator is walked soon: it may request the memory of
    // its first nodes. Default: nothing.
    virtual void Prefetch() {}
};

// An iterator with a sync object of its own, which lives while the iterator
// or any acquisition of it does.
class VYX_OBJECTS_API ASynchronizedWorldIterator : public IWorldIterator
{
public:
    ASynchronizedWorldIterator();
    ~ASynchronizedWorldIterator() override;
    ASynchronizedWorldIterator(const ASynchronizedWorldIterator&) = delete;
    ASynchronizedWorldIterator& operator=(const ASynchronizedWorldIterator&) = delete;
    ITraversalSyncObject* SyncObject() override { return mSync; }

private:
    TraversalSyncObject* mSync;
};

// Yields one node once (nothing when the node is null).
class VYX_OBJECTS_API SingletonIterator : public IWorldIterator
{
public:
    explicit SingletonIterator(ISpatialNode* node) : mNode(node) {}
    void MoveFirst(vec3<float>) override { mDone = false; }
    ISpatialNode* MoveNext() override;

private:
    ISpatialNode* mNode;
    bool mDone = false;
};

// Yields nothing.
class VYX_OBJECTS_API EmptyIterator : public IWorldIterator
{
public:
    void MoveFirst(vec3<float>) override {}
    ISpatialNode* MoveNext() override { return nullptr; }
};

// A node of a spatial structure: render nodes, cells, occurrences.
class VYX_OBJECTS_API ISpatialNode : public IBaseInterface, public AAttachable
{
public:
    ISpatialNode() = default;
    ISpatialNode(const ISpatialNode& other) : IBaseInterface(), AAttachable(other) {}
    ISpatialNode& operator=(const ISpatialNode& other)
    {
        AAttachable::operator=(other);
        return *this;
    }
    ~ISpatialNode() override = default;

    virtual bool IsCell() = 0;
    virtual SBox3 WorldBox() = 0;
    virtual IWorldIterator* GetIterator(ESceneFilter filter) = 0;
    // Default: GetIterator with the original scene.
    virtual IWorldIterator* GetIterator();
    virtual bool HasChildren() = 0;
    // Default: true for a node that is not a cell.
    virtual bool IsOriginal();
    // Default: null (a node that is not a cell).
    virtual Graphics::ISpatialCell* SpatialCell();
};
} // namespace Vyx::Objects
