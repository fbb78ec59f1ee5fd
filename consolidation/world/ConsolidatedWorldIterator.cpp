#include "consolidation/world/ConsolidatedWorldIterator.h"

#include "consolidation/world/ConsolidatedWorld.h"
#include "consolidation/world/ConsolidationBucket.h"

namespace Vyx
{
namespace Graphics
{
ConsolidatedWorldIterator::ConsolidatedWorldIterator(ConsolidatedWorld* world, int filter) : mWorld(world)
{
    mVisitMain = filter == 0 || filter == 3;
    mVisitBuckets = filter == 1 || filter == 3;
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
        mBucketsDone = true;
    }
    if (mVisitMain && !mMainDone)
    {
        mMainDone = true;
        return mWorld->mMainFilter.Get();
    }
    RenderNodeList& list = mWorld->mNoCulling;
    while (++mNoCullingIndex < list.Count())
        if (ARenderNode* node = list[mNoCullingIndex])
            return node;
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
