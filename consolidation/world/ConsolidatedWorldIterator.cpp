/*
 * Hands a traversal the top-level nodes of a consolidated world, one per call. MoveNext resumes
 * from the saved indices and flags, and each stage falls through to the next once it is exhausted.
 * Counts are read from the live world on each call, so its lists must not change during a walk.
 */
#include "consolidation/world/ConsolidatedWorldIterator.h"

#include "consolidation/world/ConsolidatedWorld.h"
#include "consolidation/world/ConsolidationBucket.h"

namespace Vyx
{
namespace Graphics
{
ConsolidatedWorldIterator::ConsolidatedWorldIterator(ConsolidatedWorld* world, int filter,
                                                     Objects::ITraversalSyncObject* sync)
    : mWorld(world), mSync(sync)
{
    mVisitMain = filter == 0 || filter == 3;
    mVisitBuckets = filter == 1 || filter == 3;
}

ConsolidatedWorldIterator::~ConsolidatedWorldIterator()
{
    // The pass ends only when its other holders have released theirs too.
    if (mSync)
        mSync->Release();
}

void ConsolidatedWorldIterator::MoveFirst(vec3<float> eye)
{
    mEye = eye;
    mBucketIndex = -1;
    mNoCullingIndex = -1;
    mMainDone = false;
    mBucketsDone = false;
}

Objects::ISpatialNode* ConsolidatedWorldIterator::MoveNext()
{
    while (mVisitBuckets && !mBucketsDone)
    {
        ++mBucketIndex;
        const int count = mWorld->mBuckets.Count();
        if (mBucketIndex < count)
            return mWorld->mBuckets.EntryAt(mBucketIndex).bucket->Filter();
        if (mBucketIndex == count)
            return mWorld->mNonConsolidatedFilter.Get();
        // Per-LOD merging: the LOD buckets, then the wrappers still to be
        // realized, which file their nodes' items when a pass reaches them.
        if (mWorld->mConsolidateLODs)
        {
            // With 2 buckets and 1 LOD bucket, indices 0 and 1 are buckets, 2 the non-consolidated
            // filter, 3 LOD entry 0 (3 - 2 - 1), 4 the raw LOD filter, and 5 ends the stage.
            const int lodCount = mWorld->mLodBuckets.Count();
            if (mBucketIndex <= count + lodCount)
                return mWorld->mLodBuckets.EntryAt(mBucketIndex - count - 1).bucket->Filter();
            if (mBucketIndex == count + lodCount + 1)
                return mWorld->mRawLODFilter.Get();
        }
        mBucketsDone = true;
    }
    if (mVisitMain && !mMainDone)
    {
        mMainDone = true;
        return mWorld->mMainFilter.Get();
    }
    // Runs whatever the filter; null slots are skipped.
    RenderNodeList& list = mWorld->mNoCulling;
    while (++mNoCullingIndex < list.Count())
        if (ARenderNode* node = list[mNoCullingIndex])
            return node;
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
