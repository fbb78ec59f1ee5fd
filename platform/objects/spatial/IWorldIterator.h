#pragma once

#include "platform/objects/Memory.h"
#include "platform/objects/math/Vector.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Devices
{
class ADrawContext;
}
namespace Vyx::Graphics
{
class APipeline;
class DrawContextPool;
} // namespace Vyx::Graphics

namespace Vyx::Objects
{
class ISpatialNode;
class ITraversalSyncObject;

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
    // The next nodes as one run: up to `most` of them are written to `nodes`
    // and their count answered, the same nodes in the same order as that
    // many MoveNext calls would hand out. An iterator offers a run only where
    // IsNextDeferred stays false after each of its nodes. Default 0: no run
    // here, the next node comes from MoveNext.
    virtual int MoveNextRun(ISpatialNode** nodes, int most)
    {
        (void)nodes;
        (void)most;
        return 0;
    }
};

} // namespace Vyx::Objects
