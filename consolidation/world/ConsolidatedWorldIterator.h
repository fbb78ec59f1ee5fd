#pragma once

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/spatial/ITraversalSyncObject.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
class ConsolidatedWorld;

// Walks a consolidated world: with the buckets flag, every bucket's filter
// node in map order and then the non-consolidated filter (and, when the world
// merges per LOD, the LOD buckets' filters and the raw LOD filter); with the
// main flag, the main scene filter; then the no-culling nodes. Over a world
// that merges per LOD, the iterator's sync object marks the pass's end.
class VYX_GRAPHICS_API ConsolidatedWorldIterator : public Objects::IWorldIterator
{
public:
    // Takes over the first acquisition of `sync` (null for none), which
    // every state of the pass below the iterator holds too.
    ConsolidatedWorldIterator(ConsolidatedWorld* world, int filter, Objects::ITraversalSyncObject* sync);
    ConsolidatedWorldIterator(const ConsolidatedWorldIterator&) = delete;
    ConsolidatedWorldIterator& operator=(const ConsolidatedWorldIterator&) = delete;
    ~ConsolidatedWorldIterator() override;

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override { delete this; }
    Objects::ITraversalSyncObject* SyncObject() override { return mSync; }

private:
    ConsolidatedWorld* mWorld;
    Objects::ITraversalSyncObject* mSync;
    bool mVisitMain = false;
    bool mVisitBuckets = false;
    bool mMainDone = false;
    bool mBucketsDone = false;
    int mBucketIndex = -1;
    int mNoCullingIndex = -1;
    vec3<float> mEye{};
};
} // namespace Graphics
} // namespace Vyx
